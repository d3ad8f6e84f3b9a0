// tamber-lode --mcp-http as a child process, spoken to over real loopback sockets. Each
// child gets a sandbox of its own, so its stored token starts out as the test sets it.

#include "support/ChildProcess.h"
#include "support/RawHttpClient.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

#include <memory>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tamberlode;
using test::HttpReply;
using test::RawHttpClient;

namespace {

// start() compares the third line with this whole text, so the wording printed by the program and
// this constant must change together.
const QByteArray kFirstRunLine = "MCP_HTTP_TOKEN_FIRST_RUN=1  # token 已自动生成并持久化, 下次启动会读同一 token";
// Naming text/event-stream here is what makes the server answer as a stream instead of a single
// JSON body.
const QByteArray kStreamAccept = "Accept: application/json, text/event-stream";

// Builds a JSON-RPC message on one line. An id of 0 is left out, which turns the request into a
// notification, and empty params are left out too.
QByteArray rpc(int id, const char* method, const QJsonObject& params = {})
{
    QJsonObject request{{"jsonrpc", "2.0"}, {"method", method}};
    if (id > 0)
        request.insert("id", id);
    if (!params.isEmpty())
        request.insert("params", params);
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that are not a JSON object give an empty object, so a bad body shows up in the comparison
// of its fields.
QJsonObject json(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// What a started child printed, and the child itself.
struct HttpChild {
    // Held by pointer so that a test can end the child early with reset() while its token stays
    // here for comparing.
    std::unique_ptr<test::ChildProcess> process = std::make_unique<test::ChildProcess>();
    quint16 port = 0;
    QByteArray token;
    // Set by start() from whether the program announced that its token was newly made and stored.
    bool firstRun = false;

    QByteArray bearer() const { return "Authorization: Bearer " + token; }
    // Sends one request with the right token placed before the caller's headers. Tests that need a
    // missing or wrong token build the bytes themselves and call exchange() directly.
    HttpReply post(const QByteArray& body, QByteArrayList headers = {}) const
    {
        headers.prepend(bearer());
        return RawHttpClient::exchange(port, {RawHttpClient::post(body, headers)});
    }
};

} // namespace

// One long-lived child answers the protocol tests, while tests about the stored token start
// children of their own. A child takes its environment when it starts, so the order is always the
// same: fresh home, then prepared files, then start().
class TestMcpHttpMode : public QObject {
    Q_OBJECT

    // The child of the protocol tests; the others start their own.
    HttpChild m_server;
    // emplace() destroys the sandbox in place before it makes the next one, so a test must be done
    // with the old folders when it asks for new ones.
    std::optional<test::TestSandbox> m_childHome;

    // Later children see a fresh HOME and XDG folders: they inherit this environment.
    void useFreshHome() { m_childHome.emplace(); }

    // Writes a settings file that holds just the token, for a child started afterwards. The value
    // goes into the file as given, so the caller supplies the quotes that keep its blanks.
    static void storeToken(const QByteArray& iniValue)
    {
        const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TamberLode");
        QVERIFY(QDir().mkpath(dir));
        QFile conf(dir + QStringLiteral("/TamberLode.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[mcp]\nhttpToken=" + iniValue + "\n");
    }

    // Reads the variable at every call, because the path moves with each fresh home.
    static QString settingsFile()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TamberLode/TamberLode.conf");
    }

    static QString keyFile()
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/TamberLode/shared/secret.key");
    }

    // A fresh home has no application folder yet, so the parent folders are created first.
    static void makeFifo(const QString& path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }

    // Starts the program and reads its lines in the fixed order port, token, optional first-run
    // notice. The default port 0 lets the system choose a free one, so children can run side by
    // side.
    static void start(HttpChild& child, const QStringList& arguments = {"--mcp-http", "0"})
    {
        QVERIFY2(child.process->start("tamber-lode", arguments), qPrintable(child.process->errorString()));
        const std::optional<QByteArray> portLine = child.process->readLine();
        // Without a port line the child did not come up, so its error output becomes the failure
        // message.
        if (!portLine || !portLine->startsWith("MCP_HTTP_PORT="))
            QFAIL(child.process->standardError().constData());
        // 14 is the length of "MCP_HTTP_PORT=", and 15 below that of "MCP_HTTP_TOKEN=". Text that
        // is not a number converts to 0, which the next check refuses.
        child.port = quint16(portLine->mid(14).toUInt());
        QVERIFY(child.port != 0);
        const std::optional<QByteArray> tokenLine = child.process->readLine();
        QVERIFY(tokenLine && tokenLine->startsWith("MCP_HTTP_TOKEN="));
        child.token = tokenLine->mid(15);
        // All lines are flushed together, so a third one is there at once or not at all.
        const std::optional<QByteArray> third = child.process->readLine(300);
        child.firstRun = third.has_value();
        if (third)
            QCOMPARE(*third, kFirstRunLine);
    }

private slots:
    void initTestCase()
    {
        useFreshHome();
        start(m_server);
        QVERIFY(m_server.firstRun);
        // A new token has 64 lower-case hex digits, which is 32 bytes.
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromLatin1(m_server.token)).hasMatch());
    }

    void initializeIsCompactJson()
    {
        // The client asks for a protocol version the server does not know. That is no error: the
        // server answers with the version it speaks.
        const HttpReply reply = m_server.post(rpc(1, "initialize", {{"protocolVersion", "2099-01-01"}}));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        const QJsonObject answer = json(reply.body);
        // Parsing the body and writing it again in compact form must give the same bytes, which
        // proves that there is no extra white space.
        QCOMPARE(reply.body, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        QCOMPARE(answer["id"].toInt(), 1);
        QCOMPARE(answer["result"]["protocolVersion"].toString(), QStringLiteral("2024-11-05"));
        QCOMPARE(answer["result"]["serverInfo"]["name"].toString(), QStringLiteral("tamber-lode"));
    }

    void toolsAreListed()
    {
        const QJsonObject answer = json(m_server.post(rpc(2, "tools/list")).body);
        const QJsonArray tools = answer["result"]["tools"].toArray();
        QStringList names;
        for (const QJsonValue& tool : tools)
            names.append(tool["name"].toString());
        QVERIFY2(names.contains("get_app_info"), qPrintable(names.join(',')));
    }

    void toolCallAsJsonAndAsStream()
    {
        // The same bytes, id included, are sent in both forms, so the two answers can be compared
        // as a whole.
        const QByteArray call = rpc(3, "tools/call", {{"name", "get_app_info"}});
        const HttpReply plain = m_server.post(call);
        QCOMPARE(plain.status, 200);
        const QJsonObject result = json(plain.body)["result"].toObject();
        QCOMPARE(result["isError"].toBool(), false);
        QCOMPARE(json(result["content"][0]["text"].toString().toUtf8())["version"].toString(), QStringLiteral("0.3.0"));

        // An allowed origin is returned in the reply header as it was sent, port included, so that
        // the page may read the answer.
        const HttpReply stream = m_server.post(call, {kStreamAccept, "Origin: http://localhost:6274"});
        QCOMPARE(stream.status, 200);
        QCOMPARE(stream.header("Content-Type"), QByteArray("text/event-stream; charset=utf-8"));
        QCOMPARE(stream.header("Access-Control-Allow-Origin"), QByteArray("http://localhost:6274"));
        const auto events = stream.events();
        // The stream holds one message event with the complete answer and then an unnamed event
        // that marks the end.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).first, QByteArray("message"));
        QCOMPARE(json(events.at(0).second), json(plain.body));
        QCOMPARE(events.at(1), qMakePair(QByteArray(), QByteArray("[DONE]")));
    }

    void notificationIsAccepted()
    {
        // The id 0 makes this a notification, which gets no JSON-RPC answer: the status is 202 and
        // the body is empty.
        const HttpReply reply = m_server.post(rpc(0, "notifications/initialized"));
        QCOMPARE(reply.status, 202);
        QCOMPARE(reply.body, QByteArray());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("status");

        const QByteArray ping = rpc(4, "ping");
        // The data function can use the token because initTestCase() has already started the
        // server when the rows are built.
        const QByteArray bearer = m_server.bearer();
        QTest::newRow("no token") << RawHttpClient::post(ping, {}) << 401;
        QTest::newRow("wrong token") << RawHttpClient::post(ping, {"Authorization: Bearer " + QByteArray(64, '0')})
                                     << 401;
        QTest::newRow("token one byte short") << RawHttpClient::post(ping, {bearer.chopped(1)}) << 401;
        QTest::newRow("foreign origin") << RawHttpClient::post(ping, {bearer, "Origin: https://example.com"}) << 403;
        QTest::newRow("look-alike origin")
            << RawHttpClient::post(ping, {bearer, "Origin: http://localhost.evil"}) << 403;
        // A browser sends its preflight request without credentials, so OPTIONS must be answered
        // without a token.
        QTest::newRow("options") << QByteArray("OPTIONS / HTTP/1.1\r\nOrigin: http://127.0.0.1:3000\r\n\r\n") << 204;
        // 1048577 is one byte more than 1 MiB. No body follows the head, so the refusal has to
        // come from the declared length alone and not after reading the data.
        QTest::newRow("body over the limit")
            << QByteArray("POST / HTTP/1.1\r\n" + bearer + "\r\nContent-Length: 1048577\r\n\r\n") << 413;
        // The token is right, so this row shows that the method itself is turned away.
        QTest::newRow("get is not the endpoint") << QByteArray("GET / HTTP/1.1\r\n" + bearer + "\r\n\r\n") << 404;
    }

    void refusals()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, status);
        const HttpReply reply = RawHttpClient::exchange(m_server.port, {wire});
        QCOMPARE(reply.status, status);
        // The challenge header belongs to 401 and must be absent from every other status.
        QCOMPARE(reply.hasHeader("WWW-Authenticate"), status == 401);
        // Without this header a browser keeps the reply from the page that asked, so a refused
        // origin must not receive it.
        if (status == 403)
            QVERIFY(!reply.hasHeader("Access-Control-Allow-Origin"));
        if (status == 204)
            QCOMPARE(reply.header("Access-Control-Allow-Methods"), QByteArray("POST, OPTIONS"));
    }

    // Pieces of 9 bytes cut through the request line and the header names, so the server has to
    // collect the head over several reads before it parses it.
    void headSplitAcrossWrites()
    {
        const QByteArray wire = RawHttpClient::post(rpc(5, "ping"), {m_server.bearer()});
        QByteArrayList pieces;
        for (qsizetype at = 0; at < wire.size(); at += 9)
            pieces.append(wire.mid(at, 9));
        const HttpReply reply = RawHttpClient::exchange(m_server.port, pieces);
        QCOMPARE(reply.status, 200);
        QCOMPARE(json(reply.body)["id"].toInt(), 5);
    }

    void tokenIsStoredAndReused()
    {
        useFreshHome();
        HttpChild first;
        start(first);
        QVERIFY(first.firstRun);
        // Ends the first child before the second starts, so the token can reach the second only
        // through the files in the shared home.
        first.process.reset();

        HttpChild second;
        start(second);
        QVERIFY(!second.firstRun);
        QCOMPARE(second.token, first.token);
        QCOMPARE(second.post(rpc(6, "ping")).status, 200);
        const QByteArray log = second.process->standardError();
        QVERIFY2(log.contains("[McpHttpServer] listening on 127.0.0.1:"), log.constData());
        // The log may name the address but must never show the token.
        QVERIFY(!log.contains(second.token));
    }

    // With the key file refused, a fresh token holds for this run only and the stored one is kept.
    void tokenThatCannotBeStoredIsNotAnnouncedAsStored()
    {
        useFreshHome();
        HttpChild first;
        start(first);
        first.process.reset();
        const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TamberLode/TamberLode.conf");
        const QByteArray storedBefore = fileContent(conf);
        // Read permission for others is enough for the key file to be refused, so the stored token
        // cannot be opened in the second run.
        QVERIFY(QFile::setPermissions(qEnvironmentVariable("XDG_DATA_HOME")
                                          + QStringLiteral("/TamberLode/shared/secret.key"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

        HttpChild second;
        start(second);
        QVERIFY(second.token != first.token);
        QVERIFY(!second.firstRun);
        QVERIFY(second.process->standardError().contains("仅在本次运行中有效"));
        QCOMPARE(second.post(rpc(9, "ping")).status, 200);
        QCOMPARE(fileContent(conf), storedBefore);
    }

    // A new token that does not reach the disk is printed for this run, never announced as
    // kept; whatever stood in the store's place is left as it was, and the program starts.
    void tokenNotAnnouncedWhenStoreCannotTakeIt_data()
    {
        // The obstacle selects a branch in the test; the warning tells which part of the program
        // has to report the trouble, the settings or the key.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QByteArray>("warning");
        QTest::newRow("read-only settings file") << "read-only" << QByteArray("[SettingsService]");
        QTest::newRow("disk full while saving settings") << "file size limit" << QByteArray("[SettingsService]");
        QTest::newRow("settings file is a FIFO") << "settings fifo" << QByteArray("[SettingsService]");
        QTest::newRow("key file is a FIFO") << "key fifo" << QByteArray("[Dpapi]");
    }

    void tokenNotAnnouncedWhenStoreCannotTakeIt()
    {
        QFETCH(QString, obstacle);
        QFETCH(QByteArray, warning);
        useFreshHome();
        HttpChild child;
        // The stored token is a single blank, which counts as none, so the program must make a new
        // one and try to save it. The theme line stands for other settings that a failed save must
        // not lose.
        const QByteArray oldSettings = "[ui]\nthemeMode=dark\n\n[mcp]\nhttpToken=\" \"\n";
        if (obstacle == "read-only" || obstacle == "file size limit") {
            QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
            QFile conf(settingsFile());
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(oldSettings);
        }
        // Every obstacle must be in place before start(). The old settings take 41 bytes and so
        // fit under the limit of 96 on their own.
        if (obstacle == "read-only") {
            // File permissions do not hold root back, so the obstacle would not exist and the save
            // would succeed.
            if (::geteuid() == 0)
                QSKIP("root writes a read-only file all the same");
            QVERIFY(QFile::setPermissions(settingsFile(), QFile::ReadOwner));
        } else if (obstacle == "file size limit") {
            // Room for the key file, none for the settings file once it holds the sealed token.
            child.process->limitResource(RLIMIT_FSIZE, 96);
        } else if (obstacle == "settings fifo") {
            makeFifo(settingsFile());
        } else {
            makeFifo(keyFile());
        }
        // With a FIFO in place, a child that opened it and waited would never print its port line,
        // so start() also proves that the program does not hang.
        start(child);
        QVERIFY(!child.firstRun);
        QCOMPARE(child.post(rpc(10, "ping")).status, 200);
        const QByteArray log = child.process->standardError();
        QVERIFY2(log.contains(warning), log.constData());
        // Only these two obstacles begin with a regular settings file. Reading a FIFO here would
        // make the test itself wait.
        if (obstacle == "read-only" || obstacle == "file size limit")
            QCOMPARE(fileContent(settingsFile()), oldSettings);
    }

    // The values are quoted because the INI format drops blanks around an unquoted value before
    // the program could trim them.
    void storedTokenIsTrimmed_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("printed"); // empty: a new one is generated

        QTest::newRow("blanks only") << QByteArray("\"   \"") << QByteArray();
        QTest::newRow("padded") << QByteArray("\"  tok-123  \"") << QByteArray("tok-123");
    }

    void storedTokenIsTrimmed()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, printed);
        useFreshHome();
        storeToken(stored);
        HttpChild child;
        start(child);
        // An empty expectation means that the blanks left no token, so a new one is made and
        // announced. A token that was only padded is used as stored, without the notice.
        QCOMPARE(child.firstRun, printed.isEmpty());
        if (!printed.isEmpty())
            QCOMPARE(child.token, printed);
        QCOMPARE(child.post(rpc(7, "ping")).status, 200);
    }

    // Bad port arguments do not stop the program: each of these rows must still lead to a server
    // that answers. PORT is a placeholder that the test replaces with a real number.
    void portArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{"--mcp-http"};
        QTest::newRow("out of range") << QStringList{"--mcp-http", "65536"};
        QTest::newRow("negative") << QStringList{"--mcp-http", "-1"};
        QTest::newRow("the other mode flag") << QStringList{"--mcp-http", "--mcp-stdio"};
        QTest::newRow("chosen port") << QStringList{"--mcp-http", "PORT"};
    }

    void portArgument()
    {
        QFETCH(QStringList, arguments);
        quint16 chosen = 0;
        if (arguments.last() == "PORT") {
            // Listening without a port number gets a free one from the system. The probe goes out
            // of scope at the end of this block, which releases the port before the child asks for
            // it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            chosen = probe.serverPort();
            arguments.last() = QString::number(chosen);
        }
        HttpChild child;
        start(child, arguments);
        // Only the chosen port has to match; for the other rows any port that answers will do.
        if (chosen != 0)
            QCOMPARE(child.port, chosen);
        QCOMPARE(child.post(rpc(8, "ping")).status, 200);
    }

    void busyPortFailsWithExitCodeTwo()
    {
        useFreshHome();
        // Lives until the end of the test, so the port stays taken while the child tries to listen
        // on it.
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost));
        test::ChildProcess failing;
        QVERIFY(failing.start("tamber-lode", {"--mcp-http", QString::number(occupant.serverPort())}));
        QVERIFY(failing.waitForExit());
        QCOMPARE(failing.exitStatus(), QProcess::NormalExit);
        QCOMPARE(failing.exitCode(), 2);
        // Nothing may reach standard output, since a caller reading it would take a port or token
        // line for a running server.
        QCOMPARE(failing.remainingOutput(), QByteArray());
        QVERIFY(failing.standardError().contains("Failed to start MCP HTTP server\n"));

        // The token made in the failed run was stored all the same.
        HttpChild next;
        start(next);
        // No first-run notice means that this child found a token in the home it shares with the
        // failed run.
        QVERIFY(!next.firstRun);
    }
};

TAMBERLODE_TEST_MAIN(TestMcpHttpMode)
#include "tst_mcphttpmode.moc"
