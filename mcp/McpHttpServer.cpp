/*
 * Accepts connections, gathers the bytes of each until a request is complete, then checks origin,
 * method, path and token in that order before the body is parsed and passed to the McpServer. The
 * Accept header decides whether the reply leaves as one JSON body or as events. What belongs to a
 * connection hangs on its socket, the buffer as a property and the watchdog as a child timer, so
 * both go when the socket is deleted.
 */
#include "mcp/McpHttpServer.h"

#include "mcp/HttpRequestParser.h"
#include "mcp/McpHttpGuard.h"
#include "mcp/McpHttpResponse.h"
#include "mcp/McpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tamberlode {

namespace {

// Runs from the moment of accepting. Incoming bytes do not restart it, so a request has to be
// complete within these five seconds.
constexpr int kWatchdogMs = 5000;
constexpr char kWatchdogName[] = "watchdog";

// An answer gets the full watchdog time to be taken, however long the tool ran before it.
void restartWatchdog(QTcpSocket* socket)
{
    if (auto* watchdog = socket->findChild<QTimer*>(QString::fromLatin1(kWatchdogName), Qt::FindDirectChildrenOnly))
        watchdog->start(kWatchdogMs);
}
const char* const kBufferProperty = "buf";

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool isConnected(const QTcpSocket* socket)
{
    // A QPointer whose socket was deleted arrives here as null and counts as not connected.
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void writeEvent(QTcpSocket* socket, const QByteArray& name, const QByteArray& payload)
{
    socket->write(McpHttpResponse::event(name, payload));
    // The tool runs on this thread and may hold up the event loop; without the flush, progress
    // could sit in the buffer until the tool is done.
    socket->flush();
}

} // namespace

McpHttpServer::McpHttpServer(McpServer* server, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &McpHttpServer::acceptConnections);
}

quint16 McpHttpServer::listen(quint16 port, const QHostAddress& address)
{
    if (m_listener->isListening())
        return m_listener->serverPort();
    if (!m_listener->listen(address, port)) {
        qWarning().noquote() << "[McpHttpServer] listen failed:" << m_listener->errorString();
        return 0;
    }
    // Read back from the listener, because port 0 lets the system choose one.
    const quint16 bound = m_listener->serverPort();
    qInfo().noquote() << QStringLiteral("[McpHttpServer] listening on %1:%2 (MCP Streamable HTTP, POST /)")
                             .arg(address.toString(), QString::number(bound));
    return bound;
}

quint16 McpHttpServer::port() const
{
    return m_listener->isListening() ? m_listener->serverPort() : 0;
}

void McpHttpServer::setToken(const QString& token)
{
    // The parser trims header values, so a token ending in a blank could otherwise not be matched.
    m_token = token.trimmed().toUtf8();
}

void McpHttpServer::acceptConnections()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        auto* watchdog = new QTimer(socket);
        watchdog->setObjectName(QString::fromLatin1(kWatchdogName));
        watchdog->setSingleShot(true);
        // Also while an answer is still queued: a client that stopped reading would hold the
        // whole answer in memory for as long as it likes.
        connect(watchdog, &QTimer::timeout, socket, [socket] {
            // abort() drops unsent output at once, whereas disconnectFromHost() would go on
            // waiting for the client to take it.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
        });
        // Once answered, the time runs from the last bytes the client took.
        connect(socket, &QTcpSocket::bytesWritten, watchdog, [watchdog] { watchdog->start(kWatchdogMs); });
        watchdog->start(kWatchdogMs);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The receiver has to be `this`: stopReading() cuts exactly the connections between the
        // socket's readyRead and this object.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleClient(socket); });
    }
}

void McpHttpServer::handleClient(QTcpSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    // Stored before parsing, so an incomplete request needs no further step and the next readyRead
    // carries on from here.
    socket->setProperty(kBufferProperty, buffer);
    HttpRequest request;
    if (!parseRequest(socket, buffer, request))
        return;

    const QByteArray origin = request.headers.value("origin");
    if (!McpHttpGuard::isOriginAllowed(origin)) {
        // No origin is passed on, so the refusal goes out without CORS headers.
        answer(socket, 403, "Forbidden", R"({"error":"Origin not allowed"})");
        return;
    }
    // A browser's preflight carries no Authorization header, so it must be answered before the
    // token is checked.
    if (request.method == "OPTIONS") {
        answer(socket, 204, "No Content", {}, origin);
        return;
    }
    if (request.method != "POST" || request.path != "/") {
        answer(socket, 404, "Not Found", R"({"error":"MCP endpoint is POST /"})", origin);
        return;
    }
    if (!McpHttpGuard::isAuthorized(request.headers.value("authorization"), m_token)) {
        answer(socket, 401, "Unauthorized", R"({"error":"missing or invalid Bearer token"})", origin);
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // A JSON array parses without error but is no single request, so it is refused here too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        answer(socket, 400, "Bad Request", compact(McpServer::parseErrorResponse(parseError.errorString())), origin);
        return;
    }
    // Searching within the value lets a list such as "application/json, text/event-stream" select
    // the stream.
    if (request.headers.value("accept").toLower().contains("text/event-stream"))
        serveStream(socket, document.object(), origin);
    else
        serveJson(socket, document.object(), origin);
}

bool McpHttpServer::parseRequest(QTcpSocket* socket, QByteArray& buffer, HttpRequest& request)
{
    switch (HttpRequestParser::parse(buffer, request)) {
    // The one failure that leaves the connection open and reading; the others below are answered,
    // which also closes it.
    case HttpRequestParser::Status::Incomplete: return false;
    case HttpRequestParser::Status::Complete: socket->setProperty(kBufferProperty, QByteArray()); return true;
    case HttpRequestParser::Status::MalformedLine:
        answer(socket, 400, "Bad Request", R"({"error":"Malformed request line"})");
        return false;
    case HttpRequestParser::Status::BadLength:
        answer(socket, 400, "Bad Request", R"({"error":"Invalid Content-Length"})");
        return false;
    case HttpRequestParser::Status::BodyTooLarge:
        answer(socket, 413, "Payload Too Large", R"({"error":"Body too large"})");
        return false;
    case HttpRequestParser::Status::HeadTooLarge:
        answer(socket, 431, "Request Header Fields Too Large", R"({"error":"Request head too large"})");
        return false;
    }
    return false;
}

void McpHttpServer::serveJson(QTcpSocket* socket, const QJsonObject& message, const QByteArray& origin)
{
    // There is no progress callback, as a single JSON body has no place for it. An empty reply
    // means the message was a notification, which gets 202 without a body.
    const QJsonObject reply = m_server->handleRequest(message, {});
    if (reply.isEmpty())
        answer(socket, 202, "Accepted", {}, origin);
    else
        answer(socket, 200, "OK", compact(reply), origin);
}

void McpHttpServer::serveStream(QTcpSocket* socket, const QJsonObject& message, const QByteArray& origin)
{
    // The tool may take long; the guard lets a socket that went away meanwhile be skipped.
    QPointer<QTcpSocket> guarded(socket);
    // Done before the tool runs, so bytes arriving meanwhile cannot start a second request on this
    // socket.
    stopReading(socket);
    // The head leaves before the outcome is known, so the status is 200 even when the tool fails;
    // errors travel inside the "message" event.
    socket->write(McpHttpResponse::streamHead(origin));
    socket->flush();
    const QJsonObject reply = m_server->handleRequest(message, [guarded](const QJsonObject& progress) {
        if (isConnected(guarded))
            writeEvent(guarded, "progress", compact(progress));
    });
    if (!reply.isEmpty() && isConnected(guarded))
        writeEvent(guarded, "message", compact(reply));
    if (isConnected(guarded)) {
        // The end marker also follows an empty reply, so a notification still gets a finished
        // stream.
        writeEvent(guarded, {}, "[DONE]");
        restartWatchdog(guarded);
        // Closes only after queued bytes are written; the watchdog restarted above limits how long
        // that may take.
        guarded->disconnectFromHost();
    }
}

void McpHttpServer::stopReading(QTcpSocket* socket)
{
    // One request per connection: whatever arrives after it is not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
}

void McpHttpServer::answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body,
                           const QByteArray& origin)
{
    stopReading(socket);
    socket->write(McpHttpResponse::build(status, reason, body, origin));
    // The time spent in the tool has used up part of the old interval, so the client gets a new
    // one before the socket starts closing.
    restartWatchdog(socket);
    socket->disconnectFromHost();
}

} // namespace tamberlode
