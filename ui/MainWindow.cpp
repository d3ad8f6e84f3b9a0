#include "ui/MainWindow.h"

#include "app/Theme.h"
#include "core/ActionManager.h"
#include "core/DisplayFormatters.h"
#include "core/SettingsService.h"
#include "platform/GlobalHotkey.h"
#include "services/ClipboardService.h"
#include "services/MonitorService.h"
#include "services/NumLockGuardService.h"
#include "services/TrayService.h"
#include "services/UnlockerManager.h"
#include "services/UpdateService.h"
#include "ui/WindowChrome.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

constexpr int kUpdateCheckDelayMs = 5000;
constexpr int kHotkeyFailureMessageMs = 5000;

QString rateField(double kbPerSecond)
{
    return formatRate(kbPerSecond).rightJustified(10, QLatin1Char(' '));
}

QString percentField(double percent, int width)
{
    return QString::number(percent, 'f', 0).rightJustified(width, QLatin1Char(' '));
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("app-root"));
    setAttribute(Qt::WA_StyledBackground);
    resize(1320, 800);
    setMinimumSize(1120, 760);
    m_actionManager = new ActionManager(this);
    m_unlockerManager = new UnlockerManager(this);
    m_unlockerManager->initialize();
    buildLayout();
    refreshChromeStyles();
    registerActions();
    ClipboardService::instance().start();
    onPanelRequested(QStringLiteral("unlocker"));
    connect(&SettingsService::instance(), &SettingsService::themeModeChanged, this, &MainWindow::onThemeChanged);
    NumLockGuardService::instance();
    QTimer::singleShot(kUpdateCheckDelayMs, this, [] { UpdateService::instance().autoCheck(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::bringToFront()
{
    WindowChrome::bringToFront(this);
}

void MainWindow::onPanelRequested(const QString& panelId)
{
    const auto page = m_panelIndex.constFind(panelId);
    if (page == m_panelIndex.constEnd())
        return;
    m_panelStack->setCurrentIndex(*page);
    m_currentPanelId = panelId;
}

void MainWindow::onThemeChanged()
{
    applyTheme();
    refreshChromeStyles();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_quitting) {
        QWidget::closeEvent(event);
        return;
    }
    // Closing only sends the window to the tray; the quit action ends the program.
    event->ignore();
    hide();
    TrayService::instance().notifyMinimizedToTray();
}

void MainWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_panelStack = new QStackedWidget(body);
    bodyLayout->addWidget(m_panelStack, 1);
    layout->addWidget(body, 1);
    buildStatusBar();
    layout->addWidget(m_statusBar, 0);
}

void MainWindow::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setFixedHeight(24);

    auto* left = new QWidget(m_statusBar);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(4, 0, 0, 0);
    leftLayout->setSpacing(6);
    m_statusLeft = new QLabel(QStringLiteral("Restart Manager 会话已开启"), left);
    m_statusLeft->setObjectName(QStringLiteral("status-left"));
    leftLayout->addWidget(m_statusLeft);
    m_statusBar->addWidget(left);
    // QStatusBar hides its normal widgets under a message only when they are visible at that
    // moment; a message shown while the window is still hidden would be painted over them.
    connect(m_statusBar, &QStatusBar::messageChanged, left,
            [left](const QString& message) { left->setVisible(message.isEmpty()); });

    m_statusRight = new QLabel(QStringLiteral("采样启动中 · 正在建立系统基线"), m_statusBar);
    m_statusRight->setObjectName(QStringLiteral("status-right"));
    m_statusBar->addPermanentWidget(m_statusRight);

    MonitorService& monitor = MonitorService::instance();
    connect(&monitor, &MonitorService::sampled, this, &MainWindow::showSample);
    if (monitor.isRunning())
        showSample(monitor.lastSample());
}

void MainWindow::registerActions()
{
    const QString category = QStringLiteral("App");
    QAction* toggleWindow =
        m_actionManager->registerAction({QStringLiteral("app.toggle-window"), QStringLiteral("显示主窗口"),
                                         QStringLiteral("把 TamberLode 主窗口带到最前"), QIcon(),
                                         QKeySequence(QStringLiteral("Ctrl+Alt+U")), category});
    connect(toggleWindow, &QAction::triggered, this, &MainWindow::bringToFront);
    addAction(toggleWindow);

    QAction* quit = m_actionManager->registerAction({QStringLiteral("app.quit"), QStringLiteral("退出 TamberLode"),
                                                     QStringLiteral("彻底关闭 TamberLode (停止后台运行)"), QIcon(),
                                                     QKeySequence(), category});
    connect(quit, &QAction::triggered, this, [this] {
        m_quitting = true;
        QCoreApplication::quit();
    });

    auto* windowHotkey = new platform::GlobalHotkey(this);
    if (windowHotkey->registerHotkey(toggleWindow->shortcut()))
        connect(windowHotkey, &platform::GlobalHotkey::triggered, toggleWindow, &QAction::trigger);
    else
        m_statusBar->showMessage(QStringLiteral("全局热键 %1 注册失败 (可能被其他应用占用)")
                                     .arg(toggleWindow->shortcut().toString(QKeySequence::PortableText)),
                                 kHotkeyFailureMessageMs);

    TrayService& tray = TrayService::instance();
    tray.setShowAction(toggleWindow);
    tray.setQuitAction(quit);
    tray.show();
}

void MainWindow::refreshChromeStyles()
{
    // Qt reads a sheet either as bare declarations or as rules, never both mixed, so the
    // window's background goes into its own rule.
    setStyleSheet(QStringLiteral("#app-root { background: %1; border: 1px solid %2; }")
                      .arg(QLatin1String(themeColorBackground()), QLatin1String(themeColorBorderStrong())));
    m_statusBar->setStyleSheet(
        QStringLiteral("QStatusBar { background: %1; border-top: 1px solid %2;   font-size: 11px; color: %3; }"
                       "QStatusBar::item { border: none; }"
                       "QLabel#status-left, QLabel#status-right { background: transparent; }")
            .arg(QLatin1String(themeColorHover()), QLatin1String(themeColorBorder()),
                 QLatin1String(themeColorTextSecondary())));
    m_statusLeft->parentWidget()->setStyleSheet(QStringLiteral("background: transparent;"));
    m_statusLeft->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(themeColorTextSecondary())));
    m_statusRight->setStyleSheet(QStringLiteral("color: %1; font-family: 'Consolas','Cascadia Code',monospace;")
                                     .arg(QLatin1String(themeColorTextSecondary())));
}

void MainWindow::showSample(const SystemMetrics& m)
{
    m_statusRight->setText(QStringLiteral("CPU %1%   RAM %2%   IO %3   NET %4 / %5")
                               .arg(percentField(m.cpuPercent, 3), percentField(m.memoryPercent, 3),
                                    rateField(m.diskReadKBs + m.diskWriteKBs), rateField(m.netRecvKBs),
                                    rateField(m.netSendKBs)));
    TrayService::instance().setStatusText(QStringLiteral("CPU %1%   内存 %2%")
                                              .arg(QString::number(m.cpuPercent, 'f', 0),
                                                   QString::number(m.memoryPercent, 'f', 0)));
}

} // namespace tamberlode
