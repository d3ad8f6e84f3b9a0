#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace tamberlode {

class McpServer;
struct HttpRequest;

// Serves an McpServer over local HTTP: one JSON-RPC request per POST to "/", answered as
// one JSON body or as a short event stream, behind an origin allow-list, a bearer token
// and a body limit. Every connection carries one request and is closed after the answer.
// Requests are handled on the owning thread, one at a time, inside the readyRead that
// completes them.
class McpHttpServer : public QObject {
    Q_OBJECT

public:
    // `server` is not owned and must outlive the transport.
    explicit McpHttpServer(McpServer* server, QObject* parent = nullptr);

    // Returns the bound port (the one already bound when listening), 0 on failure.
    quint16 listen(quint16 port, const QHostAddress& address);
    quint16 port() const;

    // Stored trimmed; while it is empty every POST is refused.
    void setToken(const QString& token);

private:
    void acceptConnections();
    void handleClient(QTcpSocket* socket);
    bool parseRequest(QTcpSocket* socket, QByteArray& buffer, HttpRequest& request);
    void serveJson(QTcpSocket* socket, const QJsonObject& message, const QByteArray& origin);
    void serveStream(QTcpSocket* socket, const QJsonObject& message, const QByteArray& origin);
    void stopReading(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body,
                const QByteArray& origin = {});

    McpServer* m_server;
    QTcpServer* m_listener;
    QByteArray m_token;
};

} // namespace tamberlode
