// Both MCP stdio programs, driven as child processes over their real standard input and
// output: tamberlode-mcp and tamber-lode --mcp-stdio must answer alike.

#include "support/ChildProcess.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace tamberlode;

namespace {

// Bad input gives a warning and an empty object, not a failed test. A check that follows then
// compares default values, such as an id of 0, and fails there, with the raw line in the log to
// explain it.
QJsonObject parseLine(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning() << "not a JSON object line:" << line;
    return document.object();
}

// Gives an empty object when the response has no error member. The code then reads as 0, which
// matches none of the negative codes expected below.
QJsonObject errorOf(const QJsonObject& response)
{
    return response.value("error").toObject();
}

// The compact form has no line breaks, since Qt escapes those inside strings. One request
// therefore takes exactly one line of the child's input, which is how messages are separated here.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds a complete request but sends nothing, so a test can pass it to send() or queue several
// with writeLine() before reading any answer.
QJsonObject toolCall(int id, const QString& name, const QJsonObject& arguments)
{
    return QJsonObject{{"jsonrpc", "2.0"},
                       {"id", id},
                       {"method", "tools/call"},
                       {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
}

// QJsonArray equality depends on order, so both sides of a comparison go through this sort. The
// elements keep their full content, and a difference in a description or schema still shows.
QJsonArray byName(const QJsonArray& tools)
{
    QList<QJsonObject> sorted;
    for (const QJsonValue& tool : tools)
        sorted.append(tool.toObject());
    std::sort(sorted.begin(), sorted.end(),
              [](const QJsonObject& a, const QJsonObject& b) { return a["name"].toString() < b["name"].toString(); });
    QJsonArray array;
    for (const QJsonObject& tool : sorted)
        array.append(tool);
    return array;
}

} // namespace

// Each test function runs once per program row of initTestCase_data(), and starts its own child
// through startServer(). No server state carries over from one test to the next, because cleanup()
// ends the child after each data row.
class TestMcpStdio : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ChildProcess> m_server;

    // The program and its base arguments come from the global data row, and extra arguments go
    // after them. For the second row, {"--mcp-http"} gives "--mcp-stdio --mcp-http"; for the first
    // it gives "--mcp-http" alone.
    void startServer(const QStringList& extraArguments = {})
    {
        QFETCH_GLOBAL(QString, program);
        QFETCH_GLOBAL(QStringList, arguments);
        m_server = std::make_unique<test::ChildProcess>();
        QVERIFY2(m_server->start(program, arguments + extraArguments), qPrintable(m_server->errorString()));
    }

    // Pairs one written line with one line read, so it suits only requests that get an answer. Any
    // earlier reply must already have been read, or this call returns that one instead and later
    // pairs are shifted too.
    QJsonObject send(const QJsonObject& request)
    {
        m_server->writeLine(compact(request));
        return receive();
    }

    // A missing line gives an empty object and logs what the child wrote to standard error, which
    // is often the one clue to why it stopped.
    QJsonObject receive()
    {
        const std::optional<QByteArray> line = m_server->readLine();
        if (!line) {
            qWarning() << "no reply; stderr:" << m_server->standardError();
            return {};
        }
        return parseLine(*line);
    }

    // The text content of a tools/call answer, with its error flag.
    static std::pair<QString, bool> toolText(const QJsonObject& response)
    {
        // Missing members fall through to defaults: a response without a result gives an empty
        // text and a false flag. Callers that expect success should therefore check the text too,
        // not just the flag.
        const QJsonObject result = response.value("result").toObject();
        return {result.value("content").toArray().at(0).toObject().value("text").toString(),
                result.value("isError").toBool()};
    }

private slots:
    // Qt Test reads this as global data, so the whole suite repeats for both rows. A new test
    // needs no code of its own to cover both programs, provided it starts its child with
    // startServer().
    void initTestCase_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("sidecar") << "tamberlode-mcp" << QStringList();
        QTest::newRow("gui program") << "tamber-lode" << QStringList{"--mcp-stdio"};
    }

    // Qt Test calls this after each data row, also after a failed one. Waiting for the exit here
    // makes every test that starts a server check as well that the end of input stops it.
    void cleanup()
    {
        if (!m_server)
            return;
        // Some tests have already closed the input and waited by now, so both this call and the
        // wait below must accept being repeated.
        m_server->closeInput();
        QVERIFY(m_server->waitForExit());
        m_server.reset();
    }

    void handshakeAndToolList()
    {
        startServer();
        // The client asks for protocol version 2099-01-01 and the server must answer with its own,
        // 2024-11-05. Echoing the requested value would fail the comparison below.
        const QJsonObject initialize = send(QJsonObject{{"jsonrpc", "2.0"},
                                                        {"id", 1},
                                                        {"method", "initialize"},
                                                        {"params", QJsonObject{{"protocolVersion", "2099-01-01"}}}});
        // The whole response is compared, so an additional member anywhere in it fails the test,
        // as does a changed version number. A release that raises the version has to change this
        // text and appInfoNamesTheProgram().
        const QJsonObject expected{
            {"jsonrpc", "2.0"},
            {"id", 1},
            {"result",
             QJsonObject{{"protocolVersion", "2024-11-05"},
                         {"capabilities", QJsonObject{{"tools", QJsonObject()}}},
                         {"serverInfo", QJsonObject{{"name", "tamber-lode"}, {"version", "0.3.0"}}}}}};
        QCOMPARE(initialize, expected);

        // The answer to a ping is an empty object under "result", not a missing or null result.
        QCOMPARE(send(QJsonObject{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}}),
                 (QJsonObject{{"jsonrpc", "2.0"}, {"id", 2}, {"result", QJsonObject()}}));

        QFile file(QStringLiteral(TAMBERLODE_MCP_TEST_DATA "/expected_tools.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray expectedTools = QJsonDocument::fromJson(file.readAll()).array();
        // Guards the comparison further down: a file that does not parse gives an empty array of
        // size 0, and the failure then points at the test data. Adding a tool means changing this
        // count and the JSON file together.
        QCOMPARE(expectedTools.size(), 21);

        // The id is a string here and a number above; the server has to return it with the type it
        // came in.
        const QJsonObject list = send(QJsonObject{{"jsonrpc", "2.0"}, {"id", "list"}, {"method", "tools/list"}});
        QCOMPARE(list.value("id").toString(), "list");
        // "tools" must be the single key, so a paging cursor or any other addition to the listing
        // is noticed.
        QCOMPARE(list.value("result").toObject().keys(), QStringList{"tools"});
        // The listing order is the server's own: compare the whole document in name order.
        QCOMPARE(byName(list.value("result")["tools"].toArray()), byName(expectedTools));
    }

    // The rows give the exact key set of each answer, in any order. The values vary with the
    // machine and the moment, so they are not checked here.
    void readToolsAnswerWithIndentedText_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("get_app_info") << "get_app_info" << QStringList{"name",     "version",        "organization",
                                                                       "platform", "kernel_version", "qt_version",
                                                                       "data_dir", "executable",     "description"};
        QTest::newRow("get_system_metrics")
            << "get_system_metrics"
            << QStringList{"cpu_percent",    "memory_percent", "memory_used_bytes",   "memory_total_bytes",
                           "memory_display", "commit_percent", "commit_charge_bytes", "commit_limit_bytes",
                           "commit_display", "disk_percent",   "disk_read_kbs",       "disk_write_kbs",
                           "net_recv_kbs",   "net_send_kbs",   "commit_note"};
    }

    void readToolsAnswerWithIndentedText()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, keys);
        startServer();
        // The empty braces are an empty arguments object: both tools must work without any
        // argument.
        const auto [text, isError] = toolText(send(toolCall(7, tool, {})));
        QVERIFY2(!isError, qPrintable(text));
        QVERIFY(text.contains('\n')); // indented inside the one compact line read above
        // Text that is not a JSON object gives an empty key list here, which cannot equal the
        // expected keys, so the parse needs no check of its own.
        QStringList actual = QJsonDocument::fromJson(text.toUtf8()).object().keys();
        actual.sort();
        keys.sort();
        QCOMPARE(actual, keys);
    }

    void appInfoNamesTheProgram()
    {
        startServer();
        const QJsonObject info =
            QJsonDocument::fromJson(toolText(send(toolCall(1, "get_app_info", {}))).first.toUtf8()).object();
        QCOMPARE(info["name"].toString(), "TamberLode");
        QCOMPARE(info["version"].toString(), "0.3.0");
        QFETCH_GLOBAL(QString, program);
        // The two programs share the name and version checked above, and the executable path tells
        // them apart. It must be the path of the very program this row started.
        QCOMPARE(info["executable"].toString(), test::ChildProcess::builtProgram(program));
        // Only the end of the path is fixed, since the part before it depends on the user's
        // environment.
        QVERIFY(info["data_dir"].toString().endsWith("/TamberLode/TamberLode"));
    }

    // The expected texts are those of a platform without process enumeration, where the tools fail
    // in a predictable way. An unknown tool name has its own wording, while a failing handler's
    // message is wrapped as "Tool '<name>' failed: ...".
    void toolFailuresAreToolResults_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown tool") << "no_such_tool" << QJsonObject() << "Unknown tool: no_such_tool";
        QTest::newRow("handler throws") << "get_process_command_line" << QJsonObject{{"pid", "x"}}
                                        << "Tool 'get_process_command_line' failed: 参数 pid 缺失或非法 — 必须是正整数";
        QTest::newRow("no process list here")
            << "list_processes" << QJsonObject() << "Tool 'list_processes' failed: 当前平台不支持进程枚举";
        // Fails at the look-up, before any consent request could be sent.
        QTest::newRow("kill unknown pid") << "kill_process" << QJsonObject{{"pid", 1234}}
                                          << "Tool 'kill_process' failed: 找不到 PID 1234 对应的进程 — 可能已退出";
    }

    void toolFailuresAreToolResults()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, text);
        startServer();
        const QJsonObject response = send(toolCall(3, tool, arguments));
        QCOMPARE(response.value("id").toInt(), 3);
        // A failed tool is still a successful JSON-RPC exchange: the failure travels as text with
        // isError set, and the protocol's error member stays reserved for faults such as an
        // unknown method.
        QVERIFY(!response.contains("error"));
        QCOMPARE(toolText(response), std::make_pair(text, true));
    }

    // Every answer line is exactly Qt's compact encoding of the object it holds, and a tool's
    // text exactly Qt's indented encoding of its result, whatever the id and whatever the
    // text holds (quotes, backslashes, control characters, non-ASCII).
    void answersAreQtsOwnEncodings_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::newRow("integer") << QJsonValue(7);
        // Above 2^53, which is 9007199254740992, a double cannot hold every integer. This odd
        // number would come back changed if the server carried ids as doubles.
        QTest::newRow("large integer") << QJsonValue(qint64(12345678901234567));
        QTest::newRow("fraction") << QJsonValue(1.5);
        // Holds a quote, a backslash, a Chinese character and a control character, so both
        // escaping and UTF-8 output are exercised in one id.
        QTest::newRow("string") << QJsonValue(QStringLiteral("a\"b\\中\u0001"));
        // The keys are given as z, a. QJsonObject keeps its keys sorted, so the expected encoding
        // puts a before z.
        QTest::newRow("object") << QJsonValue(QJsonObject{{"z", 1}, {"a", QJsonArray{true, QJsonValue::Null}}});
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        // Undefined stands for a request without an id member: the loop below then inserts
        // nothing.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    }

    void answersAreQtsOwnEncodings()
    {
        QFETCH(QJsonValue, id);
        QTemporaryDir tree;
        // Each name needs escaping or non-ASCII output in JSON. The list order matters as well,
        // because the file sizes grow along it and the expected listing is its reverse.
        const QStringList names{"quote\".bin",   "back\\slash.bin",  "tab\there",
                                "中文 文件.bin", "ctl\u0001\u001fx", "emoji😀.dat"};
        for (qsizetype i = 0; i < names.size(); ++i) {
            QFile file(tree.filePath(names.at(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The sizes run from 4096 to 1314816 bytes, all different, so the order by size is
            // unambiguous. The first equals min_size_bytes exactly, which shows that the limit is
            // inclusive.
            QVERIFY(file.resize(4096 + 262144 * i)); // sizes whose megabyte figures round up and down
        }
        const QJsonObject largeFiles{{"name", "find_large_files"},
                                     {"arguments", QJsonObject{{"root_path", tree.path()}, {"min_size_bytes", 4096}}}};
        // Eight requests that cover plain results, tool results, a failed tool and a protocol
        // error. Adding or removing one changes the two totals in the last check.
        const QList<QJsonObject> requests{{{"method", "initialize"}},
                                          {{"method", "tools/list"}},
                                          {{"method", "ping"}},
                                          {{"method", "tools/call"}, {"params", QJsonObject{{"name", "get_app_info"}}}},
                                          {{"method", "tools/call"}, {"params", largeFiles}},
                                          // answered again from the text written the first time
                                          {{"method", "tools/call"}, {"params", QJsonObject{{"name", "get_app_info"}}}},
                                          {{"method", "tools/call"}, {"params", QJsonObject{{"name", "no_such_tool"}}}},
                                          {{"method", "resources/list"}}};
        startServer();
        int answered = 0;
        // The loop works on a copy of each request, since the id is inserted into it.
        for (QJsonObject request : requests) {
            if (!id.isUndefined())
                request.insert("id", id);
            m_server->writeLine(compact(request));
            // This request must be skipped before the read: no line will come for it, and waiting
            // for one would fail the test.
            if (request["method"] == "resources/list" && (id.isUndefined() || id.isNull()))
                continue; // a notification of an unknown method gets no answer
            const std::optional<QByteArray> line = m_server->readLine();
            QVERIFY(line);
            const QJsonObject response = parseLine(*line);
            // Parsing and encoding again must give the same bytes. A hand-written line with a
            // space, another key order or another escape style would differ here even though it
            // means the same.
            QCOMPARE(*line, compact(response));
            // A missing id reads as Undefined and an explicit null as Null, and the two are not
            // equal. The one comparison therefore also checks that no id is invented and that null
            // is returned as null.
            QCOMPARE(response.value("id"), id);
            const QString text = toolText(response).first;
            // A failed tool's text is a plain message and not JSON, so it is left out of the
            // encoding check.
            if (request["method"] == "tools/call" && !toolText(response).second)
                QCOMPARE(text.toUtf8(), QJsonDocument::fromJson(text.toUtf8()).toJson(QJsonDocument::Indented));
            if (request["params"] == largeFiles) {
                QStringList listed;
                // Paths are made relative to the temporary directory so that they can be compared
                // with the bare names written above.
                for (const QJsonValue& file : QJsonDocument::fromJson(text.toUtf8())["files"].toArray())
                    listed.append(QDir(tree.path()).relativeFilePath(file["path"].toString()));
                QCOMPARE(listed, QStringList(names.crbegin(), names.crend())); // largest first
            }
            ++answered;
        }
        // With a null or missing id the unknown method stays unanswered, which leaves 7 of the 8.
        // Counting also proves that the skip above did not hide other requests.
        QCOMPARE(answered, id.isUndefined() || id.isNull() ? 7 : 8);
    }

    void malformedLinesDoNotStopTheReader()
    {
        startServer();
        // The blank line must produce no reply. If it did, receive() below would return that reply
        // and the later reads would be one line behind.
        m_server->writeLine("");
        m_server->writeLine("{\"id\": 5, \"method\": ");
        QJsonObject error = receive();
        // isNull() is false for a missing member, so this requires an id that is present and null:
        // the request's own id, 5, could not be read from the broken line.
        QVERIFY(error.value("id").isNull());
        QCOMPARE(errorOf(error)["code"].toInt(), -32700);
        QVERIFY(errorOf(error)["message"].toString().startsWith("Parse error: "));

        // The array is valid JSON, but batches are not supported: the server gives one parse error
        // for the whole line instead of two ping answers.
        m_server->writeLine(R"([{"id":1,"method":"ping"},{"id":2,"method":"ping"}])");
        error = receive();
        QVERIFY(error.value("id").isNull());
        QCOMPARE(errorOf(error)["code"].toInt(), -32700);

        // The reader has survived three unusable lines. Getting id 6 as the next line also shows
        // that each bad line produced no more than one error.
        QCOMPARE(send(QJsonObject{{"id", 6}, {"method", "ping"}}).value("id").toInt(), 6);
    }

    void unknownMethodEchoesItsId()
    {
        startServer();
        const QJsonObject response =
            send(QJsonObject{{"jsonrpc", "2.0"}, {"id", "req-9"}, {"method", "resources/list"}});
        QCOMPARE(response.value("id").toString(), "req-9");
        QCOMPARE(errorOf(response)["code"].toInt(), -32601);
        QCOMPARE(errorOf(response)["message"].toString(), "Method not found: resources/list");
        // Method names are case-sensitive: "Initialize" is unknown although "initialize" is
        // answered.
        QCOMPARE(errorOf(send(QJsonObject{{"id", 2}, {"method", "Initialize"}}))["code"].toInt(), -32601);
    }

    void notificationsGetNoAnswer()
    {
        startServer();
        m_server->writeLine(compact(QJsonObject{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
        m_server->writeLine(compact(QJsonObject{{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}}));
        // A null id counts as no id for an unknown method, so this line gets silence where a real
        // id would get error -32601.
        m_server->writeLine(compact(QJsonObject{{"id", QJsonValue::Null}, {"method", "resources/list"}}));
        // The next line out belongs to this request: the three before it wrote nothing.
        QCOMPARE(send(QJsonObject{{"id", 11}, {"method", "ping"}}).value("id").toInt(), 11);

        // An answered method sent as a notification still answers, without an id.
        const QJsonObject ping = send(QJsonObject{{"method", "ping"}});
        QVERIFY(ping.contains("result"));
        QVERIFY(!ping.contains("id"));
    }

    void requestsAreAnsweredInOrder()
    {
        // Both requests are written before either answer is read, so the ping is already waiting
        // while the tool runs. It must not overtake the tool's answer.
        startServer();
        m_server->writeLine(compact(toolCall(1, "get_system_metrics", {})));
        m_server->writeLine(compact(QJsonObject{{"id", 2}, {"method", "ping"}}));
        QCOMPARE(receive().value("id").toInt(), 1);
        QCOMPARE(receive().value("id").toInt(), 2);
    }

    void endOfInputExitsAfterTheLastReply()
    {
        startServer({"--mcp-http"}); // a later mode flag changes nothing
        m_server->writeLine(compact(QJsonObject{{"id", 1}, {"method", "ping"}}));
        // The input closes before the reply is read. The server has to finish the request it has
        // received and flush the answer before it acts on the end of input.
        m_server->closeInput();
        QCOMPARE(receive().value("id").toInt(), 1);
        QVERIFY(m_server->waitForExit());
        QCOMPARE(m_server->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_server->exitCode(), 0);
        // Nothing may follow the last reply: a farewell or log line on standard output would be
        // taken for a protocol message by a client.
        QCOMPARE(m_server->remainingOutput(), QByteArray());
    }

    // A client that connects and leaves without a request is a normal case: exit code 0 and not a
    // byte of output.
    void closedInputExitsSilently()
    {
        startServer();
        m_server->closeInput();
        QVERIFY(m_server->waitForExit());
        QCOMPARE(m_server->exitCode(), 0);
        QCOMPARE(m_server->remainingOutput(), QByteArray());
    }
};

TAMBERLODE_TEST_MAIN(TestMcpStdio)
#include "tst_mcpstdio.moc"
