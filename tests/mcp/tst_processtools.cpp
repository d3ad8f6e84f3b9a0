// The process tools against the platform test double, called through the tool table.

#include "ToolCall.h"
#include "support/ConsentResponder.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

#include <QCoreApplication>

using namespace tamberlode;
using test::callTool;

namespace {

// Fields not listed here keep the defaults of ProcessSnapshot. A test that needs one of them, such
// as cpuPercent, sets it on the returned value.
ProcessSnapshot process(quint32 pid, quint32 parentPid, const QString& name, qint64 workingSet = 0,
                        const QString& exePath = {})
{
    ProcessSnapshot snapshot;
    snapshot.pid = pid;
    snapshot.parentPid = parentPid;
    snapshot.name = name;
    snapshot.workingSetBytes = workingSet;
    snapshot.exePath = exePath;
    return snapshot;
}

// The state defaults to established and a remote end is filled in even for UDP and listening
// sockets. The tests can then show that the tools hide these values rather than merely receive
// none.
NetConnection connection(qint32 protocol, qint32 family, const QString& local, quint16 port, quint32 pid,
                         const QString& name, qint32 state = TcpEstablished)
{
    NetConnection c;
    c.protocol = protocol;
    c.family = family;
    c.localAddress = local;
    c.localPort = port;
    // The remote address follows the family, so an IPv6 row also tests the bracketed form of the
    // remote text, "[::2]:443".
    c.remoteAddress = family == NetFamilyIPv6 ? "::2" : "10.0.0.2";
    c.remotePort = 443;
    c.state = state;
    c.pid = pid;
    c.processName = name;
    return c;
}

// A node without children has no "children" key at all, not an empty array, so leaf() and branch()
// are not interchangeable in an expected tree.
QJsonObject leaf(qint64 pid, const QString& name)
{
    return QJsonObject{{"pid", pid}, {"name", name}};
}

QJsonObject branch(qint64 pid, const QString& name, const QJsonArray& children)
{
    return QJsonObject{{"pid", pid}, {"name", name}, {"children", children}};
}

// Expected when no consent responder is listening. It is compared in full, so the wording in the
// tool and here must change together.
const QString kNotRunning =
    "TamberLode 主程序未运行 — 写操作必须经主程序弹窗授权。请先启动 TamberLode 桌面程序, 再让 AI 执行此操作。";

} // namespace

// The tools run inside the test process through callTool(). A FakePlatform or ConsentResponder is
// not passed in but takes effect by existing, so a test must create it before the call and keep it
// alive until the call returns.
class TestProcessTools : public QObject {
    Q_OBJECT

private slots:
    // These rows run without a FakePlatform and so give the answers of the real platform code. The
    // two kill tools do not report a missing feature: with nothing to look up, they report that no
    // target was found.
    void linuxAnswers_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("failure");
        QTest::newRow("list_processes") << "list_processes" << QJsonObject() << "当前平台不支持进程枚举";
        QTest::newRow("get_process_tree") << "get_process_tree" << QJsonObject() << "当前平台不支持进程枚举";
        QTest::newRow("find_process_by_port")
            << "find_process_by_port" << QJsonObject{{"port", 80}} << "当前平台不支持网络监视";
        QTest::newRow("kill_process") << "kill_process" << QJsonObject{{"pid", 1234}}
                                      << "找不到 PID 1234 对应的进程 — 可能已退出";
        QTest::newRow("kill_by_port") << "kill_by_port" << QJsonObject{{"port", 8080}}
                                      << "端口 8080 未发现可结束的占用进程";
    }

    void linuxAnswers()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, failure);
        // The responder would grant any request. That it receives none shows that the failure
        // comes before the user is asked.
        test::ConsentResponder consent(true);
        const test::ToolOutcome outcome = callTool(tool, arguments);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.failure, failure);
        QVERIFY(consent.requests().isEmpty());
    }

    // Two kinds of refusal are told apart: values that are not a valid pid or port, and valid pids
    // that must not be killed. Each has its own text.
    void argumentChecks_data()
    {
        const QString pidText = "参数 pid 缺失或非法 — 必须是正整数";
        const QString portText = "参数 port 缺失或非法 — 必须是 1-65535 的整数";
        const QString systemText = "拒绝结束系统关键进程 (System Idle Process / System)";
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("failure");
        QTest::newRow("pid missing") << "kill_process" << QJsonObject() << pidText;
        QTest::newRow("pid 0") << "kill_process" << QJsonObject{{"pid", 0}} << pidText;
        QTest::newRow("pid word") << "kill_process" << QJsonObject{{"pid", "abc"}} << pidText;
        QTest::newRow("pid array") << "get_process_command_line" << QJsonObject{{"pid", QJsonArray{5}}} << pidText;
        QTest::newRow("pid 4") << "kill_process" << QJsonObject{{"pid", 4}} << systemText;
        // 4294967296 is 2^32, whose low 32 bits are all 0. Cut down to a 32-bit pid it becomes 0,
        // the idle process, so it must be refused as a system process although the number itself
        // is positive.
        QTest::newRow("low bits 0") << "kill_process" << QJsonObject{{"pid", 4294967296.0}} << systemText;
        // The test's own pid is not in the fake process list. Getting this text instead of "not
        // found" shows that the check comes before the look-up.
        QTest::newRow("own pid") << "kill_process" << QJsonObject{{"pid", QCoreApplication::applicationPid()}}
                                 << "拒绝结束 TamberLode 自身进程";
        QTest::newRow("port 0") << "kill_by_port" << QJsonObject{{"port", 0}} << portText;
        // One above the largest port. The value 65535 itself is accepted, as
        // emptyListsAreEmptyResults() shows.
        QTest::newRow("port 65536") << "find_process_by_port" << QJsonObject{{"port", 65536}} << portText;
    }

    void argumentChecks()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, failure);
        test::FakePlatform fake;
        // The System process is really in the list, so the row for pid 4 is refused by rule and
        // not because the process is missing.
        fake.processes = QList<ProcessSnapshot>{process(4, 0, "System")};
        test::ConsentResponder consent(true);
        QCOMPARE(callTool(tool, arguments).failure, failure);
        // A refused argument must never reach the user as a question, even though this responder
        // would say yes.
        QVERIFY(consent.requests().isEmpty());
    }

    void commandLineNoteWhenUnreadable()
    {
        test::FakePlatform fake;
        fake.commandLines.insert(42, "node server.js");
        // The pid may arrive as a numeric string: "42" is accepted and comes back as the number
        // 42. The note is present but empty when the command line could be read.
        QCOMPARE(callTool("get_process_command_line", {{"pid", "42"}}).result,
                 (QJsonObject{{"pid", 42}, {"command_line", "node server.js"}, {"note", ""}}));
        // Pid 43 has no entry in the fake, which stands for a process that cannot be read. This is
        // an ordinary result with an explanatory note, not a tool failure.
        const QJsonObject unreadable = callTool("get_process_command_line", {{"pid", 43}}).result;
        QCOMPARE(unreadable["command_line"].toString(), QString());
        QVERIFY(unreadable["note"].toString().startsWith("读取失败"));
    }

    void listProcessesDisplayTexts()
    {
        test::FakePlatform fake;
        // 104857600 is 100 * 1024 * 1024, shown as "100 MB", while 52428800 is shown as "50.0 MB":
        // the decimal is dropped once there are three digits.
        ProcessSnapshot sampled = process(10, 1, "a.exe", 104857600, "C:/a.exe");
        // Set to show rounding: 3.46 is displayed as "3.5%", while cpu_percent keeps the unrounded
        // number.
        sampled.cpuPercent = 3.46;
        fake.processes = QList<ProcessSnapshot>{sampled, process(11, 1, "b.exe", 52428800), process(12, 1, "c.exe", 0)};
        const QJsonObject result = callTool("list_processes").result;
        QCOMPARE(result["total"].toInt(), 3);
        const QJsonArray list = result["processes"].toArray();
        QCOMPARE(list.at(0).toObject(),
                 (QJsonObject{{"pid", 10},
                              {"parent_pid", 1},
                              {"name", "a.exe"},
                              {"exe_path", "C:/a.exe"},
                              {"memory_bytes", 104857600},
                              {"memory_display", "100 MB"},
                              {"cpu_percent", 3.46},
                              {"cpu_display", "3.5%"},
                              {"signature", "—"}}));
        QCOMPARE(list.at(1)["memory_display"].toString(), "50.0 MB");
        // b.exe was given no CPU sample, so a dash is shown instead of a percentage that would
        // look measured.
        QCOMPARE(list.at(1)["cpu_display"].toString(), "—");
        QCOMPARE(list.at(1)["signature"].toString(), "未知"); // no executable path
        // A working set of 0 is treated as unknown and shown as a dash, not as "0 MB".
        QCOMPARE(list.at(2)["memory_display"].toString(), "—");
        const QJsonObject summary = result["signature_summary"].toObject();
        // The three counts are 0 and a.exe shows a dash as its signature: listing processes does
        // not itself produce a verdict for a file.
        QCOMPARE(summary["trusted_cached"].toInt(), 0);
        QCOMPARE(summary["untrusted_cached"].toInt(), 0);
        QCOMPARE(summary["unsigned_cached"].toInt(), 0);
        QVERIFY(summary["note"].toString().startsWith("签名仅返回"));
    }

    void processTree()
    {
        test::FakePlatform fake;
        fake.processes = QList<ProcessSnapshot>{
            process(1, 1, "init"), // its own parent: a root, not its own child
            process(2, 1, "shell"),      process(3, 2, "tool"),
            process(3, 2, "tool again"), // a duplicate pid: two nodes, the later name
            process(7, 99, "orphan"),    // parent gone: a root
            process(5, 6, "cycle a"),    // 5 and 6 parent each other: nowhere under the roots
            process(6, 5, "cycle b"),
        };
        const QJsonObject result = callTool("get_process_tree").result;
        // The total counts list entries, not tree nodes. All 7 entries count, though the tree
        // below has only 5 nodes, because the two in the cycle hang under no root.
        QCOMPARE(result["total"].toInt(), 7);
        // Both nodes carry the later name: the children are listed per entry, but the name is
        // looked up by pid, where the second entry for pid 3 has replaced the first.
        const QJsonArray shellChildren{leaf(3, "tool again"), leaf(3, "tool again")};
        const QJsonArray expected{branch(1, "init", QJsonArray{branch(2, "shell", shellChildren)}), leaf(7, "orphan")};
        QCOMPARE(result["roots"].toArray(), expected);
    }

    // An empty list is a valid answer with zero counts and empty arrays. It must stay distinct
    // from the failure that linuxAnswers() expects when the platform cannot list anything.
    void emptyListsAreEmptyResults()
    {
        test::FakePlatform fake;
        fake.processes = QList<ProcessSnapshot>{};
        fake.connections = QList<NetConnection>{};
        QCOMPARE(callTool("get_process_tree").result, (QJsonObject{{"total", 0}, {"roots", QJsonArray()}}));
        QCOMPARE(callTool("find_process_by_port", {{"port", 65535}}).result,
                 (QJsonObject{{"port", 65535}, {"matches", 0}, {"connections", QJsonArray()}}));
    }

    void findProcessByPortTexts()
    {
        test::FakePlatform fake;
        fake.connections = QList<NetConnection>{
            connection(NetProtocolTcp, NetFamilyIPv4, "0.0.0.0", 8080, 77, "node.exe", TcpListen),
            connection(NetProtocolUdp, NetFamilyIPv6, "::1", 8080, 77, "node.exe"),
            connection(NetProtocolTcp, NetFamilyIPv4, "127.0.0.1", 9090, 78, "other.exe"),
            connection(NetProtocolTcp, NetFamilyIPv6, "::1", 8080, 79, "", TcpTimeWait),
        };
        // The port is given as a string and is still matched as a number. Three of the four
        // connections use 8080; the one on 9090 must be left out.
        const QJsonObject result = callTool("find_process_by_port", {{"port", "8080"}}).result;
        QCOMPARE(result["matches"].toInt(), 3);
        const QJsonArray list = result["connections"].toArray();
        QCOMPARE(list.at(0).toObject(),
                 (QJsonObject{{"protocol", "TCP"},
                              {"ip_version", "IPv4"},
                              {"local", "0.0.0.0:8080"},
                              {"remote", "—"},
                              {"state", "监听中"},
                              {"pid", 77},
                              {"process_name", "node.exe"}}));
        // IPv6 addresses are put in brackets, since "::1:8080" would not show where the address
        // ends and the port begins.
        QCOMPARE(list.at(1)["local"].toString(), "[::1]:8080");
        QCOMPARE(list.at(1)["remote"].toString(), "—");
        // UDP has no connection state, so the established state that connection() filled in must
        // not appear.
        QCOMPARE(list.at(1)["state"].toString(), "—");
        QCOMPARE(list.at(2)["remote"].toString(), "[::2]:443");
        QCOMPARE(list.at(2)["state"].toString(), "TIME_WAIT");
    }

    // The first two rows differ in whether the refusal carries a message: a given one is passed
    // on, an empty one is replaced by a default text. The third gets past consent and ends in the
    // kill call's own failure.
    void killProcessConsent_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << false << "用户拒绝了此操作"
                                 << "用户拒绝了此操作";
        QTest::newRow("refused without message") << false << ""
                                                 << "用户未授权此操作";
        QTest::newRow("granted, kill fails here") << true << ""
                                                  << "killProcess 仅支持 Windows";
    }

    void killProcessConsent()
    {
        QFETCH(bool, granted);
        QFETCH(QString, message);
        QFETCH(QString, failure);
        test::FakePlatform fake;
        fake.processes = QList<ProcessSnapshot>{process(500, 1, "node.exe", 52428800, "C:/node.exe")};
        test::ConsentResponder consent(granted, message);
        // Checked first because without a listening responder each row would fail with
        // kNotRunning, which would hide the real cause.
        QVERIFY(consent.isListening());
        QCOMPARE(callTool("kill_process", {{"pid", 500}, {"reason", " 占用端口 "}}).failure, failure);
        QCOMPARE(consent.requests().size(), 1);
        // The request is compared as a whole, since it is what the user decides on. The reason
        // keeps its outer spaces, so it is passed on untrimmed, and 52428800 bytes appear as "50.0
        // MB".
        QCOMPARE(consent.requests().first(),
                 (QJsonObject{{"action", "kill_process"},
                              {"title", "结束进程"},
                              {"summary", "AI 请求强制结束进程「node.exe」(PID 500)"},
                              {"detail", "可执行路径: C:/node.exe\n内存占用: 50.0 MB"},
                              {"reason", " 占用端口 "}}));
    }

    // A file name may hold what looks like a placeholder; the user must see it unchanged.
    void consentTextsShowNamesVerbatim()
    {
        test::FakePlatform fake;
        // With chained QString::arg() calls, inserting the name first would leave its %1 for the
        // next call to fill: the pid would land inside the name, as "a500%2.exe".
        fake.processes = QList<ProcessSnapshot>{process(500, 1, "a%1%2.exe")};
        fake.connections =
            QList<NetConnection>{connection(NetProtocolTcp, NetFamilyIPv4, "0.0.0.0", 8080, 77, "b%1.exe")};
        // A refusal is enough here: only the recorded requests matter, and the results of both
        // calls are ignored.
        test::ConsentResponder consent(false);
        callTool("kill_process", {{"pid", 500}});
        callTool("kill_by_port", {{"port", 8080}});
        QCOMPARE(consent.requests().size(), 2);
        QCOMPARE(consent.requests().at(0)["summary"].toString(), "AI 请求强制结束进程「a%1%2.exe」(PID 500)");
        QCOMPARE(consent.requests().at(1)["detail"].toString(), "b%1.exe (PID 77)");
    }

    void killProcessWithoutGui()
    {
        test::FakePlatform fake;
        fake.processes = QList<ProcessSnapshot>{process(500, 1, "node.exe")};
        // The pid exists, so the look-up succeeds and the call fails at the consent step. Without
        // a way to ask the user, the tool refuses instead of killing.
        QCOMPARE(callTool("kill_process", {{"pid", 500}}).failure, kNotRunning);
    }

    // While the user is deciding, the process may exit and its pid may pass to another program.
    // The two rows cover these cases, and each has its own text.
    void killProcessRefusesAReusedPid_data()
    {
        QTest::addColumn<QList<ProcessSnapshot>>("afterConsent");
        QTest::addColumn<QString>("failure");
        QTest::newRow("exited") << QList<ProcessSnapshot>{} << "找不到 PID 500 对应的进程 — 可能已退出";
        QTest::newRow("reused") << QList<ProcessSnapshot>{process(500, 1, "explorer.exe", 0, "C:/explorer.exe")}
                                << "PID 500 在授权期间已变为另一进程「explorer.exe」— 未结束";
    }

    void killProcessRefusesAReusedPid()
    {
        QFETCH(QList<ProcessSnapshot>, afterConsent);
        QFETCH(QString, failure);
        test::FakePlatform fake;
        fake.processes = QList<ProcessSnapshot>{process(500, 1, "node.exe", 0, "C:/node.exe")};
        test::ConsentResponder consent(true);
        // Runs after the request has arrived and before the answer goes out, so the process list
        // changes at the moment in question. The tool must read the list again after consent and
        // compare it with the process the user saw.
        consent.beforeReply = [&](const QJsonObject&) { fake.processes = afterConsent; };
        QCOMPARE(callTool("kill_process", {{"pid", 500}}).failure, failure);
        // The user is not asked again about the new process; the call simply ends.
        QCOMPARE(consent.requests().size(), 1);
    }

    void killByPortAsksOncePerProcess()
    {
        test::FakePlatform fake;
        const quint32 self = quint32(QCoreApplication::applicationPid());
        // Of these six connections two targets remain. Pid 77 appears twice and counts once, pid 4
        // and the test's own pid are protected, and pid 99 is on another port. Pid 88 has no name
        // and is shown as unknown.
        fake.connections = QList<NetConnection>{
            connection(NetProtocolTcp, NetFamilyIPv4, "0.0.0.0", 8080, 77, "node.exe", TcpListen),
            connection(NetProtocolUdp, NetFamilyIPv4, "0.0.0.0", 8080, 77, "node.exe"),
            connection(NetProtocolTcp, NetFamilyIPv6, "::", 8080, 4, "System", TcpListen),
            connection(NetProtocolTcp, NetFamilyIPv4, "127.0.0.1", 8080, self, "tamberlode-mcp"),
            connection(NetProtocolTcp, NetFamilyIPv4, "127.0.0.1", 8080, 88, ""),
            connection(NetProtocolTcp, NetFamilyIPv4, "127.0.0.1", 9000, 99, "other.exe"),
        };
        test::ConsentResponder consent(true);
        const test::ToolOutcome outcome = callTool("kill_by_port", {{"port", 8080}});
        // The call succeeds although both kills fail: results per process go into the killed and
        // failed lists, and a tool failure is kept for cases where nothing was attempted.
        QVERIFY2(!outcome.failed, qPrintable(outcome.failure));
        // One request covers the whole group, with one line per process in its detail, so the user
        // answers once for everything listed.
        QCOMPARE(consent.requests().size(), 1);
        const QJsonObject request = consent.requests().first();
        QCOMPARE(request["summary"].toString(), "AI 请求结束占用端口 8080 的 2 个进程");
        QCOMPARE(request["detail"].toString(), "node.exe (PID 77)\n未知 (PID 88)");
        QCOMPARE(request["reason"].toString(), "");
        const QJsonArray failed{QJsonObject{{"pid", 77}, {"message", "killProcess 仅支持 Windows"}},
                                QJsonObject{{"pid", 88}, {"message", "killProcess 仅支持 Windows"}}};
        QCOMPARE(outcome.result,
                 (QJsonObject{{"port", 8080},
                              {"killed_count", 0},
                              {"failed_count", 2},
                              {"killed", QJsonArray()},
                              {"failed", failed}}));
    }

    void killByPortSkipsATargetThatLeftThePort()
    {
        test::FakePlatform fake;
        fake.connections =
            QList<NetConnection>{connection(NetProtocolTcp, NetFamilyIPv4, "0.0.0.0", 8080, 77, "node.exe")};
        test::ConsentResponder consent(true);
        // Empties the connection list between the question and the answer, as if the process had
        // closed its socket meanwhile.
        consent.beforeReply = [&](const QJsonObject&) { fake.connections = QList<NetConnection>{}; };
        const QJsonObject result = callTool("kill_by_port", {{"port", 8080}}).result;
        // The port is checked again for each target after consent. A process that has let go of it
        // is reported under failed and left running, since the user agreed only to free the port.
        QCOMPARE(result["failed"].toArray(),
                 (QJsonArray{QJsonObject{{"pid", 77}, {"message", "PID 77 在授权期间已不再占用端口 8080 — 未结束"}}}));
    }

    void killByPortWithOnlyProtectedHolders()
    {
        test::FakePlatform fake;
        fake.connections =
            QList<NetConnection>{connection(NetProtocolTcp, NetFamilyIPv4, "0.0.0.0", 445, 4, "System", TcpListen),
                                 connection(NetProtocolTcp, NetFamilyIPv4, "0.0.0.0", 445,
                                            quint32(QCoreApplication::applicationPid()), "x")};
        test::ConsentResponder consent(true);
        // The port is in use, but by protected processes alone, which gives the same text as a
        // free port. With no target left there is nothing to ask, so no request is sent.
        QCOMPARE(callTool("kill_by_port", {{"port", 445}}).failure, "端口 445 未发现可结束的占用进程");
        QVERIFY(consent.requests().isEmpty());
    }
};

TAMBERLODE_TEST_MAIN(TestProcessTools)
#include "tst_processtools.moc"
