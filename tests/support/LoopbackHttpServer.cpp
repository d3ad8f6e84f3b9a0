/*
 * Serves canned HTTP responses to sockets on the loopback interface. Bytes from each accepted
 * socket gather in m_pending until a head and its whole body are there; the request is then
 * recorded, announced by requestReceived and answered, in that order. The answer step looks the
 * path up without its query and may reset, abort, cut short, close or keep the connection.
 * m_answered remembers which kept connections have had an answer, which is what the stale mode
 * acts on. There is no lock, so calls belong on the thread whose event loop serves the sockets.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>

namespace tamberlode::test {

namespace {

// "/a?x=1" gives "/a". Responses and request counts both use this form, so a path passed to them
// with a query would match nothing.
QByteArray pathOf(const QByteArray& target)
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Splits a complete request head into its request line and header fields.
bool parseHead(const QByteArray& head, LoopbackHttpServer::Request& request)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Method, target and version make three parts, so "GET /a" is refused.
    if (requestLine.size() < 3)
        return false;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // A line without a colon (-1) or with nothing before it (0) is skipped. A repeated name
        // keeps its last value.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    return true;
}

// A zero linger time makes the close send RST instead of FIN.
void resetConnection(QTcpSocket* socket)
{
    const linger immediate{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    // The linger option must be on the descriptor before this closes it.
    socket->abort();
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, which port() then reports, so servers running side
    // by side do not collide.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The sockets are the server's children and are deleted with it, after the members
    // above it: the hang-up each then reports must not reach the hash of pending requests.
    const QList<QTcpSocket*> sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets)
        socket->disconnect(this);
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    // The path goes in last, so a "%20" in it is not taken for a place marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::setResponse(const QByteArray& path, const Response& response)
{
    m_responses.insert(path, response);
}

void LoopbackHttpServer::setJson(const QByteArray& path, const QByteArray& json, int status)
{
    Response response;
    response.status = status;
    response.body = json;
    setResponse(path, response);
}

void LoopbackHttpServer::setBody(const QByteArray& path, const QByteArray& body, const QByteArray& contentType)
{
    Response response;
    response.body = body;
    response.contentType = contentType;
    setResponse(path, response);
}

// Responses queued for one path are used in the order they were added.
void LoopbackHttpServer::queueResponse(const QByteArray& path, const Response& response)
{
    m_queued[path].append(response);
}

int LoopbackHttpServer::requestCount(const QByteArray& path) const
{
    int count = 0;
    for (const Request& request : m_requests)
        count += pathOf(request.target) == path ? 1 : 0;
    return count;
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Both containers are keyed by the socket's address, which a later socket may get
            // again, so the entries go before the socket does. deleteLater is needed because the
            // socket is still emitting this signal.
            m_pending.remove(socket);
            m_answered.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    // The first request on a connection passes, as m_answered gains the socket only after a full
    // answer.
    if (m_keepAlive == KeepAlive::Stale && m_answered.contains(socket)) {
        m_answered.remove(socket);
        m_pending.remove(socket);
        resetConnection(socket);
        return;
    }
    // This reference holds only while the entry exists. Answering can abort the socket, whose
    // disconnected handler removes the entry, so the buffer is not touched after that call.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    if (!parseHead(buffer.left(headEnd), request)) {
        socket->disconnectFromHost();
        return;
    }
    // A missing Content-Length reads as 0, meaning no body. With headEnd 60 and a length of 5, the
    // request is complete at 60 + 4 + 5 = 69 bytes; until then each readyRead just adds to the
    // buffer.
    const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
    if (buffer.size() < headEnd + 4 + bodyLength)
        return;
    request.body = buffer.mid(headEnd + 4, bodyLength);
    buffer.remove(0, headEnd + 4 + bodyLength);
    // Recorded before the signal and the answer, so a slot or a client holding the reply already
    // finds the request counted.
    m_requests.append(request);
    emit requestReceived(request.target);
    answer(socket, request);
}

LoopbackHttpServer::Response LoopbackHttpServer::responseFor(const QByteArray& path)
{
    QList<Response>& queued = m_queued[path];
    if (!queued.isEmpty())
        return queued.takeFirst();
    Response notFound;
    notFound.status = 404;
    notFound.body = "not found";
    notFound.contentType = "text/plain";
    return m_responses.value(path, notFound);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    const Response response = responseFor(pathOf(request.target));
    if (response.hangUp) {
        if (response.reset)
            resetConnection(socket);
        else
            socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    if (response.sendContentLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : std::as_const(response.headers))
        out += name + ": " + value + "\r\n";
    const bool close = m_keepAlive == KeepAlive::Off;
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (response.cutBody) {
        // With sendContentLength on, the head still announces the full size: a body of 9 bytes is
        // announced as 9 and sent as 4.
        socket->write(out + response.body.left(response.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(out + response.body);
    // disconnectFromHost sends what is still waiting to be written before it closes, where abort
    // would drop it.
    if (close)
        socket->disconnectFromHost();
    else
        m_answered.insert(socket);
}

} // namespace tamberlode::test
