/*
 * Builds a page of hosts and DNS controls and wires its buttons to the system-tools service.
 * Construction lays out the widgets from top to bottom and ends by reading the hosts file into the
 * editor, so the editor and the status label must both exist by then. From there a click either
 * reloads the editor or makes one service call, whose result goes to the shared status label and
 * replaces the previous message. The page keeps no copy of the file: the editor's current text is
 * what a save hands over.
 */
#include "ui/panels/tools/NetToolsPanel.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "services/SystemToolsService.h"
#include "ui/widgets/PanelHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The page's status line: 12 px.
constexpr stylesheet::StatusLook kStatusLook{12, false};

// Extra declarations are appended as bare text, here and again by the DNS heading in setupUi, so
// the string must stay a plain list of declarations with no selector or braces around it.
QString sectionLabelSheet()
{
    return stylesheet::label(themeColorTextTertiary(), 12, 400) + QStringLiteral(" letter-spacing: 1px;");
}

QString editorSheet()
{
    // The four colours are filled in by a single arg call, in the order background, text, border,
    // focus border. They are read when the sheet is built, and setupUi builds it once, so an open
    // editor keeps the colours it started with.
    return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;   border-radius: 8px; "
                          "padding: 8px;   font-family: 'Consolas','Cascadia Code',monospace; font-size: 12px; }"
                          "QPlainTextEdit:focus { border-color: %4; }")
        .arg(tokenText(themeColorBackgroundAlt()), tokenText(themeColorText()), tokenText(themeColorBorder()),
             tokenText(themeColorAccent()));
}

// The preset and flush buttons sit in a denser row than the hosts buttons.
QString narrowOutlineButton()
{
    // The shape rule comes last because, between rules of equal weight, a style sheet lets the
    // later one win. Swapping the two could bring the wider padding back.
    return stylesheet::outlineButton() + stylesheet::buttonShapeRule("padding: 6px 12px;");
}

// Passing the row to the constructor installs the layout on it, so the row owns the layout and no
// caller has to delete it. The margins are zeroed because the page layout already insets its
// content by 24 px on each side; buildFlushRow sets its own margins afterwards.
QHBoxLayout* rowLayout(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Joins the adapter names into one line: "Ethernet" and "Wi-Fi" read as "Ethernet, Wi-Fi" after
// the prefix. An empty list gives a "none detected" text, so the prefix never stands alone.
QString interfaceLabelText()
{
    const QString names = SystemToolsService::activeInterfaceNames().join(QStringLiteral(", "));
    return QStringLiteral("当前活动网卡:%1").arg(names.isEmpty() ? QStringLiteral("(未检测到)") : names);
}

QLabel* plainLabel(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // A QLabel left to itself guesses whether its text is rich text. Adapter names, file paths and
    // error messages come from outside the page, so markup characters in them must show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(styleSheet);
    return label;
}

} // namespace

NetToolsPanel::NetToolsPanel(QWidget* parent)
    : PageWidget(parent)
{
    setupUi();
}

void NetToolsPanel::setupUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("网络工具"),
                                      QStringLiteral("hosts 文件编辑 + DNS 快速切换 · 写入需管理员(本应用已提权)"),
                                      this));
    layout->addWidget(plainLabel(QStringLiteral("hosts 文件"), sectionLabelSheet(), this));

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("hosts-editor"));
    m_editor->setStyleSheet(editorSheet());
    // loadHosts returns at once on an unsupported platform, so this notice stays in the editor and
    // the status line keeps its initial "ready" text.
    if (!SystemToolsService::isSupported()) {
        m_editor->setPlainText(QStringLiteral("# 网络工具仅在 Windows 平台可用"));
        m_editor->setReadOnly(true);
    }
    layout->addWidget(m_editor, 1);
    layout->addWidget(buildHostsButtonRow());

    layout->addWidget(plainLabel(QStringLiteral("DNS 服务器(应用到全部活动网卡)"),
                                 sectionLabelSheet() + QStringLiteral(" padding-top: 6px;"), this));
    // Read once: the page does not follow interfaces that come and go while it is open.
    QLabel* interfaces = plainLabel(interfaceLabelText(), stylesheet::label(themeColorTextSecondary(), 11), this);
    interfaces->setObjectName(QStringLiteral("interface-label"));
    layout->addWidget(interfaces);
    layout->addWidget(buildPresetRow());
    layout->addWidget(buildFlushRow());

    // The button rows are built before this label exists. That works because their click handlers
    // capture the panel and read m_status only when clicked; a handler that copied the pointer
    // while the rows were built would hold null.
    m_status = plainLabel(QString(), QString(), this);
    m_status->setObjectName(QStringLiteral("nettools-status"));
    stylesheet::showStatus(m_status, QStringLiteral("就绪"), themeColorTextSecondary(), kStatusLook);
    layout->addWidget(m_status);

    // Has to stay last: it writes to both the editor and the status label.
    loadHosts();
}

QWidget* NetToolsPanel::buildHostsButtonRow()
{
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(row, 8);
    layout->addStretch(1);
    QPushButton* reload = stylesheet::button(QStringLiteral("重新加载"), stylesheet::outlineButton(), row);
    QPushButton* save =
        stylesheet::button(QStringLiteral("保存并刷新 DNS"),
                           stylesheet::primaryButton() + stylesheet::buttonShapeRule("font-weight: 400;"), row);
    // Reloading replaces the editor's text without asking, so unsaved edits are lost.
    connect(reload, &QPushButton::clicked, this, &NetToolsPanel::loadHosts);
    connect(save, &QPushButton::clicked, this, [this] {
        stylesheet::showOutcome(m_status, SystemToolsService::instance().saveHosts(m_editor->toPlainText()),
                                kStatusLook);
    });
    layout->addWidget(reload);
    layout->addWidget(save);
    return row;
}

QWidget* NetToolsPanel::buildPresetRow()
{
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(row, 8);
    // This helper may capture the local row and layout by reference because it runs only while the
    // row is being built. The click handler inside it outlives the function, so it holds its own
    // copies of the two server addresses.
    const auto addDnsPreset = [&](const QString& label, const QString& primary, const QString& secondary) {
        QPushButton* button = stylesheet::button(label, narrowOutlineButton(), row);
        connect(button, &QPushButton::clicked, this, [this, primary, secondary] {
            stylesheet::showOutcome(m_status, SystemToolsService::instance().setDnsServers(primary, secondary),
                                    kStatusLook);
        });
        layout->addWidget(button);
    };
    // An empty primary server hands the interfaces back to DHCP.
    addDnsPreset(QStringLiteral("自动(DHCP)"), QString(), QString());
    addDnsPreset(QStringLiteral("阿里"), QStringLiteral("223.5.5.5"), QStringLiteral("223.6.6.6"));
    addDnsPreset(QStringLiteral("腾讯"), QStringLiteral("119.29.29.29"), QStringLiteral("119.28.28.28"));
    addDnsPreset(QStringLiteral("谷歌"), QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"));
    addDnsPreset(QStringLiteral("Cloudflare"), QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1"));
    layout->addStretch(1);
    return row;
}

QWidget* NetToolsPanel::buildFlushRow()
{
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(row, 8);
    // Replaces the zero margins from rowLayout to leave 4 px more space above this row.
    layout->setContentsMargins(0, 4, 0, 0);
    QPushButton* flush = stylesheet::button(QStringLiteral("刷新 DNS 缓存"), narrowOutlineButton(), row);
    connect(flush, &QPushButton::clicked, this,
            [this] { stylesheet::showOutcome(m_status, SystemToolsService::instance().flushDns(), kStatusLook); });
    layout->addWidget(flush);
    layout->addWidget(plainLabel(QStringLiteral("ipconfig /flushdns · 域名解析异常 / 改 hosts 后用"),
                                 stylesheet::label(themeColorTextSecondary(), 11), row));
    layout->addStretch(1);
    return row;
}

// Runs at construction and on each click of the reload button. The outcome shows only in the
// editor and the status line; a caller gets no return value.
void NetToolsPanel::loadHosts()
{
    if (!SystemToolsService::isSupported())
        return;
    const QString path = SystemToolsService::hostsFilePath();
    QString text;
    QString error;
    if (!SystemToolsService::readHostsFile(path, &text, &error)) {
        // An empty editor under "loaded" would pass an unreadable file off as an empty one.
        m_editor->clear();
        stylesheet::showStatus(m_status, QStringLiteral("读取 hosts 失败:%1").arg(error), themeColorDanger(),
                               kStatusLook);
        return;
    }
    // Setting the text this way also resets the editor's undo history, so Ctrl+Z cannot step back
    // to what was there before the load.
    m_editor->setPlainText(text);
    stylesheet::showStatus(m_status, QStringLiteral("已加载 %1").arg(path), themeColorTextSecondary(), kStatusLook);
}

} // namespace tamberlode
