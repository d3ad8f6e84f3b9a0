/*
 * Drives an McpHttpServer through real loopback sockets and compares status, headers and body with
 * what is expected, in several tests byte for byte. One McpServer with three small tools and one
 * listening server are shared by the test slots. initTestCase registers the tools, sets the token
 * and stores the port that send and post connect to, so nothing else works before it has run.
 * Messages logged along the way are recorded, and cleanupTestCase searches them for the token at
 * the end. Server and test live in one thread, so waiting has to keep the event loop turning.
 */
#include "mcp/HttpRequestParser.h"
#include "mcp/McpHttpServer.h"
#include "mcp/McpServer.h"
#include "support/MessageRecorder.h"
#include "support/RawHttpClient.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace tamberlode;
using tamberlode::test::HttpReply;
using tamberlode::test::RawHttpClient;

namespace {

const QByteArray kToken = "4f1c2a9e0b7d43e6a85c19f0d2b6e7a34c8f01d5e9b2a6c70d3e8f14a5b9c2d6";
const QByteArray kAuth = "Authorization: Bearer " + kToken;
// The odd capitals and the second place in the list are deliberate: the streaming tests pass only
// if the media type is found in any case and anywhere in the list.
const QByteArray kStreamAccept = "Accept: application/json, TEXT/Event-Stream";

// Builds a compact JSON-RPC request. Passing QJsonValue::Undefined as the id leaves the key out,
// which turns the request into a notification; a null id would still be written.
QByteArray rpc(const char* method, const QJsonObject& params = {}, const QJsonValue& id = 1)
{
    QJsonObject request{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("method"), method}};
    if (!id.isUndefined())
        request.insert(QStringLiteral("id"), id);
    // Empty params are dropped, so rpc("ping") sends only the id, jsonrpc and method keys.
    if (!params.isEmpty())
        request.insert(QStringLiteral("params"), params);
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

QByteArray callTool(const char* name, const QJsonObject& arguments = {})
{
    return rpc("tools/call", {{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}});
}

QJsonObject json(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

class TestMcpHttpServer : public QObject {
    Q_OBJECT

private:
    // Must stay above m_http, which takes its address: members are built in this order and
    // destroyed in reverse, so the dispatcher outlives the server using it.
    McpServer m_mcp;
    McpHttpServer m_http{&m_mcp};
    quint16 m_port = 0;
    // Made once the test runner has installed its own message handler.
    std::optional<tamberlode::test::MessageRecorder> m_messages;

    // The pieces go to exchange as a list, which lets splitRequestIsAnsweredOnceWhenComplete
    // choose where the request is cut.
    HttpReply send(const QByteArrayList& pieces) { return RawHttpClient::exchange(m_port, pieces); }
    HttpReply post(const QByteArray& body, const QByteArrayList& headers = {kAuth})
    {
        return send({RawHttpClient::post(body, headers)});
    }

private slots:
    void initTestCase()
    {
        m_messages.emplace();
        m_mcp.registerTool(QStringLiteral("steps"), QStringLiteral("counts"), {},
                           [](const QJsonObject& arguments, const McpProgressCallback& progress) {
                               const int count = arguments.value(QStringLiteral("count")).toInt();
                               // An empty callback ends the loop before its first call. With count
                               // 2 and a real callback, steps 1 and 2 are reported and then done
                               // is 2.
                               for (int i = 1; i <= count && progress; ++i)
                                   progress({{QStringLiteral("step"), i}});
                               return QJsonObject{{QStringLiteral("done"), count}};
                           });
        m_mcp.registerTool(QStringLiteral("large"), QStringLiteral("answers 64 MiB"), {},
                           [](const QJsonObject&, const McpProgressCallback&) {
                               // 64 << 20 is 67108864 characters, far more than socket buffers are
                               // expected to take, so an answer nobody reads stays pending in the
                               // server.
                               return QJsonObject{{QStringLiteral("text"), QString(64 << 20, QLatin1Char('x'))}};
                           });
        // The return type has to be spelled out: a body that only throws would otherwise be
        // deduced as void.
        m_mcp.registerTool(
            QStringLiteral("broken"), QStringLiteral("fails"), {},
            [](const QJsonObject&, const McpProgressCallback&) -> QJsonObject { throw std::runtime_error("坏了"); });
        QCOMPARE(m_http.port(), quint16(0));
        // The blanks around the token must be trimmed by the server, because kAuth carries the
        // bare token and the tests that expect success depend on it.
        m_http.setToken(QString::fromLatin1(" \t" + kToken + "\n"));
        // Port 0 lets the system pick a free port, so parallel runs don't collide.
        m_port = m_http.listen(0, QHostAddress::LocalHost);
        QVERIFY(m_port != 0);
        QCOMPARE(m_http.port(), m_port);
        // Listening again while already listening returns the same port. The count of 1 below also
        // shows that the second call logs no further line.
        QCOMPARE(m_http.listen(0, QHostAddress::LocalHost), m_port);
        QCOMPARE(m_messages->count(QtInfoMsg,
                                   QStringLiteral("[McpHttpServer] listening on 127.0.0.1:%1 "
                                                  "(MCP Streamable HTTP, POST /)")
                                       .arg(m_port)),
                 1);
    }

    void jsonReplyHasItsHeadersInOrder()
    {
        const HttpReply reply = post(rpc("ping", {}, QStringLiteral("a")), {kAuth, "Origin: http://localhost:5173"});
        // QJsonObject keeps its keys sorted, so id comes first whatever the order of insertion.
        // This body is 38 bytes long, which is the Content-Length expected below.
        const QByteArray body = R"({"id":"a","jsonrpc":"2.0","result":{}})";
        // Comparing the raw bytes fixes the order and spelling of the headers, which a lookup by
        // name would not notice.
        QCOMPARE(reply.raw,
                 "HTTP/1.1 200 OK\r\n"
                 "Content-Type: application/json; charset=utf-8\r\n"
                 "Content-Length: "
                     + QByteArray::number(body.size())
                     + "\r\n"
                       "Cache-Control: no-store\r\n"
                       "Connection: close\r\n"
                       "Access-Control-Allow-Origin: http://localhost:5173\r\n"
                       "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
                       "Access-Control-Allow-Headers: Content-Type, Mcp-Session-Id\r\n"
                       "Access-Control-Max-Age: 3600\r\n"
                       "\r\n"
                     + body);
        QVERIFY(reply.closedByPeer);
    }

    void unauthorizedCarriesTheChallengeLast()
    {
        // The token lacks its last character, so it is a true prefix of the right one; a
        // comparison that stopped at the shorter length would accept it. No Origin is sent, hence
        // no Access-Control headers in the reply.
        const HttpReply reply = post(rpc("ping"), {"Authorization: Bearer " + kToken.chopped(1)});
        const QByteArray body = R"({"error":"missing or invalid Bearer token"})";
        QCOMPARE(reply.raw,
                 "HTTP/1.1 401 Unauthorized\r\n"
                 "Content-Type: application/json; charset=utf-8\r\n"
                 "Content-Length: "
                     + QByteArray::number(body.size())
                     + "\r\n"
                       "Cache-Control: no-store\r\n"
                       "Connection: close\r\n"
                       "WWW-Authenticate: Bearer realm=\"mcp\"\r\n"
                       "\r\n"
                     + body);
    }

    // Each row holds the exact request bytes, the expected status and body, and whether the
    // Access-Control headers are present. Those depend on the Origin sent, so a row with a local
    // Origin expects them even on an error, except where the request line itself can't be parsed.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cors");

        const QByteArray ping = rpc("ping");
        const QByteArray notFound = R"({"error":"MCP endpoint is POST /"})";
        const QByteArray unauthorized = R"({"error":"missing or invalid Bearer token"})";
        const QByteArray local = "Origin: http://127.0.0.1";

        QTest::newRow("foreign origin") << RawHttpClient::post(ping, {kAuth, "Origin: https://example.com"}) << 403
                                        << QByteArray(R"({"error":"Origin not allowed"})") << false;
        // The host starts with localhost but goes on, so matching the origin by prefix alone would
        // let it in.
        QTest::newRow("look-alike origin") << RawHttpClient::post(ping, {kAuth, "Origin: http://localhost.evil"}) << 403
                                           << QByteArray(R"({"error":"Origin not allowed"})") << false;
        QTest::newRow("get") << QByteArray("GET / HTTP/1.1\r\n" + kAuth + "\r\n\r\n") << 404 << notFound << false;
        // Methods are case-sensitive: with a valid token and the right path, post in lower case
        // still gets the 404.
        QTest::newRow("lower-case post") << QByteArray("post / HTTP/1.1\r\n" + kAuth + "\r\n" + local + "\r\n\r\n")
                                         << 404 << notFound << true;
        QTest::newRow("other path") << QByteArray("POST /mcp HTTP/1.1\r\n" + kAuth + "\r\n\r\n") << 404 << notFound
                                    << false;
        // The target is compared whole, query included, so /?x=1 is not the endpoint.
        QTest::newRow("path with query") << QByteArray("POST /?x=1 HTTP/1.1\r\n" + kAuth + "\r\n\r\n") << 404
                                         << notFound << false;
        QTest::newRow("no token") << RawHttpClient::post(ping, {local}) << 401 << unauthorized << true;
        QTest::newRow("wrong token") << RawHttpClient::post(ping, {"Authorization: Bearer " + QByteArray(64, 'a')})
                                     << 401 << unauthorized << false;
        // One character follows the complete token, the counterpart to the shortened token in
        // unauthorizedCarriesTheChallengeLast.
        QTest::newRow("token one byte long")
            << RawHttpClient::post(ping, {kAuth + "0"}) << 401 << unauthorized << false;
        QTest::newRow("lower-case scheme")
            << RawHttpClient::post(ping, {"authorization: bearer " + kToken}) << 401 << unauthorized << false;
        // The array is valid JSON, so the parser has no error to report and its text reads "no
        // error occurred". The request is refused because its top level is not an object.
        QTest::newRow("array body") << RawHttpClient::post("[1,2]", {kAuth, local}) << 400
                                    << QByteArray(
                                           R"({"error":{"code":-32700,"message":"Parse error: no error occurred"},)"
                                           R"("id":null,"jsonrpc":"2.0"})")
                                    << true;
        // Without a Content-Length the body counts as empty and the trailing {} is not read. Qt
        // reports "illegal value" for empty input, whereas {} would have parsed.
        QTest::newRow("no length") << QByteArray("POST / HTTP/1.1\r\n" + kAuth + "\r\n\r\n{}") << 400
                                   << QByteArray(R"({"error":{"code":-32700,"message":"Parse error: illegal value"},)"
                                                 R"("id":null,"jsonrpc":"2.0"})")
                                   << false;
        // The version is missing from the request line. The local Origin earns no Access-Control
        // headers here, unlike in the other rows that send it.
        QTest::newRow("malformed line") << QByteArray("POST /\r\n" + local + "\r\n\r\n") << 400
                                        << QByteArray(R"({"error":"Malformed request line"})") << false;
        QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\n" + kAuth + "\r\nContent-Length: -1\r\n\r\n"
                                                       + ping)
                                         << 400 << QByteArray(R"({"error":"Invalid Content-Length"})") << false;
        // The number must be the whole value: reading just the leading 12 would accept this
        // request.
        QTest::newRow("length not a number")
            << QByteArray("POST / HTTP/1.1\r\n" + kAuth + "\r\nContent-Length: 12abc\r\n\r\n" + ping) << 400
            << QByteArray(R"({"error":"Invalid Content-Length"})") << false;
        // A preflight request carries no credentials, so OPTIONS has to be answered without a
        // token, and here on a path that is not the endpoint.
        QTest::newRow("options without token")
            << QByteArray("OPTIONS /anything HTTP/1.1\r\n" + local + "\r\n\r\n") << 204 << QByteArray() << true;
        QTest::newRow("options without origin")
            << QByteArray("OPTIONS / HTTP/1.1\r\n\r\n") << 204 << QByteArray() << false;
        // The head never reaches its blank line, so the 431 has to come while it is still
        // arriving; waiting for a complete head would leave the client without this answer.
        QTest::newRow("oversized head") << QByteArray("POST / HTTP/1.1\r\nX-Filler: " + QByteArray(70000, 'a')) << 431
                                        << QByteArray(R"({"error":"Request head too large"})") << false;
    }

    void refusals()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cors);
        const HttpReply reply = send({wire});
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
        // Holds for the 204 rows too, where the empty body gives a Content-Length of 0.
        QCOMPARE(reply.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(reply.hasHeader("Access-Control-Allow-Origin"), cors);
        QCOMPARE(reply.hasHeader("Access-Control-Max-Age"), cors);
        // The challenge belongs to 401 alone; the 403 and 404 rows must not carry it.
        QCOMPARE(reply.hasHeader("WWW-Authenticate"), status == 401);
        QVERIFY(reply.closedByPeer);
    }

    void oversizedBodyIsRefusedFromTheHeadAlone()
    {
        // 1048577 is 1 MiB plus one byte. No body follows, so the refusal can rest only on the
        // declared length.
        const QByteArray head = "POST / HTTP/1.1\r\n" + kAuth + "\r\nContent-Length: 1048577\r\n\r\n";
        const HttpReply reply = send({head});
        QCOMPARE(reply.status, 413);
        QCOMPARE(reply.reason, QByteArray("Payload Too Large"));
        QCOMPARE(reply.body, QByteArray(R"({"error":"Body too large"})"));
    }

    void bodyAtTheLimitIsRead()
    {
        QByteArray body = rpc("ping");
        // Spaces after the JSON value are legal whitespace, so the body reaches exactly
        // kMaxBodyBytes and still parses as the same ping.
        body += QByteArray(HttpRequestParser::kMaxBodyBytes - body.size(), ' ');
        const HttpReply reply = post(body);
        QCOMPARE(reply.status, 200);
        QCOMPARE(json(reply.body).value(QStringLiteral("id")).toInt(), 1);
    }

    void splitRequestIsAnsweredOnceWhenComplete()
    {
        const QByteArray wire = RawHttpClient::post(rpc("initialize"), {kAuth});
        const qsizetype headEnd = wire.indexOf("\r\n\r\n");
        const QByteArray second = RawHttpClient::post(rpc("ping", {}, 2), {kAuth});
        // The cuts fall after 5 bytes, after 25, between the two line breaks that end the head,
        // and one byte into the body. The parser must therefore join a terminator that arrives in
        // halves. The last piece also carries a whole second request, which must not get an answer
        // on this connection.
        const HttpReply reply = send({wire.left(5), wire.mid(5, 20), wire.mid(25, headEnd - 25 + 2),
                                      wire.mid(headEnd + 2, 3), wire.mid(headEnd + 5) + second});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.raw.count("HTTP/1.1"), 1);
        const QJsonObject answer = json(reply.body);
        QCOMPARE(answer.value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(answer.value(QStringLiteral("result"))[QStringLiteral("protocolVersion")].toString(),
                 QStringLiteral("2024-11-05"));
    }

    void notificationIsAccepted()
    {
        // With no id there is nothing to answer: the reply is 202 with an empty body, and its
        // length is still stated as 0.
        const HttpReply reply = post(rpc("notifications/initialized", {}, QJsonValue::Undefined));
        QCOMPARE(reply.status, 202);
        QCOMPARE(reply.reason, QByteArray("Accepted"));
        QCOMPARE(reply.body, QByteArray());
        QCOMPARE(reply.header("Content-Length"), QByteArray("0"));
    }

    // An exception inside a tool is reported in the result through isError, not as an HTTP error,
    // so the status stays 200. The Chinese text also checks that the message survives as UTF-8.
    void toolFailureIsAnOrdinaryReply()
    {
        const HttpReply reply = post(callTool("broken"));
        QCOMPARE(reply.status, 200);
        const QJsonObject result = json(reply.body).value(QStringLiteral("result")).toObject();
        QCOMPARE(result.value(QStringLiteral("isError")).toBool(), true);
        QCOMPARE(result.value(QStringLiteral("content"))[0][QStringLiteral("text")].toString(),
                 QStringLiteral("Tool 'broken' failed: 坏了"));
    }

    void streamCarriesProgressThenMessageThenEnd()
    {
        const HttpReply reply = post(callTool("steps", {{QStringLiteral("count"), 2}}),
                                     {kAuth, kStreamAccept, "Origin: http://[::1]:8080"});
        // A streamed head has no Content-Length, since the size isn't known when it is sent;
        // closing the connection ends the body. The origin is the IPv6 loopback with a port, which
        // counts as local too.
        const QByteArray head = "HTTP/1.1 200 OK\r\n"
                                "Content-Type: text/event-stream; charset=utf-8\r\n"
                                "Cache-Control: no-store\r\n"
                                "Connection: keep-alive\r\n"
                                "X-Accel-Buffering: no\r\n"
                                "Access-Control-Allow-Origin: http://[::1]:8080\r\n\r\n";
        QVERIFY(reply.raw.startsWith(head));
        QVERIFY(reply.closedByPeer);
        QVERIFY(reply.body.startsWith("event: progress\ndata: {\"step\":1}\n\n"
                                      "event: progress\ndata: {\"step\":2}\n\n"
                                      "event: message\ndata: {"));
        QVERIFY(reply.body.endsWith("}\n\ndata: [DONE]\n\n"));

        const auto events = reply.events();
        // With count 2 these are two progress events, the message and the closing [DONE], so the
        // message is at index 2.
        QCOMPARE(events.size(), 4);
        const QJsonObject message = json(events.at(2).second);
        QCOMPARE(message.value(QStringLiteral("id")).toInt(), 1);
        const QString text =
            message.value(QStringLiteral("result"))[QStringLiteral("content")][0][QStringLiteral("text")].toString();
        // The tool's object travels as JSON text inside the JSON answer, so it has to be parsed a
        // second time.
        QCOMPARE(json(text.toUtf8()).value(QStringLiteral("done")).toInt(), 2);
    }

    void jsonFormHasNoProgress()
    {
        const HttpReply reply =
            post(callTool("steps", {{QStringLiteral("count"), 3}}), {kAuth, "Accept: application/json"});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // The tool's own result has only the key done, so the word step could get into the body
        // only through a progress report.
        QVERIFY(!reply.body.contains("step"));
    }

    // Asking for a stream changes the answer to a notification: 200 in place of 202, and no
    // message event, because there is no response object to send.
    void streamedNotificationIsHeadAndEndOnly()
    {
        const HttpReply reply =
            post(rpc("notifications/initialized", {}, QJsonValue::Undefined), {kAuth, kStreamAccept});
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.hasHeader("Access-Control-Allow-Origin"));
        QVERIFY(!reply.hasHeader("Content-Length"));
        QCOMPARE(reply.body, QByteArray("data: [DONE]\n\n"));
    }

    void silentClientIsAbortedByTheWatchdog()
    {
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, m_port);
        // This blocks without running the event loop, yet it succeeds because the kernel completes
        // the connection before the server accepts it.
        QVERIFY(silent.waitForConnected(3000));
        silent.write("POST / HTTP/1.1\r\n");
        QElapsedTimer clock;
        clock.start();
        // qWaitFor runs the event loop, which the server needs in order to accept the socket and
        // fire its timer. The connection must end within 8 seconds, but not before 4.5, and
        // without a single byte of reply.
        QVERIFY(QTest::qWaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, 8000));
        QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(silent.readAll(), QByteArray());
    }

    // Clients that never read a large answer: each is cut off once it has taken nothing for
    // the watchdog's time, instead of holding the answer in memory.
    void unreadAnswersAreAbortedByTheWatchdog()
    {
        // Accepted sockets are children of the QTcpServer, so counting its children shows how many
        // connections the server still holds.
        QTcpServer* listener = m_http.findChild<QTcpServer*>();
        QVERIFY(listener);
        // QTcpSocket can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 2; ++i) {
            auto& client = clients.emplace_back(std::make_unique<QTcpSocket>());
            client->setReadBufferSize(1); // Qt stops reading; the kernel's buffers fill and stay full
            client->connectToHost(QHostAddress::LocalHost, m_port);
            QVERIFY(client->waitForConnected(3000));
            client->write(RawHttpClient::post(callTool("large"), {kAuth}));
            QVERIFY(client->waitForBytesWritten(3000));
        }
        // Waits for both connections to be there first; otherwise the wait for 0 could succeed
        // before either was accepted. The exact 2 also needs the sockets of earlier tests to be
        // gone.
        QTRY_COMPARE_WITH_TIMEOUT(listener->findChildren<QTcpSocket*>().size(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(listener->findChildren<QTcpSocket*>().size(), 0, 20000);
    }

    void busyPortFails()
    {
        QTcpServer occupant;
        // Kept listening until the end of the test, so the port is certain to be taken when the
        // second server asks for it.
        QVERIFY(occupant.listen(QHostAddress::LocalHost));
        McpHttpServer second(&m_mcp);
        QCOMPARE(second.listen(occupant.serverPort(), QHostAddress::LocalHost), quint16(0));
        QCOMPARE(second.port(), quint16(0));
        // The recorder is shared by the whole run, so another test that provoked a failed listen
        // before this one would change the count.
        QCOMPARE(m_messages->count(QtWarningMsg, QStringLiteral("[McpHttpServer] listen failed:")), 1);
    }

    // A token made of blanks has nothing left after trimming. It must not turn the check off, nor
    // match a request whose credential is empty as well; a well-formed token is refused too.
    void emptyTokenRefusesEverything()
    {
        McpHttpServer open(&m_mcp);
        open.setToken(QStringLiteral("   "));
        const quint16 port = open.listen(0, QHostAddress::LocalHost);
        QCOMPARE(RawHttpClient::exchange(port, {RawHttpClient::post(rpc("ping"), {"Authorization: Bearer "})}).status,
                 401);
        QCOMPARE(RawHttpClient::exchange(port, {RawHttpClient::post(rpc("ping"), {kAuth})}).status, 401);
    }

    // Qt Test calls this after the other slots, so the search covers what was logged for accepted,
    // refused and aborted requests alike.
    void cleanupTestCase()
    {
        for (const auto& message : m_messages->messages())
            QVERIFY2(!message.text.contains(QString::fromLatin1(kToken)), qPrintable(message.text));
    }
};

TAMBERLODE_TEST_MAIN(TestMcpHttpServer)
#include "tst_mcphttpserver.moc"
