// The sidecar handshake against the real built sidecar and against stand-in sidecars, small
// shell scripts that answer, stall, stray or end the way a broken installation might.

#include "mcp/clients/ClientTable.h"
#include "mcp/clients/SidecarSelfTest.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

namespace {

// Replies of a stand-in, as shell words.
const QByteArray kInitialize =
    R"('{"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","serverInfo":{"name":"stand-in"}}}')";
// Two tools, hence the tool count of 2 in the rows that use this reply. The single quotes belong
// to the shell word and keep the JSON's double quotes intact inside a script.
const QByteArray kTools = R"('{"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"a"},{"name":"b"}]}}')";
const QByteArray kEarlyEnd = "MCP 子进程提前退出或响应异常 (initialize=%1 tools/list=%2)";

// Fills the two marks of the message, "✓" for a reply that arrived and "✗" for one that did not,
// initialize first.
QString earlyEnd(const char* initialize, const char* tools)
{
    return QString::fromUtf8(kEarlyEnd).arg(QString::fromUtf8(initialize), QString::fromUtf8(tools));
}

} // namespace

class TestSidecarSelfTest : public QObject {
    Q_OBJECT

    test::FileTree m_tree;

    // Writes the body as a shell script of its own and returns its path. The scripts stay in
    // m_tree, which is shared by the tests of this class.
    QString standIn(const QByteArray& body)
    {
        const QString path = m_tree.file(QStringLiteral("stand-in-%1.sh").arg(++m_scripts), "#!/bin/sh\n" + body);
        // Without the execute permission the script would not start, which is the case
        // programThatDoesNotStart covers.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    int m_scripts = 0;

private slots:
    void realSidecar()
    {
        const SelfTestResult result = runSelfTest(8000);
        QVERIFY2(result.ok, qPrintable(result.error));
        // The number of tools the real sidecar offers; it has to be changed here when a tool is
        // added or removed.
        QCOMPARE(result.toolCount, 21);
        QCOMPARE(result.protocolVersion, QStringLiteral("2024-11-05"));
        QCOMPARE(result.serverName, QStringLiteral("tamber-lode"));
        QCOMPARE(result.error, QString());
        QVERIFY(result.elapsedMs >= 0 && result.elapsedMs < 8000);
    }

    void standIns_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("toolCount");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("error");

        // One printf call writes both replies, each ended by a line feed. The doubled backslashes
        // leave \n for the shell's printf to turn into the line feed.
        const QByteArray both = "printf '%s\\n%s\\n' " + kInitialize + ' ' + kTools + "\n";
        // The two reads wait for both requests. The closing cat keeps the script alive until its
        // input ends, so success has to come from the replies and not from the exit of the child.
        QTest::newRow("one write") << "read a; read b\n" + both + "cat >/dev/null\n"
                                   << 8000 << true << 2 << "stand-in" << QString();
        // The first reply breaks off inside the key "result", and its end arrives together with
        // the start of the second one, so pieces have to be joined until a line feed comes. The
        // tools here are plain numbers: the count of 3 is the length of the array.
        QTest::newRow("split over writes") << QByteArray(
            "read a; read b\n"
            "printf '%s' '{\"jsonrpc\":\"2.0\",\"id\":1,\"res'; sleep 0.2\n"
            "printf '%s\\n%s' 'ult\":{\"protocolVersion\":\"2024-11-05\",\"serverInfo\":{\"name\":\"stand-in\"}}}' "
            "'{\"id\":2,'; sleep 0.2\n"
            "printf '%s\\n' '\"result\":{\"tools\":[1,2,3]}}'\n"
            "cat >/dev/null\n") << 8000 << true
                                           << 3 << "stand-in" << QString();
        // The tools reply comes first, so replies must be matched by their id and not by their
        // position.
        QTest::newRow("out of order") << "read a; read b\nprintf '%s\\n%s\\n' " + kTools + ' ' + kInitialize
                + "\ncat >/dev/null\n" << 8000
                                      << true << 2 << "stand-in" << QString();
        // Text, empty and blank lines, an array, an unknown id and the id "1" as a string must all
        // be passed over. The real replies follow and must still be found.
        QTest::newRow("stray lines")
            << "read a; read b\n"
               "printf 'starting\\n\\n  \\n[1,2]\\n{\"id\":7,\"result\":{}}\\n{\"id\":\"1\",\"result\":{}}\\n'\n"
                + both + "cat >/dev/null\n"
            << 8000 << true << 2 << "stand-in" << QString();
        // An error reply counts as an answer: the handshake succeeds, with no tools and no server
        // name.
        QTest::newRow("error replies") << QByteArray(
            "read a; read b\n"
            "printf '%s\\n%s\\n' '{\"id\":1,\"error\":{\"code\":-1}}' '{\"id\":2,\"error\":{\"code\":-1}}'\n"
            "cat >/dev/null\n") << 8000 << true
                                       << 0 << QString() << QString();
        // Answers before the requests are even written and ends: all of it is buffered by then.
        QTest::newRow("answers and ends at once") << both << 8000 << true << 2 << "stand-in" << QString();
        // Reads one request, answers it and ends. What the first reply told is kept, so the server
        // name is filled in although the handshake fails.
        QTest::newRow("ends after initialize") << "read a\nprintf '%s\\n' " + kInitialize + "\n"
                                               << 8000 << false << 0 << "stand-in" << earlyEnd("✓", "✗");
        // The reverse case: the tool count of 2 is kept, while the server name stays empty because
        // initialize was not answered.
        QTest::newRow("ends after tools") << "read a; read b\nprintf '%s\\n' " + kTools + "\n"
                                          << 8000 << false << 2 << QString() << earlyEnd("✗", "✓");
        QTest::newRow("ends silently") << QByteArray("exit 3\n") << 8000 << false << 0 << QString()
                                       << earlyEnd("✗", "✗");
        // The second reply is complete JSON but lacks its line feed when the script ends, so it
        // does not count and tools/list is marked as missing.
        QTest::newRow("line without its line feed")
            << "read a; read b\nprintf '%s\\n%s' " + kInitialize + ' ' + kTools + "\n"
            << 8000 << false << 0 << "stand-in" << earlyEnd("✓", "✗");
        // Swallows the requests without answering, and ends by itself once its input is closed.
        // The short limit of 600 ms keeps the row quick and appears in the message.
        QTest::newRow("silent until its input ends") << QByteArray("cat >/dev/null\n") << 600 << false << 0 << QString()
                                                     << QStringLiteral("MCP 握手超时(600ms)");
        // Sleep does not read its input, so closing that does not end it. With exec it takes the
        // place of the shell, so ending the child ends the sleep too and leaves no process behind.
        QTest::newRow("never ends") << QByteArray("exec sleep 30\n") << 600 << false << 0 << QString()
                                    << QStringLiteral("MCP 握手超时(600ms)");
    }

    void standIns()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, timeoutMs);
        QFETCH(bool, ok);
        QFETCH(int, toolCount);
        QFETCH(QString, serverName);
        QFETCH(QString, error);

        // Measures the whole call, including the time spent on ending the child, apart from the
        // elapsedMs the result reports.
        QElapsedTimer clock;
        clock.start();
        const SelfTestResult result = runSelfTest(standIn(script), timeoutMs);
        QCOMPARE(result.error, error);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.toolCount, toolCount);
        QCOMPARE(result.serverName, serverName);
        // Version and server name arrive in the same reply, so a row that expects the name expects
        // the version too, and the others expect neither.
        QCOMPARE(result.protocolVersion, serverName == "stand-in" ? QStringLiteral("2024-11-05") : QString());
        // Selects the early-end rows by the start of their message; the time-out texts begin
        // differently. Those rows allow 8000 ms, so staying under 3000 shows that the exit itself
        // was noticed.
        if (error.startsWith("MCP 子进程"))
            QVERIFY2(result.elapsedMs < 3000, "an early end is reported without waiting for the time-out");
        // Ending the child takes at most 2000 ms, a kill 1000 ms more.
        QVERIFY(clock.elapsed() < timeoutMs + 3000 + 1000);
    }

    void requestLines()
    {
        const QString record = m_tree.path("requests.txt");
        // The script saves both requests before it prints a reply, so the record is complete by
        // the time the handshake has succeeded.
        const SelfTestResult result =
            runSelfTest(standIn("read a; read b\nprintf '%s\\n%s\\n' \"$a\" \"$b\" > '" + record.toUtf8()
                                + "'\nprintf '%s\\n%s\\n' " + kInitialize + ' ' + kTools + "\ncat >/dev/null\n"),
                        8000);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Byte for byte, one request per line, with the keys in the sorted order in which
        // QJsonObject writes them. As the second line read is tools/list, nothing may be sent
        // between the two requests.
        QCOMPARE(
            m_tree.read(record),
            QByteArray(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},)"
                       R"("clientInfo":{"name":"tamberlode-selftest","version":"1.0"},"protocolVersion":"2024-11-05"}})"
                       "\n"
                       R"({"id":2,"jsonrpc":"2.0","method":"tools/list"})"
                       "\n"));
    }

    void programThatDoesNotStart_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("not executable") << true;
    }

    void programThatDoesNotStart()
    {
        QFETCH(bool, exists);
        // The existing file is written without going through standIn(), so it is not given the
        // execute permission.
        const QString program = exists ? m_tree.file("plain.sh", QByteArray("#!/bin/sh\n")) : m_tree.path("missing");
        const SelfTestResult result = runSelfTest(program, 8000);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith("无法启动 MCP sidecar 子进程 (tamberlode-mcp):"), qPrintable(result.error));
        // Something must follow the fixed beginning, so the message also carries a cause. Its
        // wording is left open because it depends on the system.
        QVERIFY(result.error.size() > QStringLiteral("无法启动 MCP sidecar 子进程 (tamberlode-mcp):").size());
        QCOMPARE(result.elapsedMs, 0);
    }
};

TAMBERLODE_TEST_MAIN(TestSidecarSelfTest)
#include "tst_sidecarselftest.moc"
