/*
 * Shows, for each configuration file of the supported AI clients, whether this program's MCP entry
 * is in it, and adds or removes that entry. Building the page walks the client table and appends
 * one ClientRow per target to m_rows; the row buttons find their row by index. No status is
 * stored: refreshRow and the bulk actions read it anew through checkEntry. Writes go through
 * installEntry and removeEntry, after which the rows are refreshed and showMessage reports the
 * outcome in the line at the bottom. All of this, including the self-test, runs on the GUI thread.
 */
#include "ui/panels/mcp/McpServerPanel.h"

#include "core/AppIdentity.h"
#include "gui/ButtonSheets.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "mcp/clients/ClientConfig.h"
#include "mcp/clients/ClientTable.h"
#include "mcp/clients/SidecarSelfTest.h"
#include "ui/widgets/PanelHeader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamberlode {

using mcpsetup::ConfigFormat;
using mcpsetup::EntryStatus;

namespace {

// The time the self-test is allowed, in milliseconds. The page does not respond while it waits, so
// a larger value can mean a longer standstill.
constexpr int kSelfTestTimeoutMs = 8000;
// Ends with its own semicolon, so the style sheets below can put further declarations straight
// after it.
constexpr const char* kMonospace = "font-family: Consolas, 'Cascadia Code', monospace;";

// What a row shows for the state of its entry.
struct RowLook {
    QString statusText;
    // A theme token that refreshRow resolves through tokenText, not a colour value.
    const char* statusColor;
    QString connectText;
    // False only for a configuration error; an entry already in place may be written again.
    bool connectEnabled;
    // True only where an entry was found, current or stale.
    bool removeEnabled;
};

// Maps an entry's state to the texts, colour and permitted actions of its row, so that refreshRow
// needs no cases of its own.
RowLook rowLook(EntryStatus status)
{
    const QString connect = QStringLiteral("一键接入");
    const QString reconnect = QStringLiteral("重新接入");
    switch (status) {
    case EntryStatus::Installed: return {QStringLiteral("● 已接入"), themeColorSuccess(), reconnect, true, true};
    case EntryStatus::Stale:
        return {QStringLiteral("▲ 指向旧程序, 请重新接入"), themeColorWarning(), reconnect, true, true};
    case EntryStatus::ConfigError:
        // A file the page cannot read or understand is neither written nor emptied from here.
        return {QStringLiteral("⚠ 配置文件异常"), themeColorDanger(), connect, false, false};
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the listed ones.
    case EntryStatus::NotInstalled: break;
    }
    return {QStringLiteral("○ 未接入"), themeColorTextTertiary(), connect, true, false};
}

// A label ends a line after a hyphen even inside a nowrap span, so each hyphen of a command in
// running text is tied to what follows by a word joiner (U+2060, which draws nothing; the note
// is not selectable, so no copy carries it).
QString unbreakableCommand(QString command)
{
    // The argument is a copy, so it can be edited in place. "--mcp-http" has three hyphens and
    // comes back three characters longer, with one joiner after each hyphen.
    return command.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
}

// `html` is parsed as markup, so a caller that inserts text from elsewhere has to escape it first.
QLabel* richLabel(const QString& html, const QString& styleSheet, QWidget* parent)
{
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setStyleSheet(styleSheet);
    return label;
}

QLabel* makeChip(const QString& text, const char* color, QWidget* parent)
{
    // The place holder stands twice in the sheet, and one arg call fills both, giving text and
    // border the same colour.
    return stylesheet::plainLabel(
        text,
        QStringLiteral("font-size: 12px; color: %1; border: 1px solid %1; border-radius: 3px; "
                       "padding: 0px 5px; background: transparent;")
            .arg(tokenText(color)),
        parent);
}

// `parent` may be null, as for the client cards: adding the frame to the list's layout gives it
// its parent.
QFrame* makeCard(const QString& objectName, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    setToolTipStyledSheet(frame, stylesheet::card(objectName, 8));
    return frame;
}

QHBoxLayout* makeRowLayout(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Every format other than TomlCodex counts as JSON, here and in the button texts of
// buildClientCard. A further format that is not JSON needs a case in both.
QString formatChip(ConfigFormat format)
{
    return format == ConfigFormat::TomlCodex ? QStringLiteral("TOML") : QStringLiteral("JSON");
}

// The outcome of a bulk action: how many targets were changed, how many failed, and why the
// first one failed.
struct BulkTally {
    int succeeded = 0;
    int failed = 0;
    QString firstError;

    void add(bool ok, const QString& error)
    {
        if (ok) {
            ++succeeded;
            return;
        }
        ++failed;
        // An empty error does not take the place: after failures with "", "A" and "B" the count is
        // 3 and the text is "A".
        if (firstError.isEmpty())
            firstError = error;
    }

    // " (first error)" after the failure count, only when something failed.
    QString errorSuffix() const { return failed > 0 ? QStringLiteral(" (%1)").arg(firstError) : QString(); }
    // A single failure turns the whole summary to the warning colour, however many targets
    // succeeded.
    const char* color() const { return failed > 0 ? themeColorWarning() : themeColorSuccess(); }
};

} // namespace

McpServerPanel::McpServerPanel(QWidget* parent)
    : PageWidget(parent)
{
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    buildUi();
}

QSize McpServerPanel::sizeHint() const
{
    return {900, 560};
}

// Together with the zero minimum size from the constructor and SetNoConstraint in buildUi, this
// lets the surrounding layout make the page smaller than its cards would like; the client list
// then scrolls.
QSize McpServerPanel::minimumSizeHint() const
{
    return {0, 0};
}

void McpServerPanel::shown()
{
    // The files may have been edited by hand or by a client since the page was last seen.
    refreshAll();
}

void McpServerPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    // By default a layout may derive the widget's minimum size from its contents, which would work
    // against minimumSizeHint.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    layout->addWidget(
        new PanelHeader(QStringLiteral("MCP接入"),
                        QStringLiteral("一键把 TamberLode 接入 Claude Code / Desktop / Codex / Cursor / Cline / "
                                       "Zed / OpenCode · 让 AI 直接调用诊断能力"),
                        this));
    layout->addWidget(buildEndpointCard());
    layout->addWidget(buildBulkRow());
    // The stretch gives spare height to the list, so the cards above and below keep their natural
    // height.
    layout->addWidget(buildClientList(), 1);
    layout->addWidget(buildToolsCard());

    // Created after the cards, while buildClientRow already refreshes its rows. showMessage uses
    // this label without a null test, so nothing that runs while the cards are being built may
    // report through it.
    m_messageLabel = stylesheet::plainLabel(QString(), stylesheet::label(themeColorTextSecondary(), 12), this);
    m_messageLabel->setObjectName(QStringLiteral("mcp-message"));
    m_messageLabel->setWordWrap(true);
    // Takes no room until showMessage has a text to show.
    m_messageLabel->hide();
    layout->addWidget(m_messageLabel);
}

// The button has no parent yet; the caller must add it to a layout, which hands it to the widget
// that layout belongs to.
QPushButton* McpServerPanel::makeButton(const QString& text, const QString& style, const QString& toolTip)
{
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

QWidget* McpServerPanel::buildEndpointCard()
{
    QFrame* card = makeCard(QStringLiteral("mcp-endpoint-card"), this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto* titleRow = makeRowLayout(8);
    titleRow->addWidget(stylesheet::plainLabel(QStringLiteral("端点状态 · 仅本地 127.0.0.1"),
                                               stylesheet::label(themeColorText(), 13, 400), card));
    titleRow->addStretch(1);
    // Kept as a member because runSelfTest disables it for the length of the handshake.
    m_selfTestButton =
        makeButton(QStringLiteral("自检链路"), stylesheet::compactOutlineButton(),
                   QStringLiteral("spawn 一次 MCP sidecar (tamberlode-mcp) 子进程跑 initialize + tools/list 握手"));
    connect(m_selfTestButton, &QPushButton::clicked, this, &McpServerPanel::runSelfTest);
    titleRow->addWidget(m_selfTestButton);
    layout->addLayout(titleRow);

    auto* pathRow = makeRowLayout(8);
    pathRow->addWidget(stylesheet::plainLabel(QStringLiteral("stdio 程序"),
                                              stylesheet::label(themeColorTextSecondary(), 12, 400), card));
    // The third value is the monospace declaration with its semicolon, so "font-size" can follow
    // directly.
    QLabel* path = stylesheet::plainLabel(
        mcpsetup::sidecarPath(),
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 5px 9px; "
                       "%3 font-size: 12px; color: %4;")
            .arg(tokenText(themeColorBackground()), tokenText(themeColorBorder()), QLatin1String(kMonospace),
                 tokenText(themeColorTextSecondary())),
        card);
    path->setObjectName(QStringLiteral("mcp-sidecar-path"));
    path->setWordWrap(true);
    // Lets the user select part of the path; the copy button takes the whole.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathRow->addWidget(path, 1);
    QPushButton* copyPath = makeButton(QStringLiteral("复制路径"), stylesheet::compactOutlineButton());
    connect(copyPath, &QPushButton::clicked, this, [this] {
        const QString sidecar = mcpsetup::sidecarPath();
        copyToClipboard(sidecar, QStringLiteral("已复制程序路径: %1").arg(sidecar));
    });
    pathRow->addWidget(copyPath);
    // Decided once while the page is built; refreshAll does not touch the badge.
    const bool dev = mcpsetup::isDevBuild();
    const char* badgeColor = dev ? themeColorWarning() : themeColorSuccess();
    QLabel* badge =
        stylesheet::plainLabel(dev ? QStringLiteral("● 开发构建") : QStringLiteral("● 生产构建"),
                               QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 2px 10px; "
                                              "font-size: 12px; font-weight: 400;")
                                   .arg(tokenText(badgeColor)),
                               card);
    badge->setObjectName(QStringLiteral("mcp-build-badge"));
    // The entry names are typed into these two texts, so renaming an entry means changing them
    // here too.
    badge->setToolTip(dev ? QStringLiteral("本地编译版, entry name = \"tamberlode-dev\" (与生产版隔离, 可同时挂)。")
                          : QStringLiteral("正式版, entry name = \"tamberlode\"。"));
    pathRow->addWidget(badge);
    layout->addLayout(pathRow);

    layout->addWidget(
        richLabel(QStringLiteral("本地客户端 (Claude Code / Cursor / Codex 等) 通过 stdio 直接拉起本程序, "
                                 "无需令牌。Streamable HTTP 端点为可选: 运行 <span "
                                 "style='font-family:Consolas,monospace; white-space:nowrap;'>%1</span> 启用, "
                                 "仅绑 127.0.0.1, 供浏览器扩展 / 远程连接器。")
                      .arg(unbreakableCommand(kGuiProgramFile + QStringLiteral(" --mcp-http"))),
                  stylesheet::label(themeColorTextSecondary(), 12), card));
    return card;
}

QWidget* McpServerPanel::buildBulkRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(8);
    layout->addWidget(stylesheet::plainLabel(QStringLiteral("一键接入 AI 客户端"),
                                             stylesheet::label(themeColorText(), 13, 400), row));
    layout->addWidget(stylesheet::plainLabel(
        QStringLiteral("stdio 传输无需令牌, 点一下即接入; 写入前自动备份 (.bak), 只动本程序 entry"),
        stylesheet::label(themeColorTextSecondary(), 12), row));
    layout->addStretch(1);
    // Neither bulk button is kept as a member, since their enabled state does not follow the rows.
    // A bulk action with nothing to do reports that in its message instead.
    QPushButton* connectAllButton = makeButton(QStringLiteral("接入全部"), stylesheet::compactPrimaryButton(),
                                               QStringLiteral("对所有未接入 / 指向旧程序的目标一次性接入"));
    connect(connectAllButton, &QPushButton::clicked, this, &McpServerPanel::connectAll);
    layout->addWidget(connectAllButton);
    QPushButton* removeAllButton = makeButton(QStringLiteral("全部取消"), stylesheet::compactDangerButton(),
                                              QStringLiteral("从所有已接入目标移除本程序 entry"));
    connect(removeAllButton, &QPushButton::clicked, this, &McpServerPanel::removeAll);
    layout->addWidget(removeAllButton);
    return row;
}

QWidget* McpServerPanel::buildClientList()
{
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the view, so long paths wrap in their labels. The
    // horizontal bar can therefore stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The sheet addresses the content widget by its object name "mcp-client-list", set below; the
    // two have to match for its background to stay transparent.
    setToolTipStyledSheet(
        scroll,
        QStringLiteral(
            "QScrollArea { background: transparent; border: none; }"
            "QWidget#mcp-client-list { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 6px; margin: 0px; }"
            "QScrollBar::handle:vertical { background: rgba(148,163,184,0.5); border-radius: 3px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("mcp-client-list"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(10);
    // This order fixes the order of m_rows: client by client, and within a client target by
    // target. The bulk actions run through the targets in the same order, which decides whose
    // error is reported first.
    for (const mcpsetup::AiClient& client : mcpsetup::supportedClients())
        layout->addWidget(buildClientCard(client));
    // Keeps the cards together at the top when the view is taller than they are.
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* McpServerPanel::buildClientCard(const mcpsetup::AiClient& client)
{
    QFrame* card = makeCard(QStringLiteral("mcp-client-card"), nullptr);
    // All client cards share one object name; this property tells them apart.
    card->setProperty("clientId", client.id);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    const QList<mcpsetup::AiClientInstance> targets = mcpsetup::clientInstances(client, QString());
    auto* header = makeRowLayout(8);
    header->addWidget(stylesheet::plainLabel(client.displayName, stylesheet::label(themeColorText(), 13, 400), card));
    // Centred, so a chip keeps its text height beside the taller buttons.
    header->addWidget(makeChip(formatChip(client.format), themeColorTextSecondary(), card), 0, Qt::AlignVCenter);
    // A single target needs no count, so the chip appears from two upwards.
    if (targets.size() > 1)
        header->addWidget(makeChip(QStringLiteral("共 %1 个实例").arg(targets.size()), themeColorAccent(), card), 0,
                          Qt::AlignVCenter);
    header->addStretch(1);

    const bool toml = client.format == ConfigFormat::TomlCodex;
    QPushButton* copySnippet =
        makeButton(toml ? QStringLiteral("复制 TOML 片段") : QStringLiteral("复制 JSON 片段"),
                   stylesheet::compactOutlineButton(), QStringLiteral("复制配置片段, 手动粘到该工具的 MCP 配置文件"));
    // The format is copied into the lambda, because `client` is a reference that need not outlive
    // this call. The snippet itself is produced at the click.
    connect(copySnippet, &QPushButton::clicked, this, [this, format = client.format, toml] {
        copyToClipboard(mcpsetup::configSnippet(format),
                        toml ? QStringLiteral("TOML 配置片段已复制到剪贴板")
                             : QStringLiteral("JSON 配置片段已复制到剪贴板"));
    });
    header->addWidget(copySnippet);
    // A client without a command gets no button. Where there is one, the tooltip shows the command
    // before it is copied.
    if (!client.cliCommand.isEmpty()) {
        QPushButton* copyCli =
            makeButton(QStringLiteral("复制 CLI 命令"), stylesheet::compactOutlineButton(), client.cliCommand);
        connect(copyCli, &QPushButton::clicked, this, [this, command = client.cliCommand] {
            copyToClipboard(command, QStringLiteral("CLI 命令已复制: %1").arg(command));
        });
        header->addWidget(copyCli);
    }
    layout->addLayout(header);

    // A client with no targets still gets its card, with the copy buttons for setting it up by
    // hand but no rows.
    for (const mcpsetup::AiClientInstance& target : targets)
        layout->addWidget(buildClientRow(client, target));
    return card;
}

QWidget* McpServerPanel::buildClientRow(const mcpsetup::AiClient& client, const mcpsetup::AiClientInstance& instance)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("mcp-row"));
    // Tells apart the rows, which share one object name, by the file they stand for.
    frame->setProperty("configPath", instance.configPath);
    setToolTipStyledSheet(frame, stylesheet::card(QStringLiteral("mcp-row"), 8, tokenText(themeColorBackground())));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);

    auto* block = new QWidget(frame);
    setToolTipStyledSheet(block, QStringLiteral("background: transparent;"));
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(2);
    auto* titleLine = makeRowLayout(8);
    titleLine->addWidget(stylesheet::plainLabel(instance.label, stylesheet::label(themeColorText(), 13, 400), block));
    // Holds plain pointers to widgets owned by the frame's widget tree, so it can be copied freely
    // but is valid only as long as that tree.
    ClientRow row;
    row.configPath = instance.configPath;
    row.format = client.format;
    row.clientName = client.displayName;
    // This text and the button captions below are only a start: refreshRow replaces the status and
    // the connect caption before this method returns.
    row.statusLabel =
        stylesheet::plainLabel(QStringLiteral("检测中…"), stylesheet::label(themeColorTextSecondary(), 12, 400), block);
    row.statusLabel->setObjectName(QStringLiteral("mcp-row-status"));
    titleLine->addWidget(row.statusLabel);
    titleLine->addStretch(1);
    blockLayout->addLayout(titleLine);
    QLabel* path = stylesheet::plainLabel(instance.configPath,
                                          QStringLiteral("%1 font-size: 12px; color: %2;")
                                              .arg(QLatin1String(kMonospace), tokenText(themeColorTextSecondary())),
                                          block);
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    blockLayout->addWidget(path);
    layout->addWidget(block, 1);

    row.connectButton = makeButton(QStringLiteral("一键接入"), stylesheet::compactPrimaryButton());
    row.connectButton->setObjectName(QStringLiteral("mcp-row-connect"));
    layout->addWidget(row.connectButton, 0, Qt::AlignVCenter);
    row.removeButton = makeButton(QStringLiteral("取消接入"), stylesheet::compactDangerButton());
    row.removeButton->setObjectName(QStringLiteral("mcp-row-remove"));
    layout->addWidget(row.removeButton, 0, Qt::AlignVCenter);

    // Rows are only ever appended, in the constructor, so an index names its row for good.
    const int index = int(m_rows.size());
    // The lambdas keep the index and not a reference into m_rows, because a later append may move
    // the list's elements.
    connect(row.connectButton, &QPushButton::clicked, this, [this, index] { connectRow(index); });
    connect(row.removeButton, &QPushButton::clicked, this, [this, index] { removeRow(index); });
    m_rows.append(row);
    // The local copy serves as well as the appended one, since both point to the same widgets.
    refreshRow(row);
    return frame;
}

// The tool names are fixed text, not asked from the sidecar, so a tool added or removed there has
// to be changed here by hand. The self-test message, in contrast, shows the number the sidecar
// reports.
QWidget* McpServerPanel::buildToolsCard()
{
    QFrame* card = makeCard(QStringLiteral("mcp-tools-card"), this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);
    layout->addWidget(
        stylesheet::plainLabel(QStringLiteral("暴露的诊断工具"), stylesheet::label(themeColorText(), 13, 400), card));
    const QString lineStyle = QStringLiteral("%1 font-size: 12px; color: %2;")
                                  .arg(QLatin1String(kMonospace), tokenText(themeColorTextSecondary()));
    layout->addWidget(richLabel(
        QStringLiteral("<b style='color:%1;'>只读 (随时可调)</b> · list_processes · list_network_connections · "
                       "get_system_metrics · verify_signatures · scan_junk · find_large_files · list_services · "
                       "list_startup_items · list_uninstall_entries · get_process_tree · get_process_command_line · "
                       "find_process_by_port")
            .arg(tokenText(themeColorSuccess())),
        lineStyle, card));
    layout->addWidget(
        richLabel(QStringLiteral("<b style='color:%1;'>写操作 (调用时在主程序弹窗授权)</b> · kill_process · "
                                 "kill_by_port · unlock_file · clean_junk · set_startup_item_enabled · "
                                 "start_service · stop_service · set_service_start_type")
                      .arg(tokenText(themeColorDanger())),
                  lineStyle, card));
    return card;
}

// Reads the entry's state from the configuration file on each call. The row can be const because
// only the widgets it points to change, not the row itself.
void McpServerPanel::refreshRow(const ClientRow& row)
{
    const RowLook look = rowLook(mcpsetup::checkEntry(row.configPath, row.format).status);
    row.statusLabel->setText(look.statusText);
    row.statusLabel->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 400; color: %1;").arg(tokenText(look.statusColor)));
    row.connectButton->setText(look.connectText);
    row.connectButton->setEnabled(look.connectEnabled);
    row.removeButton->setEnabled(look.removeEnabled);
}

void McpServerPanel::refreshAll()
{
    // The const view keeps the range loop from detaching the implicitly shared list, which would
    // copy it if it were shared.
    for (const ClientRow& row : std::as_const(m_rows))
        refreshRow(row);
}

// `index` comes from buildClientRow and must name an existing row; at() does not tolerate one out
// of range.
void McpServerPanel::connectRow(int index)
{
    const ClientRow& row = m_rows.at(index);
    const mcpsetup::InstallResult result = mcpsetup::installEntry(row.configPath, row.format);
    // On failure the row keeps the look it had, and the reason appears in the message line alone.
    if (!result.ok) {
        showMessage(QStringLiteral("接入失败: %1").arg(result.error), themeColorDanger());
        return;
    }
    refreshRow(row);
    // An empty backup path is taken to mean that there was no file to back up, so the message
    // speaks of a new configuration file.
    showMessage(QStringLiteral("已接入 %1 · %2 · 重启客户端生效")
                    .arg(row.clientName,
                         result.backupPath.isEmpty() ? QStringLiteral("新建配置文件") : QStringLiteral("原配置已备份")),
                themeColorSuccess());
}

void McpServerPanel::removeRow(int index)
{
    const ClientRow& row = m_rows.at(index);
    const mcpsetup::RemoveResult result = mcpsetup::removeEntry(row.configPath, row.format);
    if (!result.ok) {
        showMessage(QStringLiteral("移除失败: %1").arg(result.error), themeColorDanger());
        return;
    }
    refreshRow(row);
    // Success does not imply a removal. If the entry was deleted by hand after the row was last
    // refreshed, the button was still enabled, and the call succeeds with `removed` false.
    if (result.removed)
        showMessage(QStringLiteral("已从 %1 取消接入").arg(row.clientName), themeColorSuccess());
    else
        showMessage(QStringLiteral("%1 中本就没有 TamberLode entry").arg(row.clientName), themeColorTextSecondary());
}

// Writes the entry to targets that have none or a stale one. For seven rows, three installed, one
// with a faulty file, two not connected and one stale, with one write failing, the summary shows 2
// succeeded, 4 skipped and 1 failed, followed by that failure's reason.
void McpServerPanel::connectAll()
{
    BulkTally tally;
    int skipped = 0;
    for (const ClientRow& row : std::as_const(m_rows)) {
        // Read from the file and not from the row's label, which may be out of date if the file
        // was edited while the page stayed open.
        const EntryStatus status = mcpsetup::checkEntry(row.configPath, row.format).status;
        if (status == EntryStatus::Installed || status == EntryStatus::ConfigError) {
            ++skipped;
            continue;
        }
        const mcpsetup::InstallResult result = mcpsetup::installEntry(row.configPath, row.format);
        tally.add(result.ok, result.error);
    }
    // Covers skipped and failed rows as well, since their files may also differ from what was last
    // shown.
    refreshAll();
    // All four values go in through one arg call, so a "%n" inside an error text is left alone.
    showMessage(QStringLiteral("批量接入完成 · 成功 %1 · 跳过 %2 · 失败 %3%4 · 重启客户端生效")
                    .arg(QString::number(tally.succeeded), QString::number(skipped), QString::number(tally.failed),
                         tally.errorSuffix()),
                tally.color());
}

void McpServerPanel::removeAll()
{
    BulkTally tally;
    for (const ClientRow& row : std::as_const(m_rows)) {
        const EntryStatus status = mcpsetup::checkEntry(row.configPath, row.format).status;
        // Stale entries are removed like current ones. Targets with no entry or a faulty file are
        // passed over and, unlike in connectAll, not counted.
        if (status != EntryStatus::Installed && status != EntryStatus::Stale)
            continue;
        // A target that had nothing to remove counts as done: it is not connected either way.
        const mcpsetup::RemoveResult result = mcpsetup::removeEntry(row.configPath, row.format);
        tally.add(result.ok, result.error);
    }
    refreshAll();
    // No target was attempted, so a plain notice replaces a summary of zeros.
    if (tally.succeeded + tally.failed == 0) {
        showMessage(QStringLiteral("没有已接入的目标需要取消"), themeColorTextSecondary());
        return;
    }
    showMessage(QStringLiteral("批量取消完成 · 成功 %1 · 失败 %2%3")
                    .arg(QString::number(tally.succeeded), QString::number(tally.failed), tally.errorSuffix()),
                tally.color());
}

void McpServerPanel::runSelfTest()
{
    // Must come before processEvents below, which also delivers waiting mouse clicks: a second
    // click would otherwise enter this method again while the first call is still in it.
    m_selfTestButton->setEnabled(false);
    showMessage(QStringLiteral("正在 spawn MCP 子进程握手…"), themeColorTextSecondary());
    // The handshake blocks the GUI thread; one pass of the event loop paints the message first.
    QCoreApplication::processEvents();

    // Returns when the handshake is over, with either the figures or an error text in the result.
    const mcpsetup::SelfTestResult result = mcpsetup::runSelfTest(kSelfTestTimeoutMs);
    if (result.ok) {
        // One arg call: a "%n" inside the sidecar's version text is not a place holder.
        showMessage(
            QStringLiteral("✓ 链路正常 — %1 个工具, 协议 %2, 耗时 %3ms")
                .arg(QString::number(result.toolCount), result.protocolVersion, QString::number(result.elapsedMs)),
            themeColorSuccess());
    } else {
        showMessage(QStringLiteral("✗ %1").arg(result.error), themeColorDanger());
    }
    // Both branches above fall through to here, so the button comes back after a failure too.
    m_selfTestButton->setEnabled(true);
}

void McpServerPanel::copyToClipboard(const QString& text, const QString& confirmation)
{
    QGuiApplication::clipboard()->setText(text);
    showMessage(confirmation, themeColorSuccess());
}

// The single outlet for the page's reports: a new text replaces the previous one, and an empty
// text hides the line. `color` is a theme token, resolved here.
void McpServerPanel::showMessage(const QString& text, const char* color)
{
    m_messageLabel->setText(text);
    m_messageLabel->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(tokenText(color)));
    m_messageLabel->setVisible(!text.isEmpty());
}

} // namespace tamberlode
