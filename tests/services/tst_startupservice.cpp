/*
 * Checks how StartupService gathers startup items from numbered sources and how it keeps its last
 * error. Each listing replaces that error, so several tests first provoke a failure and then look
 * for it to be gone. Automatic services need a conversion: they are filtered by start type, and
 * the executable is cut out of the service's command line. Tests without a fake get the refusals
 * of the Linux platform.
 */
#include "services/StartupService.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

using namespace tamberlode;

namespace {

// The start type is stored as a number, as ServiceItem expects. The default path is for tests that
// don't care about the command line.
ServiceItem service(const QString& name, const QString& displayName, ServiceStartType type,
                    const QString& binaryPath = QStringLiteral("C:\\svc.exe"))
{
    ServiceItem item;
    item.name = name;
    item.displayName = displayName;
    item.startType = qint32(type);
    item.binaryPath = binaryPath;
    return item;
}

StartupItem runKeyItem(const QString& name)
{
    StartupItem item;
    item.name = name;
    return item;
}

} // namespace

class TestStartupService : public QObject {
    Q_OBJECT

private slots:
    void linuxSourcesFailWithTheirText_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("error");
        // The numbers are the source values given to listItems; each source reports its own text,
        // so a mixed-up dispatch would show.
        QTest::newRow("run keys") << 0 << "当前平台不支持启动项管理";
        QTest::newRow("auto services") << 1 << "当前平台不支持服务管理";
        QTest::newRow("scheduled tasks") << 2 << "当前平台不支持计划任务枚举";
        QTest::newRow("shell extensions") << 3 << "当前平台不支持 Shell 扩展枚举";
    }

    void linuxSourcesFailWithTheirText()
    {
        QFETCH(int, source);
        QFETCH(QString, error);
        StartupService startup;
        QVERIFY(startup.listItems(source).isEmpty());
        QCOMPARE(startup.lastError(), error);
    }

    void unknownSourceClearsTheLastError()
    {
        StartupService startup;
        // Leaves an error behind first; without it the empty error after source 7 would prove
        // nothing.
        startup.listItems(StartupSourceRunKey);
        QVERIFY(!startup.lastError().isEmpty());
        QVERIFY(startup.listItems(7).isEmpty());
        QCOMPARE(startup.lastError(), QString());
    }

    void successAfterFailureClearsTheLastError()
    {
        test::FakePlatform fake;
        StartupService startup;
        QVERIFY(startup.listRunKeyItems().isEmpty());
        QCOMPARE(startup.lastError(), QStringLiteral("当前平台不支持启动项管理"));
        fake.runKeyItems = QList<StartupItem>{runKeyItem("OneDrive")};
        QCOMPARE(startup.listRunKeyItems().size(), 1);
        QCOMPARE(startup.lastError(), QString());
    }

    void autoStartServiceExecutable_data()
    {
        QTest::addColumn<QString>("binaryPath");
        QTest::addColumn<QString>("exePath");
        // With a closed pair of quotes, what lies between them is the path, blanks included, and
        // the arguments after it are dropped.
        QTest::newRow("quoted with blanks and arguments") << "\"C:\\Program Files\\Vendor\\svc.exe\" -k netsvcs"
                                                          << "C:\\Program Files\\Vendor\\svc.exe";
        QTest::newRow("unquoted with arguments") << "C:\\Windows\\system32\\svchost.exe -k LocalService -p"
                                                 << "C:\\Windows\\system32\\svchost.exe";
        // Without a closing quote the end of the path can't be told, so just the opening quote
        // goes and -k stays in the result.
        QTest::newRow("quote never closed") << "\"C:\\Program Files\\svc.exe -k"
                                            << "C:\\Program Files\\svc.exe -k";
        // An empty pair does not give an empty path: only the first quote is removed and the
        // second one stays in front of C:.
        QTest::newRow("empty quotes") << "\"\"C:\\svc.exe"
                                      << "\"C:\\svc.exe";
        QTest::newRow("plain path") << "C:\\svc.exe"
                                    << "C:\\svc.exe";
        QTest::newRow("surrounding blanks quoted") << "  \"C:\\A B\\s.exe\" /x  "
                                                   << "C:\\A B\\s.exe";
        // Tabs and line ends count as surrounding blanks too, and they go before the arguments are
        // split off.
        QTest::newRow("surrounding blanks unquoted") << "\t C:\\s.exe /x \n"
                                                     << "C:\\s.exe";
        QTest::newRow("surrounding blanks plain") << "  C:\\s.exe  "
                                                  << "C:\\s.exe";
    }

    void autoStartServiceExecutable()
    {
        QFETCH(QString, binaryPath);
        QFETCH(QString, exePath);
        test::FakePlatform fake;
        fake.services = QList<ServiceItem>{service("svc", "Service", ServiceStartType::Automatic, binaryPath)};
        StartupService startup;
        const QList<StartupItem> items = startup.listItems(StartupSourceAutoService);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].exePath, exePath);
        // The command keeps the raw text, outer blanks and arguments included; only exePath is
        // cleaned up.
        QCOMPARE(items[0].command, binaryPath);
    }

    void onlyAutomaticServicesBecomeItems()
    {
        test::FakePlatform fake;
        // Five services go in and two come out, in their original order: Automatic and
        // AutomaticDelayed. Boot is dropped although such a driver also starts by itself.
        fake.services = QList<ServiceItem>{
            service("a", "Alpha", ServiceStartType::Automatic),
            service("m", "Manual one", ServiceStartType::Manual),
            service("d", "Disabled one", ServiceStartType::Disabled),
            service("delayed", "", ServiceStartType::AutomaticDelayed),
            service("b", "Boot driver", ServiceStartType::Boot),
        };
        StartupService startup;
        const QList<StartupItem> items = startup.listItems(StartupSourceAutoService);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].name, QStringLiteral("Alpha"));
        QCOMPARE(items[1].name, QStringLiteral("delayed")); // no display name: the service name
        // The scope, source and enabled state are the same for every item made from a service,
        // whatever its start type.
        for (const StartupItem& item : items) {
            QCOMPARE(item.source, qint32(StartupSourceAutoService));
            QCOMPARE(item.scope, qint32(StartupScopeUser));
            QVERIFY(item.enabled);
        }
        QCOMPARE(startup.lastError(), QString());
    }

    void noAutomaticServiceIsEmptyWithoutError()
    {
        test::FakePlatform fake;
        fake.services = QList<ServiceItem>{service("m", "Manual", ServiceStartType::Manual)};
        StartupService startup;
        startup.listItems(StartupSourceRunKey); // leaves a failure behind
        // Finding nothing to list is a success, so the failure left by the run keys must not shine
        // through.
        QVERIFY(startup.listItems(StartupSourceAutoService).isEmpty());
        QCOMPARE(startup.lastError(), QString());
    }

    void setEnabledChecksTheName()
    {
        test::FakePlatform fake;
        StartupService startup;
        const ToolResult empty = startup.setEnabled(1, QString(), false);
        QVERIFY(!empty.ok);
        QCOMPARE(empty.message, QStringLiteral("启动项名称不能为空"));
        // The empty name is refused before the platform is asked.
        QVERIFY(fake.calls().isEmpty());

        // Blanks are a name: they reach the platform, which refuses on Linux.
        const ToolResult blank = startup.setEnabled(0, QStringLiteral(" "), true);
        QVERIFY(!blank.ok);
        QCOMPARE(blank.message, QStringLiteral("当前平台不支持启动项启用/禁用"));
        // The log entry holds the first argument, the name and the new state; the single blank
        // between the colons is the name, passed on untrimmed.
        QCOMPARE(fake.calls(), QStringList{"setStartupEnabled:0: :1"});

        fake.changeResult = ToolResult::success("done");
        QVERIFY(startup.setEnabled(1, "OneDrive", false).ok);
        QCOMPARE(fake.calls().last(), QStringLiteral("setStartupEnabled:1:OneDrive:0"));
    }
};

TAMBERLODE_TEST_MAIN(TestStartupService)
#include "tst_startupservice.moc"
