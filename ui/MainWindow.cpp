/*
 * Assembles the main window from a sidebar, a stack of pages, floating corner buttons and a status
 * bar, and ties it to actions, hot keys and the tray. Page requests from these places and from the
 * command palette meet in onPanelRequested, which looks up the id in m_panelIndex and moves stack
 * and sidebar together. The constructor's order counts: the managers and the layout must exist
 * before the pages are built, and the status bar before the actions are registered. A theme change
 * restyles the frame in place but replaces the pages, through the same buildPanels that made the
 * first set.
 */
#include "ui/MainWindow.h"

#include "ai/pages/AiChatPanel.h"
#include "core/DisplayFormatters.h"
#include "core/SettingsService.h"
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "gui/WindowChrome.h"
#include "guiservices/ActionManager.h"
#include "guiservices/ClipboardService.h"
#include "guiservices/GlobalHotkey.h"
#include "guiservices/MonitorService.h"
#include "guiservices/TrayService.h"
#include "guiservices/UpdateService.h"
#include "services/NumLockGuardService.h"
#include "services/SystemToolsService.h"
#include "services/UnlockerManager.h"
#include "ui/CommandBar.h"
#include "ui/PageTable.h"
#include "ui/Sidebar.h"
#include "ui/UpdateBadge.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

constexpr int kUpdateCheckDelayMs = 5000;
constexpr int kHotkeyFailureMessageMs = 5000;
constexpr int kTopmostBalloonMs = 5000;
constexpr int kFloatingMargin = 4;

// Padded on the left to ten characters, so the numbers keep their columns in the status bar's
// monospace font while they change. A longer text is kept whole, not cut.
QString rateField(double kbPerSecond)
{
    return formatRate(kbPerSecond).rightJustified(10, QLatin1Char(' '));
}

// Rounded to a whole number, then padded: 7.4 at width 3 becomes two blanks and a 7, and 100 fills
// the field.
QString percentField(double percent, int width)
{
    return QString::number(percent, 'f', 0).rightJustified(width, QLatin1Char(' '));
}

// The theme functions return colour text, which a style sheet takes as it is; icon rendering needs
// it parsed into a QColor.
QColor themeColor(const char* token)
{
    return QColor(QLatin1String(token));
}

// The icon is rendered in one fixed colour, so it has to be set again after a theme change. The
// same size goes to the renderer and to the button.
void setIcon(QToolButton* button, const QString& path, const char* color, int size)
{
    if (!button)
        return;
    button->setIcon(IconHelper::icon(path, themeColor(color), size));
    button->setIconSize(QSize(size, size));
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("app-root"));
    // A QWidget subclass paints a style-sheet background only with this attribute. The object name
    // above is what the #app-root rule in refreshChromeStyles matches.
    setAttribute(Qt::WA_StyledBackground);
    resize(1320, 800);
    setMinimumSize(1120, 760);
    m_actionManager = new ActionManager(this);
    m_unlockerManager = new UnlockerManager(this);
    // Comes before buildPanels, which passes this manager to the pages through their context.
    m_unlockerManager->initialize();
    buildLayout();
    refreshChromeStyles();
    // Every tree gets its tool-tip rules while it is still small and mostly unstyled: a
    // sheet changed later restyles the widget's whole subtree, which for the window itself
    // would be every page. The pass after the pages then finds nothing left to do.
    applyToolTipStyle(this);
    buildPanels();
    registerActions();
    ClipboardService::instance().start();
    applyToolTipStyle(this);
    onPanelRequested(kStartPanelId);
    connect(&SettingsService::instance(), &SettingsService::themeModeChanged, this, &MainWindow::onThemeChanged);
    NumLockGuardService::instance();
    // Waits five seconds from construction. With the window as the timer's context, the check is
    // dropped if the window is destroyed first.
    QTimer::singleShot(kUpdateCheckDelayMs, this, [] { UpdateService::instance().autoCheck(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::showPanel(const QString& panelId)
{
    onPanelRequested(panelId);
}

void MainWindow::bringToFront()
{
    WindowChrome::bringToFront(this);
}

// Runs on every resize of the window and whenever the update badge asks for it. The size is
// adjusted first because the position depends on it: controls 200 wide in a window 1320 wide go to
// x = 1320 - 200 - 4 = 1116, y = 4. Raising them keeps them above the body, since no layout
// separates the two.
void MainWindow::repositionFloatingControls()
{
    if (!m_floatingControls)
        return;
    m_floatingControls->adjustSize();
    m_floatingControls->move(width() - m_floatingControls->width() - kFloatingMargin, kFloatingMargin);
    m_floatingControls->raise();
}

// An id that is not in the index changes nothing, so the stack, the sidebar and m_currentPanelId
// stay in step. The id may be an alias; it is remembered as given, which works for a later rebuild
// because addPage enters the aliases again.
void MainWindow::onPanelRequested(const QString& panelId)
{
    const auto page = m_panelIndex.constFind(panelId);
    if (page == m_panelIndex.constEnd())
        return;
    m_panelStack->setCurrentIndex(*page);
    m_sidebar->setActivePanel(panelId);
    m_currentPanelId = panelId;
}

void MainWindow::onAiRequested()
{
    onPanelRequested(kChatPanelId);
}

// Leads to the same page as onOpenSettings; the palette's AI entry comes through here.
void MainWindow::onOpenAiSettings()
{
    onPanelRequested(kSettingsPanelId);
}

void MainWindow::onOpenSettings()
{
    onPanelRequested(kSettingsPanelId);
}

void MainWindow::onShowCommandBar()
{
    // Built on first use and kept. The commands hold page ids rather than page pointers, so they
    // still work after a theme change has replaced the pages.
    if (!m_commandBar) {
        m_commandBar = new CommandBar(this);
        for (const auto& [panelId, label] : PageTable::paletteNavigation()) {
            m_commandBar->addEntry({QStringLiteral("nav.%1").arg(panelId), QStringLiteral("切换到: %1").arg(label),
                                    QStringLiteral("导航"), QString(), [this, id = panelId] { onPanelRequested(id); }});
        }
        // The palette's own action is left out, so the palette does not offer to open itself.
        m_commandBar->addActionsFrom(m_actionManager, {QStringLiteral("app.command-bar")});
        m_commandBar->addEntry({QStringLiteral("app.ai-config"), QStringLiteral("AI 配置"), QStringLiteral("App"),
                                QString(), [this] { onOpenAiSettings(); }});
    }
    // Blocks until the palette closes. A chosen command runs inside this call, after the palette
    // has closed but before exec returns.
    m_commandBar->exec();
}

// The order matters: hidden pages go first, the new theme is applied next, and only then is
// anything created or drawn with its colours. Between dropHiddenPages and rebuildPanels,
// m_panelIndex still holds the positions of the old pages, so no page request may be made in that
// stretch.
void MainWindow::onThemeChanged()
{
    dropHiddenPages();
    applyTheme();
    refreshChromeStyles();
    m_sidebar->refreshTheme();
    rebuildPanels();
    renderFloatingIcons();
    m_updateBadge->refreshTheme();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    repositionFloatingControls();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Set only by the quit action, so a close from the corner button or the desktop takes the path
    // below.
    if (m_quitting) {
        QWidget::closeEvent(event);
        return;
    }
    // Closing only puts the window away; the quit action ends the program. Without a tray icon
    // a hidden window could never be brought back (not every desktop has global hot keys), so
    // it goes to the task bar instead.
    event->ignore();
    TrayService& tray = TrayService::instance();
    if (tray.isShown()) {
        hide();
        tray.notifyMinimizedToTray();
    } else {
        showMinimized();
    }
}

// The body takes all the height that the status bar leaves, and within it the page stack takes all
// the width that the sidebar leaves. The stack is still empty here; buildPanels fills it.
void MainWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_sidebar = new Sidebar(body);
    connect(m_sidebar, &Sidebar::panelRequested, this, &MainWindow::onPanelRequested);
    bodyLayout->addWidget(m_sidebar, 0);
    m_panelStack = new QStackedWidget(body);
    bodyLayout->addWidget(m_panelStack, 1);
    layout->addWidget(body, 1);
    buildFloatingControls();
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
    auto* okIcon = new QLabel(left);
    // refreshChromeStyles finds this icon and the two status texts by object name, so a name
    // changed here must be changed there as well.
    okIcon->setObjectName(QStringLiteral("status-ok-icon"));
    leftLayout->addWidget(okIcon);
    auto* leftText = new QLabel(QStringLiteral("Restart Manager 会话已开启"), left);
    leftText->setObjectName(QStringLiteral("status-left"));
    leftLayout->addWidget(leftText);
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
    // Connected first, then filled at once if sampling is already under way; otherwise the
    // start-up text stays until the first sample arrives.
    if (monitor.isRunning())
        showSample(monitor.lastSample());
}

void MainWindow::buildFloatingControls()
{
    // In no layout: the controls float over the top-right corner of the body.
    m_floatingControls = new QWidget(this);
    // The name limits the transparent background rule to this container, and the attribute below
    // lets a plain widget paint it.
    m_floatingControls->setObjectName(QStringLiteral("floating-controls"));
    m_floatingControls->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(m_floatingControls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_updateBadge = new UpdateBadge(m_floatingControls);
    connect(m_updateBadge, &UpdateBadge::wantReposition, this, &MainWindow::repositionFloatingControls);
    layout->addWidget(m_updateBadge);

    m_settingsButton = addFloatingButton(QStringLiteral("设置 (Ctrl+,)"));
    connect(m_settingsButton, &QToolButton::clicked, this, &MainWindow::onOpenSettings);
    m_askAiButton = addFloatingButton(QStringLiteral("问 AI 诊断"));
    connect(m_askAiButton, &QToolButton::clicked, this, &MainWindow::onAiRequested);
    m_minimizeButton = addFloatingButton(QString());
    connect(m_minimizeButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    m_maximizeButton = addFloatingButton(QString());
    // Decided at the moment of the click, so it stays right when the window was maximized by other
    // means.
    connect(m_maximizeButton, &QToolButton::clicked, this, [this] { isMaximized() ? showNormal() : showMaximized(); });
    m_closeButton = addFloatingButton(QString());
    // Picks out this button for the hover rule in the danger colour.
    m_closeButton->setObjectName(QStringLiteral("close-btn"));
    // Goes through closeEvent like any other close, so it puts the window away instead of ending
    // the program.
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);
    renderFloatingIcons();

    m_floatingControls->adjustSize();
    m_floatingControls->raise();
}

// Buttons line up from left to right in the order of the calls. An empty tool tip shows none, as
// with the three window buttons.
QToolButton* MainWindow::addFloatingButton(const QString& toolTip)
{
    auto* button = new QToolButton(m_floatingControls);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    m_floatingControls->layout()->addWidget(button);
    return button;
}

void MainWindow::renderFloatingIcons()
{
    setIcon(m_settingsButton, QStringLiteral("app/settings.svg"), themeColorTextSoft(), 16);
    setIcon(m_askAiButton, QStringLiteral("app/sparkles.svg"), themeColorAccent(), 14);
    setIcon(m_minimizeButton, QStringLiteral("chrome/minimize.svg"), themeColorTextSoft(), 12);
    setIcon(m_maximizeButton, QStringLiteral("chrome/maximize.svg"), themeColorTextSoft(), 12);
    setIcon(m_closeButton, QStringLiteral("chrome/close.svg"), themeColorTextSoft(), 12);
}

// Builds one page per table row and appends it to the stack. It expects an empty stack and an
// empty m_panelIndex, as in the constructor and after the clearing in rebuildPanels; leftover
// entries would make chatPage look up a wrong position.
void MainWindow::buildPanels()
{
    PageContext context{this, m_panelStack, m_unlockerManager, nullptr};
    for (const PageRow& row : PageTable::rows()) {
        // Looked up anew for each row, because the chat page appears partway through: the pointer
        // is null up to and including the chat's own row and is the new page from the next row on.
        context.chat = chatPage();
        QWidget* page = row.type.create(context);
        if (row.type.routeExplain)
            row.type.routeExplain(context, page);
        // Runs for the new page after each rebuild too, as the page followed before is being
        // deleted.
        if (row.followBadge)
            row.followBadge(m_sidebar, page, row.id);
        applyToolTipStyle(page); // before the stack lays it out and styles it
        addPage(row, page);
    }
}

// The row's id and its aliases all lead to one position: a row with two aliases adds three keys
// with the same index. These positions hold only while no earlier page leaves the stack.
void MainWindow::addPage(const PageRow& row, QWidget* page)
{
    const int index = m_panelStack->addWidget(page);
    m_panelIndex.insert(row.id, index);
    for (const QString& alias : row.aliasIds)
        m_panelIndex.insert(alias, index);
}

// The chat page of the build under way: its row comes before every row that explains.
QWidget* MainWindow::chatPage() const
{
    // With no chat page yet the index is -1, for which the stack returns null.
    return m_panelStack->widget(m_panelIndex.value(kChatPanelId, -1));
}

// Restyling the old pages for the new theme would be wasted on pages about to be replaced,
// so the hidden ones go before the theme is applied. None of them can be running code below
// this call: a theme is changed from the shown page (the settings) or from outside the pages.
// The shown page waits for the event loop, as its control may be the one that changed the theme.
void MainWindow::dropHiddenPages()
{
    const QWidget* shown = m_panelStack->currentWidget();
    // Runs backwards because a removal shifts the pages behind it. With four pages and the second
    // one shown, it removes 3 and 2, skips 1 and removes 0, and no index still to be visited has
    // moved.
    for (int index = m_panelStack->count() - 1; index >= 0; --index) {
        QWidget* page = m_panelStack->widget(index);
        if (page == shown)
            continue;
        // Taken out of the stack first, so the stack no longer refers to the page when it is
        // deleted on the spot.
        m_panelStack->removeWidget(page);
        delete page;
    }
}

void MainWindow::rebuildPanels()
{
    // Remembered before the pages go, so that the user returns to the same page; with nothing
    // shown yet it is the start page.
    const QString shown = m_currentPanelId.isEmpty() ? kStartPanelId : m_currentPanelId;
    // The stack returns null at index 0 once it is empty, which ends the loop. Emptying it
    // completely makes the new pages count from 0 again.
    while (QWidget* page = m_panelStack->widget(0)) {
        m_panelStack->removeWidget(page);
        page->deleteLater();
    }
    m_panelIndex.clear();
    buildPanels();
    applyToolTipStyle(this);
    // Must follow buildPanels, which fills the index this looks in. The new stack would otherwise
    // stay on its first page.
    onPanelRequested(shown);
}

// Creates the actions shared by the window's shortcuts, the hot keys, the palette and the tray, so
// each command has one definition. Adding an action to the window is what makes its shortcut work
// while the window is active. Needs the status bar from buildLayout for the message about a failed
// hot key.
void MainWindow::registerActions()
{
    const QString category = QStringLiteral("App");
    QAction* toggleWindow =
        m_actionManager->registerAction({QStringLiteral("app.toggle-window"), QStringLiteral("显示主窗口"),
                                         QStringLiteral("把 TamberLode 主窗口带到最前"), QIcon(),
                                         QKeySequence(QStringLiteral("Ctrl+Alt+U")), category});
    connect(toggleWindow, &QAction::triggered, this, &MainWindow::bringToFront);
    // The shortcut works inside the window even when the system-wide registration further down
    // fails.
    addAction(toggleWindow);

    QAction* openSettings =
        m_actionManager->registerAction({QStringLiteral("app.open-settings"), QStringLiteral("设置..."),
                                         QStringLiteral("打开设置页面 (监控频率 / 告警上限 / AI 配置)"), QIcon(),
                                         QKeySequence(QStringLiteral("Ctrl+,")), category});
    connect(openSettings, &QAction::triggered, this, &MainWindow::onOpenSettings);
    addAction(openSettings);

    QAction* commandBar =
        m_actionManager->registerAction({QStringLiteral("app.command-bar"), QStringLiteral("命令面板..."),
                                         QStringLiteral("打开命令面板 — 快速导航 / 执行任意 panel 命令"), QIcon(),
                                         QKeySequence(QStringLiteral("Ctrl+Shift+P")), category});
    connect(commandBar, &QAction::triggered, this, &MainWindow::onShowCommandBar);
    addAction(commandBar);

    // Has no shortcut and is not added to the window; the tray receives it below.
    QAction* quit = m_actionManager->registerAction({QStringLiteral("app.quit"), QStringLiteral("退出 TamberLode"),
                                                     QStringLiteral("彻底关闭 TamberLode (停止后台运行)"), QIcon(),
                                                     QKeySequence(), category});
    connect(quit, &QAction::triggered, this, [this] {
        // Must be set before quit is called: in Qt 6 quit first asks the windows to close, and
        // closeEvent would ignore that request and so cancel the quit.
        m_quitting = true;
        QCoreApplication::quit();
    });

    m_windowHotkey = new platform::GlobalHotkey(this);
    // The key sequence is read from the action, so the system-wide key and the shortcut in the
    // window cannot drift apart. The hot key triggers the action instead of calling bringToFront
    // itself, so both ways take one path.
    if (m_windowHotkey->registerHotkey(toggleWindow->shortcut()))
        connect(m_windowHotkey, &platform::GlobalHotkey::triggered, toggleWindow, &QAction::trigger);
    else
        m_statusBar->showMessage(QStringLiteral("全局热键 %1 注册失败 (可能被其他应用占用)")
                                     .arg(toggleWindow->shortcut().toString(QKeySequence::PortableText)),
                                 kHotkeyFailureMessageMs);

    QAction* topmost =
        m_actionManager->registerAction({QStringLiteral("app.toggle-topmost"), QStringLiteral("置顶/取消置顶当前窗口"),
                                         QStringLiteral("把鼠标焦点所在窗口切换为始终置顶 (Ctrl+Alt+T)"), QIcon(),
                                         QKeySequence(QStringLiteral("Ctrl+Alt+T")), category});
    connect(topmost, &QAction::triggered, this, &MainWindow::toggleTopmost);

    // Only a system-wide hot key reaches the topmost toggle from the keyboard: the window that
    // it acts on is another program's.
    m_topmostHotkey = new platform::GlobalHotkey(this);
    // Connected only if the system granted the key; on failure the action still exists, without a
    // system-wide key.
    if (m_topmostHotkey->registerHotkey(topmost->shortcut()))
        connect(m_topmostHotkey, &platform::GlobalHotkey::triggered, topmost, &QAction::trigger);

    // The tray gets its actions and menu before it is shown.
    TrayService& tray = TrayService::instance();
    tray.setShowAction(toggleWindow);
    tray.setQuitAction(quit);
    tray.setQuickOpenMenu(buildQuickOpenMenu());
    tray.setSettingsAction(openSettings);
    tray.show();
}

QMenu* MainWindow::buildQuickOpenMenu()
{
    auto* menu = new QMenu(QStringLiteral("快速打开"), this);
    for (const auto& [panelId, label] : PageTable::quickOpen()) {
        // The id is copied into the handler, since the loop variable is gone by the time an entry
        // is clicked. The window comes forward first, as it may be hidden in the tray when the
        // menu is used.
        connect(menu->addAction(label), &QAction::triggered, this, [this, id = panelId] {
            bringToFront();
            showPanel(id);
        });
    }
    return menu;
}

void MainWindow::toggleTopmost()
{
    const ToolResult result = SystemToolsService::instance().toggleTopmost();
    // The result's own message is shown whatever the outcome, since the window acted on may belong
    // to another program and this one may not be visible.
    TrayService::instance().showMessage(QStringLiteral("置顶窗口"), result.message, QSystemTrayIcon::Information,
                                        kTopmostBalloonMs);
}

// Used by the constructor once the layout exists and again after each theme change. The sheets
// contain the colours as text, so a new theme reaches these widgets only when the sheets are built
// again.
void MainWindow::refreshChromeStyles()
{
    // Each sheet goes in with its tool-tip rule, so the window is restyled once per sheet
    // rather than once for the sheet and again for the rule. Qt reads a sheet either as bare
    // declarations or as rules, never both mixed, so the window's background is a rule of its own.
    setToolTipStyledSheet(this,
                          QStringLiteral("#app-root { background: %1; border: 1px solid %2; }")
                              .arg(QLatin1String(themeColorBackground()), QLatin1String(themeColorBorderStrong())));
    if (m_statusBar)
        setToolTipStyledSheet(
            m_statusBar,
            QStringLiteral("QStatusBar { background: %1; border-top: 1px solid %2;   font-size: 11px; color: %3; }"
                           "QStatusBar::item { border: none; }"
                           "QLabel#status-left, QLabel#status-right { background: transparent; }")
                .arg(QLatin1String(themeColorHover()), QLatin1String(themeColorBorder()),
                     QLatin1String(themeColorTextSecondary())));
    const QString secondary = QLatin1String(themeColorTextSecondary());
    if (auto* left = findChild<QLabel*>(QStringLiteral("status-left"))) {
        setToolTipStyledSheet(left, QStringLiteral("color: %1; font-size: 11px;").arg(secondary));
        // The parent is the box that holds the icon and the text; made transparent, it lets the
        // status bar's background through.
        setToolTipStyledSheet(left->parentWidget(), QStringLiteral("background: transparent;"));
    }
    if (auto* right = findChild<QLabel*>(QStringLiteral("status-right")))
        setToolTipStyledSheet(
            right, QStringLiteral("color: %1; font-family: 'Consolas','Cascadia Code',monospace;").arg(secondary));
    if (auto* okIcon = findChild<QLabel*>(QStringLiteral("status-ok-icon"))) {
        // Colour is baked into the pixmap, so it is rendered again here along with the sheets.
        okIcon->setPixmap(IconHelper::pixmap(QStringLiteral("status/ok.svg"), themeColor(themeColorSuccess()), 12));
        setToolTipStyledSheet(okIcon, QStringLiteral("background: transparent;"));
    }
    if (m_floatingControls)
        setToolTipStyledSheet(
            m_floatingControls,
            QStringLiteral("QWidget#floating-controls { background: transparent; }"
                           "QToolButton { background: transparent; border: none;   padding: 6px 12px; color: %1; }"
                           "QToolButton:hover { background: %2; }"
                           "QToolButton#close-btn:hover { background: %3; color: white; }")
                .arg(QLatin1String(themeColorTextSoft()), QLatin1String(themeColorHover()),
                     QLatin1String(themeColorDanger())));
    // A widget's own sheet takes precedence over the one of its container, so this button alone
    // gets the accent colour on hover while the padding and border still come from the shared
    // rules.
    if (m_settingsButton)
        setToolTipStyledSheet(
            m_settingsButton,
            QStringLiteral(
                "QToolButton { font-size: 16px; color: %1; }QToolButton:hover { background: %2; color: %3; }")
                .arg(QLatin1String(themeColorTextSoft()), QLatin1String(themeColorHover()),
                     QLatin1String(themeColorAccent())));
}

// IO is reading and writing added together, so 100 and 50 KB/s show as the rate for 150, while NET
// keeps received and sent apart. The status bar's fields are padded to hold their columns; the
// tray text has no columns and takes the bare rounded numbers.
void MainWindow::showSample(const SystemMetrics& m)
{
    m_statusRight->setText(QStringLiteral("CPU %1%   RAM %2%   IO %3   NET %4 / %5")
                               .arg(percentField(m.cpuPercent, 3), percentField(m.memoryPercent, 3),
                                    rateField(m.diskReadKBs + m.diskWriteKBs), rateField(m.netRecvKBs),
                                    rateField(m.netSendKBs)));
    TrayService::instance().setStatusText(
        QStringLiteral("CPU %1%   内存 %2%")
            .arg(QString::number(m.cpuPercent, 'f', 0), QString::number(m.memoryPercent, 'f', 0)));
}

} // namespace tamberlode
