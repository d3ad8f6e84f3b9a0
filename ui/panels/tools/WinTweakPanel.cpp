/*
 * Fills a scrolling list with one switch card per tweak the service lists, and puts a row with an
 * Explorer restart button under it. A flipped switch goes straight to the service; if the change
 * is accepted and needs a restart, the button gets a marker that stays until it is pressed. On an
 * unsupported platform only the header and a notice are built.
 */
#include "ui/panels/tools/WinTweakPanel.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "ui/panels/tools/ToolCard.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The unmarked button text. It is kept in one place because the marker is appended to it and later
// removed by setting this text again.
const QString kRestartText = QStringLiteral("重启资源管理器");

} // namespace

WinTweakPanel::WinTweakPanel(QWidget* parent, bool supported)
    : PageWidget(parent)
{
    setupUi(supported);
}

void WinTweakPanel::setupUi(bool supported)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 0, 24, 18);
    m_layout->setSpacing(12);
    m_layout->addWidget(
        new PanelHeader(QStringLiteral("系统优化"),
                        QStringLiteral("一键切换常用 Windows 开关 · 多数仅写 HKCU · 部分需重启资源管理器生效"), this));
    // Returns before the cards and the restart button exist, so m_cardsLayout and m_restartButton
    // stay null on such a page.
    if (!supported) {
        m_layout->addWidget(stylesheet::plainLabel(
            QStringLiteral("系统优化仅在 Windows 平台可用。"),
            stylesheet::label(themeColorTextSecondary(), 13) + QStringLiteral(" padding: 24px;"), this));
        m_layout->addStretch(1);
        return;
    }
    buildCards();
    m_layout->addWidget(buildRestartRow());
}

void WinTweakPanel::buildCards()
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("tweak-cards"));
    content->setStyleSheet(QStringLiteral("QWidget#tweak-cards { background: transparent; }"));
    m_cardsLayout = new QVBoxLayout(content);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);

    const QString headingStyle = stylesheet::label(themeColorTextTertiary(), 11, 400)
        + QStringLiteral(" letter-spacing: 1px; padding: 12px 2px 2px 2px;");
    // A heading is added whenever the category differs from that of the previous tweak, so tweaks
    // of one category must be adjacent in the service's list: A, A, B gives two headings, while A,
    // B, A would show A twice.
    QString category;
    for (const TweakDef& tweak : WinTweakService::instance().tweaks()) {
        if (tweak.category != category) {
            category = tweak.category;
            m_cardsLayout->addWidget(stylesheet::plainLabel(category, headingStyle, content));
        }
        addTweakCard(tweak);
    }
    m_cardsLayout->addStretch(1);
    scroll->setWidget(content);
    m_layout->addWidget(scroll, 1);
}

// Needs m_cardsLayout to be installed on its content widget already, because the card's parent is
// taken from there.
void WinTweakPanel::addTweakCard(const TweakDef& tweak)
{
    QWidget* content = m_cardsLayout->parentWidget();
    QHBoxLayout* row = makeToolCard(content, m_cardsLayout, tweak.name, tweak.description);
    auto* toggle = new ToggleSwitch(row->parentWidget());
    toggle->setObjectName(tweak.id);
    // Set before it is connected: building the page must not switch anything.
    toggle->setChecked(WinTweakService::instance().isEnabled(tweak.id));
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    // The id and the restart flag are copied into the lambda, so it does not depend on the tweak
    // reference after this call.
    connect(toggle, &ToggleSwitch::toggled, this,
            [this, toggle, id = tweak.id, restart = tweak.needsExplorerRestart](bool on) {
                onSwitchToggled(toggle, id, restart, on);
            });
}

QWidget* WinTweakPanel::buildRestartRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        stylesheet::plainLabel(QStringLiteral("提示:文件资源管理器 / 任务栏 / 右键菜单类开关需重启资源管理器后生效"),
                               stylesheet::label(themeColorTextTertiary(), 11), row),
        1);
    m_restartButton = stylesheet::button(kRestartText, stylesheet::outlineButton(), row);
    connect(m_restartButton, &QPushButton::clicked, this, &WinTweakPanel::onRestartClicked);
    layout->addWidget(m_restartButton);
    return row;
}

void WinTweakPanel::onSwitchToggled(ToggleSwitch* toggle, const QString& id, bool needsExplorerRestart, bool on)
{
    if (!WinTweakService::instance().setEnabled(id, on)) {
        // Refused: the switch shows the state the system still has, without asking again.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(!on);
        return;
    }
    // Reached only after the service accepted the change; turning a tweak off needs the restart
    // just as turning it on does.
    if (needsExplorerRestart)
        markRestartNeeded();
}

void WinTweakPanel::markRestartNeeded()
{
    // Further changes add no second marker. The null check covers the page without a restart
    // button, since this method is public and can be called there too.
    if (m_restartPending || !m_restartButton)
        return;
    m_restartPending = true;
    m_restartButton->setText(kRestartText + QStringLiteral(" ●"));
}

void WinTweakPanel::onRestartClicked()
{
    // A failed restart is not reported; the user can press again or restart by hand.
    WinTweakService::instance().restartExplorer();
    // Clearing the flag together with the text lets the next change that needs a restart set the
    // marker again.
    m_restartPending = false;
    m_restartButton->setText(kRestartText);
}

} // namespace tamberlode
