/*
 * Drives a whole MainWindow through its registered actions, showPanel, the signals of its pages
 * and of the service singletons, and synthetic key and mouse events, then reads back the page
 * stack, status bar, stylesheets and painted pixels. Each case builds its own window, but the
 * settings, monitor, update, tray and clipboard services are shared by the whole run, so a case
 * that switches the theme has to set it back to light before it ends. Widgets are found by object
 * name, type, title or tool tip, which makes those texts part of what the tests rely on.
 */
#include "ai/pages/AiChatPanel.h"
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "guiservices/ActionManager.h"
#include "guiservices/ClipboardService.h"
#include "guiservices/MonitorService.h"
#include "guiservices/TrayService.h"
#include "guiservices/UpdateService.h"
#include "services/UnlockerManager.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/CommandBar.h"
#include "ui/MainWindow.h"
#include "ui/PageTable.h"
#include "ui/Sidebar.h"
#include "ui/UpdateBadge.h"
#include "ui/panels/cleanup/FileCleanupPanel.h"
#include "ui/panels/cleanup/JunkCleanPanel.h"
#include "ui/panels/cleanup/VirusScanPanel.h"
#include "ui/panels/software/UninstallPanel.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

using namespace tamberlode;

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    static QLabel* statusRight(const MainWindow& window)
    {
        return window.findChild<QLabel*>(QStringLiteral("status-right"));
    }

    static QAction* registered(const MainWindow& window, const QString& id)
    {
        return window.findChild<ActionManager*>()->action(id);
    }

    static QWidget* floatingControls(const MainWindow& window)
    {
        return window.findChild<QWidget*>(QStringLiteral("floating-controls"));
    }

    static QToolButton* settingsButton(const MainWindow& window)
    {
        // The button is recognised by its whole tool tip, shortcut included, so a new wording or
        // key in the window has to be repeated here. nullptr means that no button carries that
        // text.
        for (QToolButton* button : floatingControls(window)->findChildren<QToolButton*>()) {
            if (button->toolTip() == QStringLiteral("设置 (Ctrl+,)"))
                return button;
        }
        return nullptr;
    }

    static bool sitsInTheTopRightCorner(const MainWindow& window)
    {
        // QRect::right() is the last column inside the rectangle, so a gap of 4 pixels in a window
        // 1320 wide puts it at 1320 - 1 - 4 = 1315. Comparing with sizeHint() also catches
        // controls that kept their old size after their content changed.
        const QRect controls = floatingControls(window)->geometry();
        return controls.top() == 4 && controls.right() == window.width() - 1 - 4
            && controls.size() == floatingControls(window)->sizeHint();
    }

    // Opens the palette through its action and returns the titles it listed.
    static QStringList paletteTitles(MainWindow& window)
    {
        QStringList titles;
        test::ModalDialogDriver driver; // one per opening: it answers each dialog once
        // The answer has to be in place before the action is triggered: the lambda fills titles,
        // which is returned right after trigger(), so the dialog must be read and rejected within
        // that call.
        driver.then([&titles](QDialog* dialog) {
            const QListWidget* list = dialog->findChild<QListWidget*>();
            for (int row = 0; row < list->count(); ++row)
                titles << list->item(row)->text();
            dialog->reject();
        });
        registered(window, QStringLiteral("app.command-bar"))->trigger();
        return titles;
    }

    static void showActive(MainWindow& window)
    {
        window.show();
        window.activateWindow();
        // Window shortcuts are matched only while their window is active, so the key tests wait
        // here first. A failing QVERIFY returns from this helper alone: the test is marked as
        // failed, but its remaining lines still run.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    static bool paintsSomethingIn(const QImage& picture, const QRect& area, const QColor& background)
    {
        // bottom() and right() are inclusive, hence <=. One differing pixel is enough for true; an
        // empty area has no pixels and gives false. The area is in image pixels, which equal
        // widget coordinates only at a pixel ratio of 1.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (picture.pixelColor(x, y) != background)
                    return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        test::TestSandbox::markUpdateCheckedNow();
        // The sampler stays idle, so the status bar shows what arrives, not the default load.
        SettingsService::instance().setCpuThresholdPercent(0);
        SettingsService::instance().setMemThresholdPercent(0);
    }

    void builtHiddenWithItsChrome()
    {
        MainWindow window;
        QCOMPARE(window.objectName(), QStringLiteral("app-root"));
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.isWindow());
        QVERIFY(!window.isVisible());
        QCOMPARE(window.size(), QSize(1320, 800));
        QCOMPARE(window.findChildren<ActionManager*>().size(), 1);
        QCOMPARE(window.findChildren<UnlockerManager*>().size(), 1);
        QCOMPARE(window.findChildren<Sidebar*>().size(), 1);
        QVERIFY(!window.findChild<QLabel*>(QStringLiteral("status-ok-icon"))->pixmap().isNull());
        // The controls float: no layout places them.
        QWidget* controls = floatingControls(window);
        QCOMPARE(controls->parentWidget(), &window);
        QVERIFY(window.layout()->indexOf(controls) < 0);
        QCOMPARE(controls->findChildren<UpdateBadge*>().size(), 1);
        QCOMPARE(controls->findChildren<QToolButton*>().size(), 5);
        QCOMPARE(settingsButton(window)->iconSize(), QSize(16, 16));
    }

    void actions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        // Tells whether the action is added to the window itself, which is what lets its shortcut
        // work there. The topmost action has a shortcut but is left off the window, so its keys do
        // nothing inside it.
        QTest::addColumn<bool>("onTheWindow");
        QTest::newRow("toggle window") << "app.toggle-window"
                                       << "显示主窗口"
                                       << "Ctrl+Alt+U" << true;
        QTest::newRow("settings") << "app.open-settings"
                                  << "设置..."
                                  << "Ctrl+," << true;
        QTest::newRow("command bar") << "app.command-bar"
                                     << "命令面板..."
                                     << "Ctrl+Shift+P" << true;
        QTest::newRow("quit") << "app.quit"
                              << "退出 TamberLode"
                              << "" << false;
        QTest::newRow("topmost") << "app.toggle-topmost"
                                 << "置顶/取消置顶当前窗口"
                                 << "Ctrl+Alt+T" << false;
    }

    void actions()
    {
        QFETCH(QString, id);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(bool, onTheWindow);
        MainWindow window;
        QAction* action = registered(window, id);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        // An empty text makes an empty QKeySequence, so the quit row checks that this action has
        // no shortcut.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        QCOMPARE(action->property("tamberCategory").toString(), QStringLiteral("App"));
        QCOMPARE(window.actions().contains(action), onTheWindow);
    }

    void hotkeysFailOnThisDesktop()
    {
        MainWindow window;
        // The notice is there before the window is shown, so the hot key is already tried while
        // the window is being built.
        QCOMPARE(window.findChild<QStatusBar*>()->currentMessage(),
                 QStringLiteral("全局热键 Ctrl+Alt+U 注册失败 (可能被其他应用占用)"));
        showActive(window);
        // With no global hot key registered, Ctrl+Alt+T could reach this action only as a shortcut
        // of the window. Zero triggers shows that the window does not offer it as one.
        QSignalSpy topmost(registered(window, QStringLiteral("app.toggle-topmost")), &QAction::triggered);
        QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(topmost.count(), 0);
    }

    void windowShortcutNeverHides()
    {
        MainWindow window;
        showActive(window);
        // If the action toggled, one of the two presses would put the window away. The spy must
        // count both, since a key press that never arrived would leave the window visible as well
        // and prove nothing.
        QSignalSpy toggled(registered(window, QStringLiteral("app.toggle-window")), &QAction::triggered);
        QTest::keyClick(&window, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(toggled.count(), 2);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());

        window.hide();
        registered(window, QStringLiteral("app.toggle-window"))->trigger();
        QVERIFY(window.isVisible());
    }

    void closeWithoutTrayIconMinimises()
    {
        QVERIFY(!TrayService::instance().isShown()); // offscreen: no desktop tray
        MainWindow window;
        showActive(window);
        // close() returns false when the window ignores the close event. Qt still reports a
        // minimised window as visible, so isVisible() only shows that it was not hidden, and
        // isMinimized() is needed to tell that it was put away.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        // The event loop runs on: the window was put away, not closed.
        bool loopRan = false;
        QTimer::singleShot(0, [&loopRan] { loopRan = true; });
        QTRY_VERIFY(loopRan);
        registered(window, QStringLiteral("app.toggle-window"))->trigger();
        QVERIFY(!window.isMinimized());
    }

    void quitActionEndsTheLoop()
    {
        MainWindow window;
        window.show();
        // The zero timer fires only once exec() below is running, so the quit action is triggered
        // from inside the loop that it has to end.
        QTimer::singleShot(0, &window, [&window] { registered(window, QStringLiteral("app.quit"))->trigger(); });
        // Quitting asks every window to close first; a refusal would keep the loop running.
        // The guard belongs to this test: left pending, it would end a later test's event loop.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        // exec() returns the exit code: 0 after a normal quit, 99 when the guard had to end a loop
        // that was still running after 5 seconds.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.isVisible());
    }

    void unknownPanelsChangeNothing_data()
    {
        QTest::addColumn<QString>("panelId");
        QTest::newRow("typo") << "no-such-panel";
        QTest::newRow("empty") << "";
    }

    void unknownPanelsChangeNothing()
    {
        QFETCH(QString, panelId);
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        const int pages = stack->count();
        const int shown = stack->currentIndex();
        window.showPanel(panelId);
        // The count is compared as well as the index, because an unknown id must neither switch
        // the page nor add a new one to the stack.
        QCOMPARE(stack->count(), pages);
        QCOMPARE(stack->currentIndex(), shown);
    }

    // The sidebar row drawn as the active one, or empty when none is.
    static QString markedRow(MainWindow& window)
    {
        // A row counts as marked when its button, or the menu-row widget around that button, has a
        // stylesheet of its own, so unmarked rows must carry none. The object name is checked so
        // that some other styled parent is not taken for a mark. The first match wins.
        for (QToolButton* button : window.findChild<Sidebar*>()->findChildren<QToolButton*>()) {
            if (button->property("role").toString() != QStringLiteral("item"))
                continue;
            QWidget* row = button->parentWidget();
            if (!button->styleSheet().isEmpty()
                || (row && row->objectName() == QStringLiteral("menu-row") && !row->styleSheet().isEmpty()))
                return button->property("panelId").toString();
        }
        return {};
    }

    // Every id of the page table, aliases included; a sidebar row answers to a page's own id only.
    void hostedPagesAreReachable_data()
    {
        QTest::addColumn<QString>("panelId");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("marked");
        // The table index serves as the expected stack index, so the stack must hold its pages in
        // table order. With a page "p" at index 3 that has the alias "q", asking for "p" expects
        // page 3 and the mark "p", while "q" expects page 3 and no mark.
        for (qsizetype index = 0; index < PageTable::rows().size(); ++index) {
            const PageRow& row = PageTable::rows().at(index);
            QTest::newRow(qPrintable(row.id)) << row.id << int(index) << row.id;
            for (const QString& alias : row.aliasIds)
                QTest::newRow(qPrintable(alias)) << alias << int(index) << QString();
        }
    }

    void hostedPagesAreReachable()
    {
        QFETCH(QString, panelId);
        QFETCH(int, page);
        QFETCH(QString, marked);
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        QCOMPARE(stack->currentWidget()->metaObject()->className(), "tamberlode::UnlockerPanel");
        // Going to another page first makes the next call do real work; otherwise the row of the
        // start page would pass even if showPanel() did nothing.
        window.showPanel(QStringLiteral("oplog"));
        window.showPanel(panelId);
        QCOMPARE(stack->currentIndex(), page);
        QCOMPARE(markedRow(window), marked);
        // Asking again for the current id keeps the page.
        QWidget* shown = stack->currentWidget();
        window.showPanel(panelId);
        QCOMPARE(stack->currentWidget(), shown);
    }

    void chatRoutesReachTheirPages()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        auto* chat = window.findChild<AiChatPanel*>();
        QVERIFY(chat);
        window.showPanel(QStringLiteral("ai-chat"));
        emit chat->openAiSettingsRequested();
        QCOMPARE(stack->currentWidget()->metaObject()->className(), "tamberlode::SettingsPanel");

        // An explain from another page reaches the chat's builder: with no profile stored, the
        // chat keeps the prompt and asks for the AI settings, which the window then shows.
        auto* files = window.findChild<FileCleanupPanel*>();
        QVERIFY(files);
        window.showPanel(QStringLiteral("oplog"));
        QStringList shown;
        // Each page change is recorded, because the chat is shown only in passing: by the time the
        // emit returns, the settings page is already the current one, and a look at the stack
        // alone would miss the step between.
        connect(stack, &QStackedWidget::currentChanged, stack,
                [&shown, stack] { shown << QString::fromLatin1(stack->currentWidget()->metaObject()->className()); });
        LargeFileItem item;
        item.path = QStringLiteral("/data/big.iso");
        // 3 GiB, that is 3221225472 bytes. The LL suffix is needed because this value does not fit
        // a 32-bit int.
        item.sizeBytes = 3LL << 30;
        emit files->explainFileRequested(item);
        QCOMPARE(shown, (QStringList{"tamberlode::AiChatPanel", "tamberlode::SettingsPanel"}));

        // The junk page's category takes the same route.
        window.showPanel(QStringLiteral("oplog"));
        // Going back to the log page is a page change too and lands in the list, so the list is
        // cleared after that step and before the signal is sent.
        shown.clear();
        JunkItem junk;
        junk.id = QStringLiteral("user_temp");
        junk.name = QStringLiteral("用户临时文件");
        emit window.findChild<JunkCleanPanel*>()->explainJunkRequested(junk);
        QCOMPARE(shown, (QStringList{"tamberlode::AiChatPanel", "tamberlode::SettingsPanel"}));

        // So does a threat of the virus scan page.
        window.showPanel(QStringLiteral("oplog"));
        shown.clear();
        VirusThreatItem threat;
        threat.name = QStringLiteral("Trojan:Win32/Wacatac");
        threat.file = QStringLiteral("C:\\Users\\a\\x.exe");
        emit window.findChild<VirusScanPanel*>()->explainThreatRequested(threat);
        auto* software = window.findChild<UninstallPanel*>();
        QVERIFY(software);
        window.showPanel(QStringLiteral("oplog"));
        shown.clear();
        UninstallEntry program;
        program.displayName = QStringLiteral("Golden Editor");
        emit software->explainSoftwareRequested(program);
        QCOMPARE(shown, (QStringList{"tamberlode::AiChatPanel", "tamberlode::SettingsPanel"}));
    }

    void floatingControlsStayInTheCorner()
    {
        MainWindow window;
        window.show();
        QVERIFY(sitsInTheTopRightCorner(window));
        window.resize(1500, 900);
        QVERIFY(sitsInTheTopRightCorner(window));

        // A wider badge (its label while downloading) moves the controls, it does not clip them.
        const int before = floatingControls(window)->width();
        // The signal is sent by hand, so no update has to be found or fetched. The controls are
        // only required to change their width, by no fixed amount, since the width of a label
        // depends on the font; the corner check then shows that they were placed again for their
        // new size.
        emit UpdateService::instance().phaseChanged(UpdateService::Ready, -1);
        QVERIFY(floatingControls(window)->width() != before);
        QVERIFY(sitsInTheTopRightCorner(window));
        emit UpdateService::instance().phaseChanged(UpdateService::Idle, -1);
        QVERIFY(sitsInTheTopRightCorner(window));
    }

    void paletteHoldsItsEntriesOnce()
    {
        MainWindow window;
        window.show();
        const QStringList first = paletteTitles(window);
        QCOMPARE(first.size(), 21);
        // The palette is opened a second time on the same window: were its entries added at each
        // opening, this count would grow beyond the first one.
        QCOMPARE(paletteTitles(window).size(), 21);
        QVERIFY(first.contains(QStringLiteral("导航  \u203A  切换到: 文件解锁")));
        QVERIFY(first.contains(QStringLiteral("导航  \u203A  切换到: MCP Server")));
        QVERIFY(first.contains(QStringLiteral("App  \u203A  AI 配置")));
        QVERIFY(first.filter(QStringLiteral("退出 TamberLode")).size() == 1);
        // The palette leaves out the action that opens it, although that action is registered like
        // the others.
        QVERIFY(first.filter(QStringLiteral("命令面板")).isEmpty());
    }

    void quickOpenShowsAHiddenWindow()
    {
        MainWindow window;
        QMenu* menu = nullptr;
        for (QMenu* candidate : window.findChildren<QMenu*>()) {
            if (candidate->title() == QStringLiteral("快速打开"))
                menu = candidate;
        }
        QVERIFY(menu);
        QStringList labels;
        for (const QAction* entry : menu->actions())
            labels << entry->text();
        QCOMPARE(labels, (QStringList{"实时监控", "进程管理", "网络监视", "启动项", "服务管理"}));
        // The window has not been shown up to here, so its being visible after the trigger can
        // only come from the menu entry.
        QVERIFY(!window.isVisible());
        menu->actions().first()->trigger();
        QVERIFY(window.isVisible());
    }

    void statusBarFollowsTheSampler_data()
    {
        QTest::addColumn<SystemMetrics>("sample");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tray");
        QTest::newRow("this desktop's zeros")
            << SystemMetrics() << "CPU   0%   RAM   0%   IO     0 KB/s   NET     0 KB/s /     0 KB/s"
            << "CPU 0%   内存 0%";
        // Percentages are rounded, 12.4 to 12 and 56.6 to 57, and padded to three places in the
        // status bar but not in the tray. IO is read plus write: 1000 + 24 = 1024 KB/s, shown as
        // 1.0 MB/s. Of the two network figures received data comes first; 1023.6 is still below
        // 1024 and stays in KB/s, though it is printed as 1024.
        SystemMetrics busy;
        busy.cpuPercent = 12.4;
        busy.memoryPercent = 56.6;
        busy.diskReadKBs = 1000;
        busy.diskWriteKBs = 24;
        busy.netRecvKBs = 1023.6;
        QTest::newRow("busy") << busy << "CPU  12%   RAM  57%   IO   1.0 MB/s   NET  1024 KB/s /     0 KB/s"
                              << "CPU 12%   内存 57%";
    }

    void statusBarFollowsTheSampler()
    {
        QFETCH(SystemMetrics, sample);
        QFETCH(QString, status);
        QFETCH(QString, tray);
        MainWindow window;
        // This text stands until the first sample arrives. The next comparison follows the emit
        // with no event loop between them, so the window has to update its label within the signal
        // itself.
        QCOMPARE(statusRight(window)->text(), QStringLiteral("采样启动中 · 正在建立系统基线"));
        emit MonitorService::instance().sampled(sample);
        QCOMPARE(statusRight(window)->text(), status);
        QStringList trayTexts;
        // The tray line is the text of an action somewhere below the tray service. The actions are
        // searched by text, so its place among them does not matter.
        for (const QAction* action : TrayService::instance().findChildren<QAction*>())
            trayTexts << action->text();
        QVERIFY(trayTexts.contains(tray));
    }

    void watchesTheClipboard()
    {
        MainWindow window;
        // The text is copied after the window is built and read back from the front of the list,
        // where the newest entry is expected.
        QGuiApplication::clipboard()->setText(QStringLiteral("copied while the window runs"));
        QCOMPARE(ClipboardService::instance().items().first().text, QStringLiteral("copied while the window runs"));
    }

    void themeChangeRestylesAndRebuilds()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        // A page from before the switch goes; the table builds the pages anew.
        QPointer<QWidget> oldPage = new QWidget;
        stack->addWidget(oldPage);
        // The case takes light as the theme it starts in, which holds only as long as earlier
        // cases leave it so.
        QVERIFY(window.styleSheet().contains(QStringLiteral("#FFFFFF")));

        SettingsService::instance().setThemeMode(QStringLiteral("dark"));
        QVERIFY(window.styleSheet().contains(QStringLiteral("#1E1E1E")));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(QStringLiteral("#1E1E1E")));
        QVERIFY(floatingControls(window)->styleSheet().contains(QLatin1String(themeColorHover())));
        QVERIFY(window.findChild<QStatusBar*>()->styleSheet().contains(QLatin1String(themeColorHover())));
        QCOMPARE(settingsButton(window)->iconSize(), QSize(16, 16));
        QVERIFY(settingsButton(window)->styleSheet().contains(QStringLiteral("QToolTip")));
        QCOMPARE(stack->indexOf(oldPage), -1);
        // The QPointer turns null when the page is deleted, and QTRY_VERIFY runs the event loop
        // while it waits, so this holds whether the page is deleted during the switch or only
        // later.
        QTRY_VERIFY(oldPage.isNull());

        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        QVERIFY(window.styleSheet().contains(QStringLiteral("#FFFFFF")));
        // One tool tip rule after two switches shows that the stylesheet is replaced each time and
        // not appended to the former one.
        QCOMPARE(window.styleSheet().count(QStringLiteral("QToolTip")), 1);
    }
    // The settings page's own button changes the theme: the page under the click outlives the
    // switch until the event loop, while the hidden pages are replaced at once.
    void themeSwitchFromTheShownSettingsPage()
    {
        MainWindow window;
        showActive(window);
        window.showPanel(QStringLiteral("settings"));
        auto* stack = window.findChild<QStackedWidget*>();
        // QPointers, because the click replaces both pages, and only a pointer that turns null by
        // itself can still be asked about a page that may be gone.
        QPointer<QWidget> settings = stack->currentWidget();
        QPointer<QWidget> hidden = window.findChild<UninstallPanel*>();
        QRadioButton* dark = nullptr;
        for (QRadioButton* button : settings->findChildren<QRadioButton*>()) {
            if (button->text() == QStringLiteral("暗色"))
                dark = button;
        }
        QVERIFY(dark);
        QTest::mouseClick(dark, Qt::LeftButton);
        QCOMPARE(SettingsService::instance().themeMode(), QStringLiteral("dark"));
        QVERIFY(hidden.isNull());
        // The radio button inside this page is still handling the click when the theme changes, so
        // deleting the page at once would destroy the button in the middle of its own event. The
        // page therefore leaves the stack, where a new settings page takes its place, and is
        // deleted once the event loop runs.
        QVERIFY(settings);
        QVERIFY(stack->indexOf(settings) < 0);
        QCOMPARE(stack->currentWidget()->metaObject()->className(), "tamberlode::SettingsPanel");
        QTRY_VERIFY(settings.isNull());
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
    }

    // The window as a person sees it, once per theme, switched the way the settings switch it.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        MainWindow window;
        window.findChild<QStatusBar*>()->clearMessage(); // the left status part, not the hot-key notice
        SystemMetrics sample;
        sample.cpuPercent = 23;
        sample.memoryPercent = 61;
        sample.netRecvKBs = 2048;
        emit MonitorService::instance().sampled(sample);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        for (const char* mode : {"light", "dark"}) {
            SettingsService::instance().setThemeMode(QString::fromLatin1(mode));
            // Lets the events queued by the theme switch run, such as layout and painting of the
            // new pages, before the picture is taken.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&window, QStringLiteral("mainwindow-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;

            // The saved file is for the eye; the checks below read a second grab of the same
            // window.
            const QImage picture = window.grab().toImage();
            const QColor background{QLatin1String(themeColorBackground())};
            const QWidget* statusBar = window.findChild<QStatusBar*>();
            // One pixel in the middle stands for the whole bar, so that spot must stay free of
            // text and icons: a pixel of a letter would have another colour.
            QCOMPARE(picture.pixelColor(statusBar->geometry().center()), QColor(QLatin1String(themeColorHover())));
            // The shown page's left margin, inside the panel stack.
            const QWidget* stack = window.findChild<QStackedWidget*>();
            // mapTo() turns the point from stack coordinates into those of the window, which the
            // grabbed image uses. At 4 pixels from the edge it has to fall inside the page's
            // margin, so the margin must stay wider than that.
            QCOMPARE(picture.pixelColor(stack->mapTo(&window, QPoint(4, stack->height() / 2))), background);
            // Only direct children are visited, so each control is judged as a whole and a plain
            // widget inside one cannot fail the check. The tool tip in the message tells which
            // control was blank.
            for (QWidget* control : floatingControls(window)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect area(control->mapTo(&window, QPoint(0, 0)), control->size());
                QVERIFY2(paintsSomethingIn(picture, area, background), qPrintable(control->toolTip()));
            }
            const QWidget* okIcon = window.findChild<QLabel*>(QStringLiteral("status-ok-icon"));
            QVERIFY(okIcon->isVisible());
            const QRect iconArea(okIcon->mapTo(&window, QPoint(0, 0)), okIcon->size());
            // The icon lies on the status bar, so the bar's colour is the one to differ from;
            // measured against the window background, the bare bar would already count as painted.
            QVERIFY(paintsSomethingIn(picture, iconArea, QColor(QLatin1String(themeColorHover()))));
        }
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
