#include "core/ActionManager.h"
#include "core/SettingsService.h"
#include "services/ClipboardService.h"
#include "services/MonitorService.h"
#include "services/TrayService.h"
#include "services/UnlockerManager.h"
#include "support/GuiTestMain.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>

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

private slots:
    void initTestCase()
    {
        test::TestSandbox::markUpdateCheckedNow();
        // The sampler stays idle, so the status bar shows what arrives, not the default load.
        SettingsService::instance().setCpuThresholdPercent(0);
        SettingsService::instance().setMemThresholdPercent(0);
    }

    void builtHiddenAndFrameless()
    {
        MainWindow window;
        QCOMPARE(window.objectName(), QStringLiteral("app-root"));
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.isWindow());
        QVERIFY(!window.isVisible());
        QCOMPARE(window.findChildren<ActionManager*>().size(), 1);
        QCOMPARE(window.findChildren<UnlockerManager*>().size(), 1);
    }

    void windowActionsAndHotkeyFallback()
    {
        MainWindow window;
        QAction* toggle = registered(window, QStringLiteral("app.toggle-window"));
        QAction* quit = registered(window, QStringLiteral("app.quit"));
        QVERIFY(toggle && quit);
        QCOMPARE(toggle->text(), QStringLiteral("显示主窗口"));
        QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+U")));
        QVERIFY(window.actions().contains(toggle));
        QVERIFY(!window.actions().contains(quit)); // reached through the tray only
        // Linux has no global hot keys; the window says so and keeps its own shortcut.
        QCOMPARE(window.findChild<QStatusBar*>()->currentMessage(),
                 QStringLiteral("全局热键 Ctrl+Alt+U 注册失败 (可能被其他应用占用)"));
    }

    void toggleActionBringsTheWindowBack()
    {
        MainWindow window;
        registered(window, QStringLiteral("app.toggle-window"))->trigger();
        QVERIFY(window.isVisible());
    }

    void closingHidesUntilQuit()
    {
        MainWindow window;
        window.show();
        QVERIFY(!window.close());
        QVERIFY(!window.isVisible());
        window.show();
        registered(window, QStringLiteral("app.quit"))->trigger();
        QVERIFY(window.close());
    }

    void unknownPanelChangesNothing()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        const int before = stack->currentIndex();
        window.onPanelRequested(QStringLiteral("no-such-panel"));
        QCOMPARE(stack->currentIndex(), before);
    }

    void statusBarFollowsTheSampler()
    {
        MainWindow window;
        QCOMPARE(statusRight(window)->text(), QStringLiteral("采样启动中 · 正在建立系统基线"));
        SystemMetrics m;
        m.cpuPercent = 12.4;
        m.memoryPercent = 56.6;
        m.diskReadKBs = 1000;
        m.diskWriteKBs = 24;
        m.netRecvKBs = 1023.6;
        emit MonitorService::instance().sampled(m);
        QCOMPARE(statusRight(window)->text(),
                 QStringLiteral("CPU  12%   RAM  57%   IO   1.0 MB/s   NET  1024 KB/s /     0 KB/s"));
        QStringList trayTexts;
        for (const QAction* action : TrayService::instance().findChildren<QAction*>())
            trayTexts << action->text();
        QVERIFY(trayTexts.contains(QStringLiteral("CPU 12%   内存 57%")));
    }

    void watchesTheClipboard()
    {
        MainWindow window;
        QGuiApplication::clipboard()->setText(QStringLiteral("copied while the window runs"));
        QCOMPARE(ClipboardService::instance().items().first().text, QStringLiteral("copied while the window runs"));
    }

    void themeChangeRestylesTheWindow()
    {
        MainWindow window;
        QVERIFY(window.styleSheet().contains(QStringLiteral("#FFFFFF")));
        SettingsService::instance().setThemeMode(QStringLiteral("dark"));
        QVERIFY(window.styleSheet().contains(QStringLiteral("#1E1E1E")));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(QStringLiteral("#1E1E1E")));
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        QVERIFY(window.styleSheet().contains(QStringLiteral("#FFFFFF")));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
