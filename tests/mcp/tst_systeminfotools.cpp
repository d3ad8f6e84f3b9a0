// Startup, network, software and metrics tools against the platform test double.

#include "ToolCall.h"
#include "support/ConsentResponder.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

#include <QElapsedTimer>

using namespace tamberlode;
using test::callTool;

namespace {

// The command holds the quoted path and an argument, the exePath the bare path, so a test can tell
// which of the two a tool has used.
StartupItem runKeyItem(qint32 scope, const QString& name, bool enabled)
{
    StartupItem item;
    item.scope = scope;
    item.source = StartupSourceRunKey;
    item.name = name;
    item.command = "\"C:/Apps/" + name + ".exe\" /background";
    item.exePath = "C:/Apps/" + name + ".exe";
    item.enabled = enabled;
    return item;
}

// Varies just the size and the source, the two values softwareSizeTexts looks at.
UninstallEntry software(qint64 sizeKb, qint32 source = UninstallMachine64)
{
    UninstallEntry entry;
    entry.displayName = "App";
    entry.sizeKb = sizeKb;
    entry.source = source;
    return entry;
}

} // namespace

// Tests that create a FakePlatform fill its lists first and then call the tool, which finds the
// fake without being handed it. The tests named after Linux leave it out and get the platform's
// own answers.
class TestSystemInfoTools : public QObject {
    Q_OBJECT

private slots:
    // Each tool has its own text for an unsupported platform, so the rows would notice if two of
    // them were mixed up.
    void linuxListsFail_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("failure");
        QTest::newRow("startup") << "list_startup_items"
                                 << "当前平台不支持启动项管理";
        QTest::newRow("network") << "list_network_connections"
                                 << "当前平台不支持网络监视";
        QTest::newRow("software") << "list_uninstall_entries"
                                  << "当前平台不支持已安装软件枚举";
    }

    void linuxListsFail()
    {
        QFETCH(QString, tool);
        QFETCH(QString, failure);
        QCOMPARE(callTool(tool).failure, failure);
    }

    void metricsComeFromTheSecondSample()
    {
        test::FakePlatform fake;
        SystemMetrics metrics;
        metrics.cpuPercent = 12.5;
        // Shifting by 30 gives whole GB, so 3 and 8 are shown as "3.0 / 8.0 GB". The commit charge
        // is 5 times half a GB, shown as 2.5.
        metrics.memoryUsedBytes = 3ull << 30;
        metrics.memoryTotalBytes = 8ull << 30;
        metrics.commitChargeBytes = 5ull << 29;
        // A limit of zero must still give a plain "0.0" in the display text.
        metrics.commitLimitBytes = 0;
        metrics.netRecvKBs = 20;
        fake.metrics = metrics;
        QElapsedTimer timer;
        timer.start();
        const QJsonObject result = callTool("get_system_metrics").result;
        // The call has to take time, as a load can only be measured between two samples; an answer
        // given straight away would fail here.
        QVERIFY(timer.elapsed() >= 240);
        QCOMPARE(result["cpu_percent"].toDouble(), 12.5);
        // 3 GB is 3221225472 bytes, more than a 32-bit int can hold, so the value is read as a
        // 64-bit integer.
        QCOMPARE(result["memory_used_bytes"].toInteger(), qint64(3) << 30);
        QCOMPARE(result["memory_display"].toString(), "3.0 / 8.0 GB");
        QCOMPARE(result["commit_display"].toString(), "2.5 / 0.0 GB");
        QCOMPARE(result["net_recv_kbs"].toDouble(), 20.0);
        // Fixes the number of keys, so a metric added to or removed from the answer has to be
        // reflected here.
        QCOMPARE(result.size(), 15);
    }

    // Unlike the lists, metrics do not fail without platform support: they come back as zeros, and
    // the display texts must cope with a total of zero.
    void linuxMetricsAreZero()
    {
        const QJsonObject result = callTool("get_system_metrics").result;
        QCOMPARE(result["memory_display"].toString(), "0.0 / 0.0 GB");
        QCOMPARE(result["commit_display"].toString(), "0.0 / 0.0 GB");
        QCOMPARE(result["disk_percent"].toDouble(), 0.0);
    }

    void startupItemTexts()
    {
        test::FakePlatform fake;
        // Has the user scope but comes from the task scheduler. The label expected for it below is
        // the one for scheduled tasks, so the source must win over the scope.
        StartupItem other = runKeyItem(StartupScopeUser, "Tasks", true);
        other.source = StartupSourceScheduledTask;
        fake.runKeyItems = QList<StartupItem>{runKeyItem(StartupScopeUser, "OneDrive", false),
                                              runKeyItem(StartupScopeSystem, "Audio", true), other};
        const QJsonObject result = callTool("list_startup_items").result;
        QCOMPARE(result["total"].toInt(), 3);
        const QJsonArray items = result["startup_items"].toArray();
        // The scope turns up in three forms: the short source that set_startup_item_enabled takes,
        // a label for people and the registry path.
        QCOMPARE(items.at(0).toObject(),
                 (QJsonObject{{"name", "OneDrive"},
                              {"command", "\"C:/Apps/OneDrive.exe\" /background"},
                              {"exe_path", "C:/Apps/OneDrive.exe"},
                              {"source", "hkcu"},
                              {"source_label", "用户"},
                              {"source_path", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
                              {"enabled", false}}));
        QCOMPARE(items.at(1)["source_label"].toString(), "系统");
        QCOMPARE(items.at(1)["source_path"].toString(), "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
        QCOMPARE(items.at(2)["source_label"].toString(), "计划任务");
        QCOMPARE(items.at(2)["source_path"].toString(), "任务计划程序 (登录/开机触发)");
    }

    // The rows follow the order of the checks: name, enabled, source, and then the lookup. Several
    // carry a second mistake further down that order, which must not be the one reported.
    void setStartupItemChecks_data()
    {
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("failure");
        const QString sourceText = R"(参数 source 必须是 "hklm" 或 "hkcu")";
        QTest::newRow("blank name first") << QJsonObject{{"name", "  "}, {"enabled", "yes"}} << "参数 name 不能为空";
        // The text "true" is not converted to a boolean, nor is the number 1 in the next row. The
        // wrong source is not reached.
        QTest::newRow("enabled as text") << QJsonObject{{"name", "A"}, {"enabled", "true"}, {"source", "bad"}}
                                         << "参数 enabled 必须是布尔值";
        QTest::newRow("enabled as 1") << QJsonObject{{"name", "A"}, {"enabled", 1}} << "参数 enabled 必须是布尔值";
        QTest::newRow("enabled missing") << QJsonObject{{"name", "A"}} << "参数 enabled 必须是布尔值";
        // A missing source gets the general text, while an unknown one, as in the next row, is
        // quoted in the failure.
        QTest::newRow("source missing") << QJsonObject{{"name", "A"}, {"enabled", true}} << sourceText;
        // The value is quoted after trimming, with its capital kept. The English word is refused,
        // although setStartupItemAfterConsent shows that the Chinese label is accepted.
        QTest::newRow("source user") << QJsonObject{{"name", "A"}, {"enabled", true}, {"source", " User "}}
                                     << R"(参数 source 非法 ("User"),必须是 "hklm" 或 "hkcu")";
        // Case matters for startup items, unlike for service names: the fake holds "OneDrive".
        QTest::newRow("name is exact") << QJsonObject{{"name", "onedrive"}, {"enabled", true}, {"source", "hkcu"}}
                                       << "找不到启动项 source=hkcu name=onedrive";
        // "HKCU_Run" is accepted as another spelling of hkcu. Audio exists in the system scope
        // alone, so the name without the matching scope is not enough.
        QTest::newRow("scope must match") << QJsonObject{{"name", "Audio"}, {"enabled", false}, {"source", "HKCU_Run"}}
                                          << "找不到启动项 source=hkcu name=Audio";
    }

    void setStartupItemChecks()
    {
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, failure);
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runKeyItem(StartupScopeUser, "OneDrive", false),
                                              runKeyItem(StartupScopeSystem, "Audio", true)};
        // Would grant a request, so the empty list below shows that the tool stopped before
        // asking.
        test::ConsentResponder consent(true);
        QCOMPARE(callTool("set_startup_item_enabled", arguments).failure, failure);
        QVERIFY(consent.requests().isEmpty());
        QVERIFY(fake.calls().isEmpty());
    }

    void setStartupItemAlreadyInState()
    {
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runKeyItem(StartupScopeSystem, "Audio", true)};
        test::ConsentResponder consent(true);
        // Name and source are trimmed before the lookup, and " HKLM " comes back in its short form
        // "hklm".
        const QJsonObject result =
            callTool("set_startup_item_enabled", {{"name", " Audio "}, {"enabled", true}, {"source", " HKLM "}}).result;
        QCOMPARE(result,
                 (QJsonObject{{"changed", false},
                              {"source", "hklm"},
                              {"name", "Audio"},
                              {"enabled", true},
                              {"note", "启动项已是目标状态,无需修改"}}));
        // Nothing is to be changed, so the user must not be bothered with a question.
        QVERIFY(consent.requests().isEmpty());
    }

    void setStartupItemAfterConsent()
    {
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runKeyItem(StartupScopeUser, "OneDrive", false)};
        // The text of this result is what the answer must carry as its message.
        fake.changeResult = ToolResult::success("已启用");
        test::ConsentResponder consent(true);
        // The source is given as the label the listing shows, which the tool takes for hkcu.
        const QJsonObject result =
            callTool("set_startup_item_enabled", {{"name", "OneDrive"}, {"enabled", true}, {"source", "用户"}}).result;
        QCOMPARE(result,
                 (QJsonObject{{"changed", true},
                              {"source", "hkcu"},
                              {"name", "OneDrive"},
                              {"enabled", true},
                              {"message", "已启用"}}));
        // One entry in the list means that the platform was asked for exactly one change.
        QCOMPARE(fake.calls(), QStringList{"setStartupEnabled:1:OneDrive:1"});
        // The detail shows the stored command with its quotes and argument, so the user sees what
        // will run and not just the name.
        QCOMPARE(consent.requests().first(),
                 (QJsonObject{{"action", "set_startup_item_enabled"},
                              {"title", "启用启动项"},
                              {"summary", "AI 请求启用启动项「OneDrive」(用户)"},
                              {"detail",
                               "命令: \"C:/Apps/OneDrive.exe\" /background\n注册表: "
                               "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
                              {"reason", ""}}));
    }

    void setStartupItemRefusedChangesNothing()
    {
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runKeyItem(StartupScopeSystem, "Audio", true)};
        // A refusal that brings its own message has it passed on unchanged to the caller.
        test::ConsentResponder consent(false, "用户拒绝了此操作");
        QCOMPARE(
            callTool("set_startup_item_enabled", {{"name", "Audio"}, {"enabled", false}, {"source", "hklm"}}).failure,
            "用户拒绝了此操作");
        // The title follows the requested state: enabled is false, so it speaks of disabling. The
        // user was asked, and yet no change may reach the platform.
        QCOMPARE(consent.requests().first()["title"].toString(), "禁用启动项");
        QVERIFY(fake.calls().isEmpty());
    }

    void networkCounts()
    {
        test::FakePlatform fake;
        NetConnection tcp6;
        // The protocol keeps its default, which the counts below treat as TCP; the UDP entry in
        // turn keeps the default family, which does not count as IPv6.
        tcp6.family = NetFamilyIPv6;
        tcp6.localAddress = "::1";
        tcp6.localPort = 8080;
        tcp6.state = TcpListen;
        NetConnection udp;
        udp.protocol = NetProtocolUdp;
        udp.localAddress = "0.0.0.0";
        udp.localPort = 53;
        // A link-local address carries its zone after a percent sign; it reaches the text whole.
        NetConnection linkLocal = tcp6;
        // Copied from tcp6, so it is IPv6 over TCP as well. The zones %2 and %1 look like the
        // place markers of QString::arg(), so a text put together by chained arg() calls would
        // come out garbled.
        linkLocal.localAddress = "fe80::1%2";
        linkLocal.localPort = 80;
        linkLocal.remoteAddress = "fe80::9%1";
        linkLocal.remotePort = 50000;
        linkLocal.state = TcpEstablished;
        // The UDP entry is listed twice and counted twice, as equal connections are not merged.
        // That gives 2 TCP, 2 UDP and 2 IPv6 out of 4, with tcp6 at index 0 and linkLocal at index
        // 3.
        fake.connections = QList<NetConnection>{tcp6, udp, udp, linkLocal};
        const QJsonObject result = callTool("list_network_connections").result;
        QCOMPARE(result["total"].toInt(), 4);
        QCOMPARE(result["tcp_count"].toInt(), 2);
        QCOMPARE(result["udp_count"].toInt(), 2);
        QCOMPARE(result["ipv6_count"].toInt(), 2);
        // The brackets keep the colons of an IPv6 address apart from the one before the port.
        QCOMPARE(result["connections"][0]["local"].toString(), "[::1]:8080");
        QCOMPARE(result["connections"][0]["state"].toString(), "监听中");
        QCOMPARE(result["connections"][3]["local"].toString(), "[fe80::1%2]:80");
        QCOMPARE(result["connections"][3]["remote"].toString(), "[fe80::9%1]:50000");
    }

    void softwareSizeTexts_data()
    {
        QTest::addColumn<qint64>("sizeKb");
        QTest::addColumn<QString>("text");
        // Zero is shown as a dash, not as "0 MB".
        QTest::newRow("none") << qint64(0) << "—";
        // Sizes are in KB and divided by 1024: 512 gives 0.5 and 1536 gives 1.5, with one decimal.
        QTest::newRow("half") << qint64(512) << "0.5 MB";
        QTest::newRow("1.5") << qint64(1536) << "1.5 MB";
        // 102400 / 1024 is 100, and at this size the decimal is dropped.
        QTest::newRow("100") << qint64(102400) << "100 MB";
        // 1024 times 1024 KB is where the unit changes to GB, shown with two decimals.
        QTest::newRow("1 GB") << qint64(1048576) << "1.00 GB";
    }

    void softwareSizeTexts()
    {
        QFETCH(qint64, sizeKb);
        QFETCH(QString, text);
        test::FakePlatform fake;
        fake.uninstallEntries = QList<UninstallEntry>{software(sizeKb, UninstallUser)};
        const QJsonObject entry = callTool("list_uninstall_entries").result["entries"][0].toObject();
        QCOMPARE(entry["size_display"].toString(), text);
        // The raw number stays next to the text, so a caller can sort or add up sizes without
        // parsing the display form.
        QCOMPARE(entry["size_kb"].toInteger(), sizeKb);
        QCOMPARE(entry["source"].toString(), "用户");
        // The listing must not hand out the entry's key name.
        QVERIFY(!entry.contains("key_name"));
    }
};

TAMBERLODE_TEST_MAIN(TestSystemInfoTools)
#include "tst_systeminfotools.moc"
