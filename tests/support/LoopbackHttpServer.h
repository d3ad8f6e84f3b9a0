#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace tamberlode::test {

// A plain HTTP/1.1 server on 127.0.0.1 that stands in for a remote peer: it answers each
// path with a canned response (404 for any other) and records every request it receives.
// One request per connection, closed after the answer, unless the server keeps connections
// alive. A response queued for a path answers the next request there once, before the standing
// one: a peer whose first connection fails and whose second would succeed.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool sendContentLength = true; // false: the end of the body is the end of the connection
        bool hangUp = false;           // close the connection without answering
        bool reset = false;            // with hangUp: end it with a TCP reset, as a dropped link does
        bool cutBody = false;          // send the head and half the body, then close the connection
    };

    // How the server treats a connection once it has answered on it.
    enum class KeepAlive {
        Off,   // "Connection: close", and it closes
        On,    // it stays open for the next request
        Stale, // it stays open, but the next request on it meets a reset unread, as when the
               // server closed the idle connection just as the client reused it
    };

    struct Request {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path = {}) const;

    void setResponse(const QByteArray& path, const Response& response);
    void setJson(const QByteArray& path, const QByteArray& json, int status = 200);
    void setBody(const QByteArray& path, const QByteArray& body,
                 const QByteArray& contentType = "application/octet-stream");
    void queueResponse(const QByteArray& path, const Response& response);
    void setKeepAlive(KeepAlive keepAlive) { m_keepAlive = keepAlive; }

    QList<Request> requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const;
    int connectionCount() const { return m_connections; }

signals:
    void requestReceived(const QByteArray& target);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    Response responseFor(const QByteArray& path);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QHash<QByteArray, QList<Response>> m_queued;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<Request> m_requests;
    QSet<QTcpSocket*> m_answered; // kept-alive connections that carried an answer
    KeepAlive m_keepAlive = KeepAlive::Off;
    int m_connections = 0;
};

} // namespace tamberlode::test
