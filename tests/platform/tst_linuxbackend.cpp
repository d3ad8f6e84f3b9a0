#include "guiservices/GlobalHotkey.h"
#include "platform/Platform.h"
#include "platform/SystemThemeWatcher.h"
#include "support/FakePlatform.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QtConcurrent>

using namespace tamberlode;

namespace {

using Enumeration = std::function<int(QString*)>; // returns the list's size

struct EnumerationCase {
    Enumeration call;
    QString error;
    QString onceLine; // empty: the enumeration does not log
};

QHash<QString, EnumerationCase> enumerations()
{
    auto& b = platform::backend();
    return {
        {"processes",
         {[&b](QString* e) {
              ProcessCpuBaseline baseline;
              return int(b.listProcesses(baseline, e).size());
          },
          "当前平台不支持进程枚举", "[ProcessService] 当前平台不支持进程枚举, 返回空列表"}},
        {"run keys",
         {[&b](QString* e) { return int(b.listRunKeyItems(e).size()); }, "当前平台不支持启动项管理",
          "[StartupService] 当前平台不支持启动项枚举"}},
        {"tasks", {[&b](QString* e) { return int(b.listScheduledTasks(e).size()); }, "当前平台不支持计划任务枚举", ""}},
        {"shell extensions",
         {[&b](QString* e) { return int(b.listShellExtensions(e).size()); }, "当前平台不支持 Shell 扩展枚举", ""}},
        {"connections",
         {[&b](QString* e) { return int(b.listConnections(e).size()); }, "当前平台不支持网络监视",
          "[NetMonitorService] 当前平台不支持 TCP 枚举"}},
        {"software",
         {[&b](QString* e) { return int(b.listUninstallEntries(e).size()); }, "当前平台不支持已安装软件枚举",
          "[UninstallService] 当前平台不支持已安装软件枚举"}},
        {"services",
         {[&b](QString* e) { return int(b.listServices(e).size()); }, "当前平台不支持服务管理",
          "[ServiceManagerService] 当前平台不支持服务枚举"}},
    };
}

} // namespace

class TestLinuxBackend : public QObject {
    Q_OBJECT

private slots:
    void enumerationsFailWithTheirText_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : enumerations().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void enumerationsFailWithTheirText()
    {
        QFETCH(QString, name);
        const EnumerationCase c = enumerations().value(name);
        test::MessageRecorder recorder;
        QCOMPARE(c.call(nullptr), 0); // a null error pointer is allowed
        QString error = "stale";
        QCOMPARE(c.call(&error), 0);
        QCOMPARE(error, c.error);
        c.call(&error);
        if (!c.onceLine.isEmpty())
            QCOMPARE(recorder.count(QtInfoMsg, c.onceLine), 1);
        else
            QCOMPARE(recorder.messages().size(), 0);
    }

    void signatureVerifierLogsOnceAcrossThreads()
    {
        test::MessageRecorder recorder;
        const QList<int> statuses = QtConcurrent::blockingMapped(
            QList<int>(64, 0), [](int) { return platform::backend().verifySignature("/bin/sh"); });
        QCOMPARE(statuses, QList<int>(64, SignatureStatus::Unknown));
        QCOMPARE(recorder.count(QtInfoMsg, "[SignatureService] 当前平台不支持 Authenticode 签名验证"), 1);
        QCOMPARE(platform::backend().signatureSigner("/bin/sh"), QString());
    }

    void changingOperationsAreRefused()
    {
        auto& b = platform::backend();
        const QList<QPair<ToolResult, QString>> results{
            {platform::setAutoStart(true), "当前平台暂不支持开机自启"},
            {platform::moveToRecycleBin({"/tmp/x"}), "当前平台不支持回收站删除"},
            {b.setStartupEnabled(1, "x", true), "当前平台不支持启动项启用/禁用"},
            {b.launchUninstaller({}), "当前平台不支持执行卸载"},
            {b.startService("x"), "当前平台不支持服务管理"},
            {b.stopService("x"), "当前平台不支持服务管理"},
            {b.setServiceStartType("x", ServiceStartType::Manual), "当前平台不支持服务管理"},
            {b.setServiceFlag("x", true), "当前平台不支持服务管理"},
        };
        for (const auto& [result, message] : results) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, message);
        }
        const RestorePointResult restore = platform::createRestorePoint("x");
        QCOMPARE(restore.code, 2);
        QCOMPARE(restore.message, QStringLiteral("系统还原点仅在 Windows 平台可用"));
    }

    void queriesHaveTheirFixedAnswers()
    {
        QVERIFY(!platform::isSystemDarkMode());
        QVERIFY(!platform::isAutoStartEnabled());
        QVERIFY(!platform::setKeepAwake(true));
        QCOMPARE(platform::toggleForegroundTopmost(), -1);
        QVERIFY(!platform::isClassicContextMenuEnabled());
        QVERIFY(!platform::setClassicContextMenu(true));
        QVERIFY(!platform::emptyRecycleBin());
        QVERIFY(!platform::unblockFile("/tmp/x"));
        QCOMPARE(platform::processCommandLine(1), QString());
        QVERIFY(!platform::launchUnelevated("/bin/true"));
        QVERIFY(!platform::verifyPeerImage(3, "/bin/true"));
        QCOMPARE(platform::peerProcessId(3), 0u);
        QVERIFY(platform::isForegroundWindow(1));
        QVERIFY(!platform::isDragInProgress());
        QVERIFY(platform::isWindowUnderCursorOwnedBy(1));
        QVERIFY(platform::listEnvironmentVariables(EnvScope::User).isEmpty());
        QVERIFY(!platform::writeEnvironmentVariable(EnvScope::User, "A", "b", false));
        QVERIFY(!platform::deleteEnvironmentVariable(EnvScope::System, "A"));
        QVERIFY(!platform::supportsDefender());
        QVERIFY(platform::backend().serviceDependents("x").isEmpty());
        bool hookRan = false;
        platform::installNumLockHook([&] { hookRan = true; });
        platform::setNumLock(true);
        QVERIFY(!hookRan);
    }

    void metricsAreZeroed()
    {
        SystemMetrics sample;
        sample.cpuPercent = 50;
        sample.commitLimitBytes = 9;
        for (int i = 0; i < 2; ++i) {
            platform::sampleSystemMetrics(sample);
            QCOMPARE(sample.cpuPercent, 0.0);
            QCOMPARE(sample.commitLimitBytes, 0ull);
        }
        sample.memoryTotalBytes = 3;
        platform::sampleCommitCharge(sample);
        QCOMPARE(sample.memoryTotalBytes, 0ull);
    }

    void hotkeyLogsEveryCallAndThemeWatcherStaysQuiet()
    {
        test::MessageRecorder recorder;
        platform::GlobalHotkey first(nullptr);
        platform::GlobalHotkey second(nullptr);
        QVERIFY(!first.registerHotkey(QKeySequence("Ctrl+Alt+K")));
        QVERIFY(!second.registerHotkey(QKeySequence("Ctrl+Shift+Space")));
        QCOMPARE(recorder.count(QtInfoMsg, "GlobalHotkey: 当前平台不支持全局热键,忽略"), 2);
        QCOMPARE(recorder.count(QtInfoMsg, "\"Ctrl+Alt+K\""), 1);

        platform::SystemThemeWatcher watcher(nullptr);
        QSignalSpy spy(&watcher, &platform::SystemThemeWatcher::systemThemeChanged);
        watcher.start();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void fakeReplacesTheWholeBackEnd()
    {
        ProcessCpuBaseline baseline;
        {
            test::FakePlatform fake;
            ProcessSnapshot p;
            p.pid = 7;
            fake.processes = QList<ProcessSnapshot>{p};
            QString error;
            QCOMPARE(platform::backend().listProcesses(baseline, &error).size(), 1);
            QVERIFY(error.isEmpty());
            // Unset fixtures keep the Linux answers.
            QVERIFY(platform::backend().listServices(&error).isEmpty());
            QCOMPARE(error, QStringLiteral("当前平台不支持服务管理"));
        }
        QString error;
        QVERIFY(platform::backend().listProcesses(baseline, &error).isEmpty());
        QCOMPARE(error, QStringLiteral("当前平台不支持进程枚举"));
    }
};

TAMBERLODE_TEST_MAIN(TestLinuxBackend)
#include "tst_linuxbackend.moc"
