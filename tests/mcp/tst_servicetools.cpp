// The Windows service tools against the platform test double.

#include "ToolCall.h"
#include "support/ConsentResponder.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

using namespace tamberlode;
using test::callTool;

namespace {

// Derives the texts from the name, so the expected values in the tests can be worked out by hand:
// "BITS" gives the display name "BITS Display" and the path "C:/Windows/BITS.exe".
ServiceItem service(const QString& name, ServiceState state, ServiceStartType startType)
{
    ServiceItem item;
    item.name = name;
    item.displayName = name + " Display";
    item.description = "about " + name;
    item.binaryPath = "C:/Windows/" + name + ".exe";
    item.state = qint32(state);
    item.startType = qint32(startType);
    // A paused or start-pending service gets 0 just like a stopped one.
    item.pid = state == ServiceState::Running ? 900 : 0;
    return item;
}

// The order matters to listCountsOnlyRunning, which picks entries by index: 0 is Spooler, 2 is
// BITS and 4 is Odd. The other tests find services by name.
QList<ServiceItem> fixture()
{
    ServiceItem odd = service("Odd", ServiceState::Stopped, ServiceStartType::Manual);
    // Overwrites the Stopped state set by service() with a raw number; the listing is expected to
    // answer it with an empty state text.
    odd.state = 8;
    return {service("Spooler", ServiceState::Running, ServiceStartType::Automatic),
            service("WSearch", ServiceState::Stopped, ServiceStartType::AutomaticDelayed),
            service("BITS", ServiceState::StartPending, ServiceStartType::Manual),
            service("Paused", ServiceState::Paused, ServiceStartType::Disabled), odd};
}

} // namespace

// Except for linuxAnswers, the tests create a FakePlatform before calling the tool. callTool is
// not handed the fake, so the object must exist before the call and stay in scope until its
// recorded calls have been read.
class TestServiceTools : public QObject {
    Q_OBJECT

private slots:
    void linuxAnswers()
    {
        // No fake is set up here, so the platform's own answers come through. Listing reports that
        // services are unsupported, while starting one already ends at the name lookup and reports
        // an unknown service.
        QCOMPARE(callTool("list_services").failure, "当前平台不支持服务管理");
        QCOMPARE(callTool("start_service", {{"name", "Spooler"}}).failure, "找不到服务: Spooler");
    }

    void listCountsOnlyRunning()
    {
        test::FakePlatform fake;
        fake.services = fixture();
        const QJsonObject result = callTool("list_services").result;
        QCOMPARE(result["total"].toInt(), 5);
        // BITS is start-pending and Paused is paused; neither counts as running, which leaves
        // Spooler.
        QCOMPARE(result["running"].toInt(), 1);
        const QJsonArray entries = result["entries"].toArray();
        // Compares the whole object, so an added, renamed or dropped key fails here as well as a
        // wrong value. State and start type are expected as display texts, not as numbers.
        QCOMPARE(entries.at(0).toObject(),
                 (QJsonObject{{"name", "Spooler"},
                              {"display_name", "Spooler Display"},
                              {"description", "about Spooler"},
                              {"binary_path", "C:/Windows/Spooler.exe"},
                              {"state", "运行中"},
                              {"start_type", "自动"},
                              {"pid", 900}}));
        QCOMPARE(entries.at(2)["state"].toString(), "启动中…");
        QCOMPARE(entries.at(4)["state"].toString(), "");
    }

    // Rows that must end before the user is asked. A row fills either result or failure and leaves
    // the other empty, so the test can compare both without telling the two kinds apart.
    void answersWithoutConsent_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QString>("failure");
        // The placeholder takes the value after trimming but otherwise as the caller wrote it: "
        // Sometimes " is reported as "Sometimes".
        const QString badType = R"(参数 start_type 非法 ("%1"),必须是 auto/auto_delayed/manual/disabled)";
        // Both arguments are wrong here, and the name is the one reported, which fixes the order
        // of the checks.
        QTest::newRow("blank name") << "set_service_start_type" << QJsonObject{{"name", " "}, {"start_type", "x"}}
                                    << QJsonObject() << "参数 name 不能为空";
        // "Nope" is not in the fixture either, yet the start type is reported: it is checked
        // before the service is looked up.
        QTest::newRow("bad type before lookup")
            << "set_service_start_type" << QJsonObject{{"name", "Nope"}, {"start_type", " Sometimes "}} << QJsonObject()
            << badType.arg("Sometimes");
        // Windows knows a boot start type, but the tool accepts just the four listed in its
        // message.
        QTest::newRow("boot refused") << "set_service_start_type"
                                      << QJsonObject{{"name", "Spooler"}, {"start_type", "boot"}} << QJsonObject()
                                      << badType.arg("boot");
        QTest::newRow("unknown service") << "stop_service" << QJsonObject{{"name", "Nope"}} << QJsonObject()
                                         << "找不到服务: Nope";
        // The lookup ignores case, so "spooler" finds "Spooler". The answer repeats the caller's
        // spelling, not the stored one.
        QTest::newRow("already running") << "start_service" << QJsonObject{{"name", "spooler"}}
                                         << QJsonObject{{"changed", false},
                                                        {"name", "spooler"},
                                                        {"note", "服务已在运行"}}
                                         << "";
        // Surrounding blanks are cut before the lookup and are gone from the answer; the capitals
        // stay.
        QTest::newRow("already stopped") << "stop_service" << QJsonObject{{"name", " WSEARCH "}}
                                         << QJsonObject{{"changed", false}, {"name", "WSEARCH"}, {"note", "服务已停止"}}
                                         << "";
        // Capitals and the hyphen are tolerated: " Auto-Delayed " is matched to the delayed start
        // type WSearch already has. The answer returns the trimmed text rather than auto_delayed.
        QTest::newRow("same start type") << "set_service_start_type"
                                         << QJsonObject{{"name", "WSearch"}, {"start_type", " Auto-Delayed "}}
                                         << QJsonObject{{"changed", false},
                                                        {"name", "WSearch"},
                                                        {"start_type", "Auto-Delayed"},
                                                        {"note", "启动类型已是目标值"}}
                                         << "";
    }

    void answersWithoutConsent()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, arguments);
        QFETCH(QJsonObject, result);
        QFETCH(QString, failure);
        test::FakePlatform fake;
        fake.services = fixture();
        // This responder would grant a request, so an empty request list below means that the tool
        // did not ask, not that it was turned down.
        test::ConsentResponder consent(true);
        const test::ToolOutcome outcome = callTool(tool, arguments);
        QCOMPARE(outcome.failure, failure);
        QCOMPARE(outcome.result, result);
        QVERIFY(consent.requests().isEmpty());
        QVERIFY(fake.calls().isEmpty());
    }

    // The request column holds the complete consent request the user would see; the call column
    // holds the one platform operation expected after it, in the form the fake records.
    void changesAfterConsent_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("call");
        // BITS is still starting, so it does not count as stopped and the tool goes on to ask. The
        // summary joins the stored display name with the caller's "bits", while the path comes
        // from the stored record.
        QTest::newRow("stop a pending service")
            << "stop_service" << QJsonObject{{"name", "bits"}, {"reason", "卡住了"}}
            << QJsonObject{{"action", "stop_service"},
                           {"title", "停止服务"},
                           {"summary", "AI 请求停止服务「BITS Display」(bits)"},
                           {"detail", "二进制路径: C:/Windows/BITS.exe\n当前状态: 启动中…\n依赖此服务的功能可能失效。"},
                           {"reason", "卡住了"}}
            << "stopService:bits";
        // A paused service is not taken for a running one, and a disabled start type does not stop
        // the request; it is shown in the detail instead. Without a reason argument the request
        // still carries an empty reason.
        QTest::newRow("start a paused service")
            << "start_service" << QJsonObject{{"name", "Paused"}}
            << QJsonObject{{"action", "start_service"},
                           {"title", "启动服务"},
                           {"summary", "AI 请求启动服务「Paused Display」(Paused)"},
                           {"detail", "二进制路径: C:/Windows/Paused.exe\n当前状态: 已暂停\n启动类型: 已禁用"},
                           {"reason", ""}}
            << "startService:Paused";
        // "DEMAND" is accepted as another word for manual, whatever its case. The summary names
        // the old and the new start type, and the caller's spelling of the name moves to the
        // detail.
        QTest::newRow("set start type")
            << "set_service_start_type" << QJsonObject{{"name", "spooler"}, {"start_type", "DEMAND"}}
            << QJsonObject{{"action", "set_service_start_type"},
                           {"title", "设服务启动类型"},
                           {"summary", "AI 请求把服务「Spooler Display」启动类型从「自动」改为「手动」"},
                           {"detail", "服务名: spooler\n二进制路径: C:/Windows/Spooler.exe\n(下次启动生效)"},
                           {"reason", ""}}
            << "setServiceStartType:spooler:4";
    }

    void changesAfterConsent()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, arguments);
        QFETCH(QJsonObject, request);
        QFETCH(QString, call);
        test::FakePlatform fake;
        fake.services = fixture();
        // Needed for the success path: with the fake's default result the operation fails, as the
        // "operation fails" row further down relies on.
        fake.changeResult = ToolResult::success("完成");
        test::ConsentResponder consent(true);
        const test::ToolOutcome outcome = callTool(tool, arguments);
        QVERIFY2(!outcome.failed, qPrintable(outcome.failure));
        QCOMPARE(outcome.result["changed"].toBool(), true);
        // The name comes back as the caller wrote it, for example "bits" and not "BITS".
        QCOMPARE(outcome.result["name"].toString(), arguments["name"].toString());
        QCOMPARE(outcome.result["message"].toString(), "完成");
        // Comparing whole lists also proves the counts: one question to the user and one operation
        // on the platform.
        QCOMPARE(consent.requests(), QList<QJsonObject>{request});
        QCOMPARE(fake.calls(), QStringList{call});
    }

    void refusalsAndFailedOperations_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("calls");
        // The responder refuses with an empty message, so the tool has to supply its own text, and
        // the platform must stay untouched.
        QTest::newRow("refused without message") << false << ""
                                                 << "用户未授权此操作" << 0;
        // Consent is given but changeResult keeps its default, so the platform is called once and
        // its failure text reaches the caller.
        QTest::newRow("operation fails") << true << ""
                                         << "当前平台不支持服务管理" << 1;
    }

    void refusalsAndFailedOperations()
    {
        QFETCH(bool, granted);
        QFETCH(QString, message);
        QFETCH(QString, failure);
        QFETCH(int, calls);
        test::FakePlatform fake;
        fake.services = fixture();
        test::ConsentResponder consent(granted, message);
        // Spooler is running, so stopping it is a real change; a stopped service would be answered
        // before consent and neither row would test anything.
        QCOMPARE(callTool("stop_service", {{"name", "Spooler"}}).failure, failure);
        QCOMPARE(fake.calls().size(), calls);
    }
};

TAMBERLODE_TEST_MAIN(TestServiceTools)
#include "tst_servicetools.moc"
