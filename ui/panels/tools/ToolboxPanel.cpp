/*
 * Builds a page of cards and turns switch flips and button presses into calls on service
 * singletons, whose outcome is written to one status label. The switches start from the state the
 * services report and are set back when a service ends up in another state than the one asked for.
 * Creating a restore point runs on a thread pool and returns through a future watcher; the other
 * actions run in the GUI thread and hold it until they return.
 */
#include "ui/panels/tools/ToolboxPanel.h"

#include "core/OperationLogService.h"
#include "core/records/ToolResult.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "services/NumLockGuardService.h"
#include "services/SystemToolsService.h"
#include "ui/panels/tools/ToolCard.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace tamberlode {

namespace {

// The page's status line: 12 px.
constexpr stylesheet::StatusLook kStatusLook{12, false};

} // namespace

ToolboxPanel::ToolboxPanel(QWidget* parent)
    : PageWidget(parent)
{
    setupUi();
}

void ToolboxPanel::setupUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(
        QStringLiteral("系统工具箱"),
        QStringLiteral("常用便捷动作 · 防睡眠 / 清空回收站 / 重启资源管理器 / 解除文件阻止标记"), this));
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    layout->addLayout(m_cardsLayout);

    const auto makeCard = [this](const QString& title, const QString& description) {
        return makeToolCard(this, m_cardsLayout, title, description);
    };
    // The handler is a member function pointer that also receives the switch, so it can correct
    // the switch when the service does not follow. The helper lambdas capture each other by
    // reference, which holds because they are called only while setupUi() runs.
    const auto addSwitchCard = [this, &makeCard](const QString& title, const QString& description, bool checked,
                                                 void (ToolboxPanel::*handler)(bool, ToggleSwitch*)) {
        QHBoxLayout* row = makeCard(title, description);
        auto* toggle = new ToggleSwitch(row->parentWidget());
        toggle->setCursor(Qt::PointingHandCursor);
        // Set before the signal is connected: showing a state that is already on must not run the
        // handler and ask the service for it again.
        toggle->setChecked(checked);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        connect(toggle, &ToggleSwitch::toggled, this,
                [this, toggle, handler](bool on) { (this->*handler)(on, toggle); });
        return toggle;
    };
    const auto addActionCard = [this, &makeCard](const QString& title, const QString& description,
                                                 const QString& buttonText,
                                                 const std::function<void(QPushButton*)>& action) {
        QHBoxLayout* row = makeCard(title, description);
        QPushButton* button = stylesheet::button(buttonText, stylesheet::outlineButton(), row->parentWidget());
        button->setMinimumWidth(120);
        row->addWidget(button, 0, Qt::AlignVCenter);
        // Button and action are captured by value, since the connection outlives this call and the
        // references passed to the helper do not.
        connect(button, &QPushButton::clicked, this, [button, action] { action(button); });
    };

    m_keepAwakeSwitch =
        addSwitchCard(QStringLiteral("防睡眠(咖啡因)"), QStringLiteral("阻止屏幕关闭与系统休眠 · 下载/演示/长任务时用"),
                      SystemToolsService::instance().keepAwake(), &ToolboxPanel::onKeepAwakeToggled);
    m_numLockSwitch = addSwitchCard(QStringLiteral("NumLock 锁定守护"),
                                    QStringLiteral("休眠唤醒后自动重新点亮 NumLock · 补「快速启动」覆盖初始值的缺口"),
                                    NumLockGuardService::instance().isEnabled(), &ToolboxPanel::onNumLockToggled);
    addActionCard(QStringLiteral("清空回收站"), QStringLiteral("永久删除回收站全部内容 · 释放磁盘空间"),
                  QStringLiteral("清空"), [this](QPushButton*) { onEmptyRecycleBin(); });
    addActionCard(QStringLiteral("重启资源管理器"),
                  QStringLiteral("结束并重启 explorer.exe · 任务栏/桌面卡死或改设置后用"), QStringLiteral("重启"),
                  [this](QPushButton*) { onRestartExplorer(); });
    addActionCard(QStringLiteral("解除文件阻止标记"),
                  QStringLiteral("删除下载文件的 MOTW(Zone.Identifier) · 去掉「已阻止」/SmartScreen 拦截"),
                  QStringLiteral("选择文件…"), [this](QPushButton*) { onUnblockFile(); });
    // The only action that uses its button: it runs in the background, so the button has to be
    // locked until the result is in.
    addActionCard(QStringLiteral("创建系统还原点"),
                  QStringLiteral("改注册表/停服务/删启动项前先建一个 · 出问题可从「系统属性→系统保护」一键回滚 · "
                                 "需系统保护已开启"),
                  QStringLiteral("创建还原点"), [this](QPushButton* button) { onCreateRestorePoint(button); });

    layout->addStretch(1);
    if (!SystemToolsService::isSupported()) {
        // The cards stay usable: each action then answers with the platform's refusal.
        layout->addWidget(stylesheet::plainLabel(QStringLiteral("系统工具箱仅在 Windows 平台可用。"),
                                                 stylesheet::label(themeColorTextTertiary(), 12), this));
    }
    // Created after the cards so that it sits at the bottom, under the stretch. The handlers need
    // it, but they cannot run before setupUi() has returned to the event loop.
    m_status = stylesheet::plainLabel(QString(), QString(), this);
    m_status->setObjectName(QStringLiteral("toolbox-status"));
    stylesheet::showStatus(m_status, QStringLiteral("就绪"), themeColorTextSecondary(), kStatusLook);
    layout->addWidget(m_status);
}

// The switch has already moved when this runs, so a refusal has to move it back: if turning on
// fails, on is true and the switch returns to false. The status line keeps the failed result.
void ToolboxPanel::onKeepAwakeToggled(bool on, ToggleSwitch* toggle)
{
    const ToolResult result = SystemToolsService::instance().setKeepAwake(on);
    stylesheet::showOutcome(m_status, result, kStatusLook);
    if (!result.ok) {
        // Without the blocker, moving the switch back would emit toggled, call this handler again
        // with the opposite value and overwrite the failure in the status line.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(!on);
    }
}

// setEnabled() is not asked for a result here; the state is read back from the guard, and both the
// message and the switch follow that state instead of the request.
void ToolboxPanel::onNumLockToggled(bool on, ToggleSwitch* toggle)
{
    NumLockGuardService& guard = NumLockGuardService::instance();
    guard.setEnabled(on);
    const bool enabled = guard.isEnabled();
    stylesheet::showStatus(
        m_status, enabled ? QStringLiteral("已开启 NumLock 锁定守护") : QStringLiteral("已关闭 NumLock 锁定守护"),
        themeColorSuccess(), kStatusLook);
    if (toggle->isChecked() != enabled) {
        // Blocked for the same reason as in onKeepAwakeToggled(): a correction is not a new
        // request by the user.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(enabled);
    }
}

void ToolboxPanel::onEmptyRecycleBin()
{
    // No is the default button, so pressing Enter does not delete anything. Closing the box also
    // counts as not Yes, and the status line then keeps its previous text.
    if (messagebox::exec(this, QMessageBox::Question, QStringLiteral("确认清空回收站"),
                         QStringLiteral("将永久删除回收站中的所有项目,无法恢复。确定继续?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    stylesheet::showOutcome(m_status, SystemToolsService::instance().emptyRecycleBin(), kStatusLook);
}

void ToolboxPanel::onRestartExplorer()
{
    stylesheet::showOutcome(m_status, SystemToolsService::instance().restartExplorer(), kStatusLook);
}

void ToolboxPanel::onUnblockFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择要解除阻止的文件"));
    // A cancelled file dialog returns an empty path; nothing is called and the status line stays
    // as it was.
    if (path.isEmpty())
        return;
    stylesheet::showOutcome(m_status, SystemToolsService::instance().unblockFile(path), kStatusLook);
}

void ToolboxPanel::onCreateRestorePoint(QPushButton* button)
{
    // Locked until the finished handler unlocks it, so a second press cannot start another restore
    // point while this one is running.
    button->setEnabled(false);
    stylesheet::showStatus(m_status, QStringLiteral("正在创建系统还原点(可能需要数十秒)…"), themeColorTextSecondary(),
                           kStatusLook);
    // Parented to the page: a page closed meanwhile takes the watcher along, and the task's
    // result then reaches nobody.
    auto* watcher = new QFutureWatcher<ToolResult>(this);
    // Connected before setFuture(), so that even a task that ends at once is not missed. The
    // watcher lives in the GUI thread and its signal arrives there, which is why the handler may
    // touch the widgets.
    connect(watcher, &QFutureWatcher<ToolResult>::finished, this, [this, watcher, button] {
        const ToolResult result = watcher->result();
        stylesheet::showOutcome(m_status, result, kStatusLook);
        // Success and failure are both logged, with the service's message as the detail.
        OperationLogService::instance().recordSimple(QStringLiteral("系统还原"), QStringLiteral("创建还原点"),
                                                     QStringLiteral("手动"), result.ok, result.message,
                                                     QStringLiteral("GUI"));
        button->setEnabled(true);
        watcher->deleteLater();
    });
    // The task captures nothing from the page, so it can run to its end even if the page is
    // deleted first.
    watcher->setFuture(QtConcurrent::run(
        [] { return SystemToolsService::instance().createRestorePoint(QStringLiteral("TamberLode 操作前还原点")); }));
}

} // namespace tamberlode
