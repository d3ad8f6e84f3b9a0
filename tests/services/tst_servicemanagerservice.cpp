/*
 * Checks what ServiceManagerService decides itself and what it leaves to the platform. Bad names
 * and start types must be refused with an empty call log, while valid requests must show up in the
 * log and bring back the platform's own answer. Unless a test gives the fake a result, it refuses
 * with the "not supported" text, which here serves as proof that a request passed the service's
 * checks.
 */
#include "services/ServiceManagerService.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

using namespace tamberlode;

class TestServiceManagerService : public QObject {
    Q_OBJECT

private slots:
    void setStartTypeChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        // Both arguments are wrong in this row and the next, and the name's message must win,
        // which fixes the order of the checks. Types 0 and 1 then get a message of their own,
        // apart from other invalid numbers.
        QTest::newRow("empty name before bad type") << "" << 6 << "服务名称不能为空";
        QTest::newRow("empty name before boot") << "" << 0 << "服务名称不能为空";
        QTest::newRow("boot") << "disk" << 0 << "引导/系统驱动的启动类型不允许从此处修改";
        QTest::newRow("system") << "disk" << 1 << "引导/系统驱动的启动类型不允许从此处修改";
        QTest::newRow("unknown") << "Spooler" << 6 << "无效的启动类型";
        QTest::newRow("beyond the enumeration") << "Spooler" << 9 << "无效的启动类型";
        QTest::newRow("negative") << "Spooler" << -1 << "无效的启动类型";
    }

    void setStartTypeChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, message);
        test::FakePlatform fake;
        ServiceManagerService manager;
        // The cast carries plain numbers such as 9 or -1 past the enum type, so the service has to
        // check the range at run time.
        const ToolResult result = manager.setStartType(name, ServiceStartType(type));
        QVERIFY(!result.ok);
        QCOMPARE(result.message, message);
        QVERIFY(fake.calls().isEmpty());
    }

    void settableTypesReachThePlatform()
    {
        test::FakePlatform fake;
        ServiceManagerService manager;
        for (ServiceStartType type : {ServiceStartType::Automatic, ServiceStartType::AutomaticDelayed,
                                      ServiceStartType::Manual, ServiceStartType::Disabled}) {
            const ToolResult result = manager.setStartType("Spooler", type);
            QCOMPARE(result.message, QStringLiteral("当前平台不支持服务管理"));
        }
        // The log holds the numeric types, 2 for Automatic up to 5 for Disabled. Delayed start is
        // passed on as its own value 3, not folded into 2.
        QCOMPARE(fake.calls(),
                 (QStringList{"setServiceStartType:Spooler:2", "setServiceStartType:Spooler:3",
                              "setServiceStartType:Spooler:4", "setServiceStartType:Spooler:5"}));
    }

    void controlChecksTheName()
    {
        test::FakePlatform fake;
        ServiceManagerService manager;
        // The empty braces become an empty QString, the name that all three operations must
        // refuse.
        for (const ToolResult& result :
             {manager.startService({}), manager.stopService({}), manager.setServiceFlag({}, true)}) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, QStringLiteral("服务名称不能为空"));
        }
        QVERIFY(fake.calls().isEmpty());

        // Elements of a braced list are evaluated from left to right, so start, stop and flag
        // reach the log in a fixed order.
        for (const ToolResult& result : {manager.startService("Spooler"), manager.stopService("Spooler"),
                                         manager.setServiceFlag("Spooler", false)}) {
            QVERIFY(!result.ok);
            QCOMPARE(result.message, QStringLiteral("当前平台不支持服务管理"));
        }
        fake.changeResult = ToolResult::success("已启动");
        QCOMPARE(manager.startService("Spooler").message, QStringLiteral("已启动"));
        // Four entries: the three refused calls were logged as well, followed by the start that
        // succeeded.
        QCOMPARE(fake.calls(),
                 (QStringList{"startService:Spooler", "stopService:Spooler", "setServiceFlag:Spooler:0",
                              "startService:Spooler"}));
    }

    void dependenciesAskThePlatformOnlyWithAName()
    {
        test::FakePlatform fake;
        fake.dependents.insert("RpcSs", {"Spooler", "Dnscache"});
        fake.dependencies.insert("Spooler", {"RpcSs", "HTTP"});
        // A trap: if an empty name were passed on, the lookup would find "never" and the list
        // would not be empty.
        fake.dependents.insert("", {"never"});
        ServiceManagerService manager;
        QVERIFY(manager.dependents({}).isEmpty());
        QVERIFY(manager.dependencies({}).isEmpty());
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(manager.dependents("RpcSs"), (QStringList{"Spooler", "Dnscache"}));
        QCOMPARE(manager.dependencies("Spooler"), (QStringList{"RpcSs", "HTTP"}));
    }

    void listKeepsTheLastError()
    {
        test::FakePlatform fake;
        ServiceManagerService manager;
        QVERIFY(manager.listServices().isEmpty());
        QCOMPARE(manager.lastError(), QStringLiteral("当前平台不支持服务管理"));
        ServiceItem spooler;
        spooler.name = "Spooler";
        // Until this is set the fake lists no services and reports failure; the next successful
        // listing must also wipe the old error.
        fake.services = QList<ServiceItem>{spooler};
        QCOMPARE(manager.listServices().size(), 1);
        QCOMPARE(manager.lastError(), QString());
    }
};

TAMBERLODE_TEST_MAIN(TestServiceManagerService)
#include "tst_servicemanagerservice.moc"
