/*
 * Checks the tray service through what a user would meet: the lines of its context menu, the
 * balloons and the reaction to clicks. RecordingTray supplies the show and quit actions, lets a
 * test switch the desktop tray off and collects balloons in a list. The order of calls is the main
 * subject: the two actions must be set before show(), the icon exists from a successful show()
 * until onAboutToQuit(), and balloons asked for outside that span are dropped. Clicks are imitated
 * by emitting the icon's own signals.
 */
#include "guiservices/TrayService.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"
#include "support/RecordingTray.h"

#include <QMenu>
#include <QSignalSpy>

using namespace tamberlode;
using tamberlode::test::MessageRecorder;
using tamberlode::test::RecordingTray;

class TestTrayService : public QObject {
    Q_OBJECT

private:
    // Relies on the icon being a child object of the service; null means that no icon exists at
    // the moment.
    static QSystemTrayIcon* iconOf(const TrayService& tray) { return tray.findChild<QSystemTrayIcon*>(); }

    // The menu as a user reads it: "-" for a separator, the submenu by its title.
    static QStringList menuLines(const TrayService& tray)
    {
        QStringList lines;
        QSystemTrayIcon* icon = iconOf(tray);
        // No icon or no menu gives an empty list, which differs from the shortest real menu of
        // "show", "-" and "quit".
        if (!icon || !icon->contextMenu())
            return lines;
        for (const QAction* action : icon->contextMenu()->actions()) {
            // Separators are sorted out first, since they are actions as well and would otherwise
            // come out as empty lines.
            if (action->isSeparator())
                lines << QStringLiteral("-");
            else if (action->menu())
                lines << QStringLiteral("menu:") + action->menu()->title();
            else
                lines << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        }
        return lines;
    }

private slots:
    // Covers the menu with its optional parts present. The status line brings its own separator
    // and is disabled, because it is there to be read, not clicked.
    void fullMenuReadsInOrder()
    {
        RecordingTray tray;
        QMenu quickOpen(QStringLiteral("快速打开"));
        QAction settings(QStringLiteral("settings"));
        tray.setStatusText(QStringLiteral("CPU 5%   内存 40%"));
        tray.setQuickOpenMenu(&quickOpen);
        tray.setSettingsAction(&settings);
        tray.showWithActions();
        QCOMPARE(menuLines(tray),
                 QStringList({"CPU 5%   内存 40% (disabled)", "-", "show", "menu:快速打开", "settings", "-", "quit"}));
    }

    void actionsSetAfterShowRebuildTheMenu()
    {
        RecordingTray tray;
        tray.showWithActions();
        // Without the optional parts neither a placeholder nor a doubled separator remains.
        QCOMPARE(menuLines(tray), QStringList({"show", "-", "quit"}));
        QAction settings(QStringLiteral("settings"));
        tray.setSettingsAction(&settings);
        QCOMPARE(menuLines(tray), QStringList({"show", "settings", "-", "quit"}));
    }

    void statusLineFollowsItsText()
    {
        RecordingTray tray;
        // An empty text means no status line, and its separator has to go with it. The steps below
        // go from none to a line, to a changed line, and back to none, all with the icon already
        // shown.
        tray.setStatusText(QString());
        tray.showWithActions();
        QCOMPARE(menuLines(tray), QStringList({"show", "-", "quit"}));

        tray.setStatusText(QStringLiteral("CPU 9%   内存 50%"));
        QCOMPARE(menuLines(tray), QStringList({"CPU 9%   内存 50% (disabled)", "-", "show", "-", "quit"}));
        tray.setStatusText(QStringLiteral("CPU 10%   内存 50%"));
        QCOMPARE(menuLines(tray).first(), QStringLiteral("CPU 10%   内存 50% (disabled)"));

        tray.setStatusText(QString());
        QCOMPARE(menuLines(tray), QStringList({"show", "-", "quit"}));
    }

    void showNeedsShowAndQuitActions()
    {
        MessageRecorder log;
        RecordingTray tray;
        // Called with neither action set: it warns once and creates nothing. The same object can
        // still be shown after the actions are supplied.
        tray.show();
        QCOMPARE(
            log.count(QtWarningMsg, QStringLiteral("[TrayService] show() 调用前必须先 setShowAction + setQuitAction")),
            1);
        QVERIFY(!iconOf(tray));
        QVERIFY(!tray.isShown());
        tray.showWithActions();
        QVERIFY(iconOf(tray));
        QVERIFY(iconOf(tray)->isVisible());
        QVERIFY(tray.isShown());
        QCOMPARE(iconOf(tray)->toolTip(), QStringLiteral("TamberLode"));
        tray.onAboutToQuit();
        QVERIFY(!tray.isShown());
    }

    void withoutDesktopTrayNothingIsCreated()
    {
        MessageRecorder log;
        RecordingTray tray;
        // Plays a desktop without a tray. Showing is then skipped with one warning, and both kinds
        // of balloon request are swallowed.
        tray.trayAvailable = false;
        tray.showWithActions();
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("[TrayService] 系统托盘不可用,跳过")), 1);
        QVERIFY(!iconOf(tray));
        QVERIFY(!tray.isShown());
        tray.showMessage(QStringLiteral("t"), QStringLiteral("x"), QSystemTrayIcon::Information, 1000);
        tray.notifyMinimizedToTray();
        QVERIFY(tray.balloons.isEmpty());

        tray.trayAvailable = true; // a later call tries again
        // Plain show() is enough here, because the failed attempt above already supplied the two
        // actions.
        tray.show();
        QVERIFY(iconOf(tray));
    }

    void balloonsWaitForTheIcon()
    {
        RecordingTray tray;
        // Asked for too early, this balloon is dropped and not queued: after the icon appears the
        // list holds "late" alone.
        tray.showMessage(QStringLiteral("early"), QStringLiteral("x"), QSystemTrayIcon::Information, 1000);
        QVERIFY(tray.balloons.isEmpty());
        tray.showWithActions();
        tray.showMessage(QStringLiteral("late"), QStringLiteral("y"), QSystemTrayIcon::Warning, 2000);
        QCOMPARE(tray.balloons.size(), 1);
        QCOMPARE(tray.balloons.first().title, QStringLiteral("late"));
        QCOMPARE(tray.balloons.first().icon, QSystemTrayIcon::Warning);
        QCOMPARE(tray.balloons.first().msecs, 2000);
    }

    // Four requests lead to one balloon. The first comes before the icon and must not use up the
    // single notice, the second shows it, the last two stay silent.
    void minimizedNoticeOncePerRun()
    {
        RecordingTray tray;
        tray.notifyMinimizedToTray(); // before the icon: not shown, and not used up
        tray.showWithActions();
        tray.notifyMinimizedToTray();
        tray.notifyMinimizedToTray();
        tray.notifyMinimizedToTray();
        QCOMPARE(tray.balloons.size(), 1);
        QCOMPARE(tray.balloons.first().title, QStringLiteral("TamberLode 已最小化到托盘"));
        QCOMPARE(
            tray.balloons.first().text,
            QStringLiteral("Ctrl+Alt+U 随时唤回,或右键托盘图标 → 显示主窗口。\n点击托盘菜单的「退出」可彻底退出。"));
        QCOMPARE(tray.balloons.first().icon, QSystemTrayIcon::Information);
        QCOMPARE(tray.balloons.first().msecs, 4000);
    }

    void onlyDoubleClickTriggersShow()
    {
        RecordingTray tray;
        tray.showWithActions();
        // Listens to the action itself, so the test covers the path from the icon's signal to the
        // action that brings the window back.
        QSignalSpy shown(&tray.showAction, &QAction::triggered);
        QSystemTrayIcon* icon = iconOf(tray);
        // A single click and a request for the context menu must not open the window; otherwise
        // reaching for the menu would also bring it up.
        emit icon->activated(QSystemTrayIcon::Trigger);
        emit icon->activated(QSystemTrayIcon::Context);
        QCOMPARE(shown.count(), 0);
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(shown.count(), 1);
    }

    void balloonClickIsForwarded()
    {
        RecordingTray tray;
        tray.showWithActions();
        QSignalSpy clicked(&tray, &TrayService::messageClicked);
        // The icon is internal to the service, so others can learn of a balloon click just through
        // the service's own signal.
        emit iconOf(tray)->messageClicked();
        QCOMPARE(clicked.count(), 1);
    }

    // The application's quit handler calls it: the icon must be gone while the application
    // still exists, not at process exit.
    void quittingRemovesTheIcon()
    {
        RecordingTray tray;
        tray.showWithActions();
        QVERIFY(iconOf(tray));
        tray.onAboutToQuit();
        // Checked right after the call, without running the event loop, so a deletion that is
        // merely scheduled would fail here.
        QVERIFY(!iconOf(tray));
        tray.showMessage(QStringLiteral("late"), QStringLiteral("x"), QSystemTrayIcon::Information, 1000);
        QVERIFY(tray.balloons.isEmpty());
    }
};

// Starts the run with the GUI variant of the main macro, since icons, menus and actions need more
// than a core application.
TAMBERLODE_GUI_TEST_MAIN(TestTrayService)
#include "tst_trayservice.moc"
