#include "guiservices/ConsentService.h"

#include "gui/ConsentDialog.h"
#include "mcp/ConsentProtocol.h"
#include "mcp/ConsentRequest.h"
#include "platform/LocalEndpointServer.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tamberlode {

namespace {

constexpr qsizetype kMaxRequestLineBytes = 65536;
// MCP servers ask one request at a time and each dialog is one connection, so a few suffice.
// Beyond them a burst of idle connections would only use up the process's descriptors,
// and then accepting fails and the endpoint is lost.
constexpr int kMaxOpenConnections = 16;

} // namespace

ConsentService::ConsentService() = default;
ConsentService::~ConsentService() = default;

void ConsentService::setTimeoutsForTest(int requestLineMs, int answerMs)
{
    m_requestLineMs = requestLineMs;
    m_answerMs = answerMs;
}

// A start that finds the name taken (another copy of the program answers there) still keeps
// the endpoint: it listens as soon as the name is free.
bool ConsentService::start()
{
    if (!m_server) {
        m_server = new platform::LocalEndpointServer(QString::fromLatin1(kConsentSocketName), this);
        connect(m_server->server(), &QLocalServer::newConnection, this, &ConsentService::acceptConnections);
        connect(m_server, &platform::LocalEndpointServer::endpointLost, this, [](const QString& reason) {
            qWarning().noquote() << "[ConsentService] 监听已中断:" << reason << "— 正在重新监听";
        });
        connect(m_server, &platform::LocalEndpointServer::listeningAgain, this,
                [this] { qInfo().noquote() << "[ConsentService] 已重新监听" << m_server->serverName(); });
    } else if (m_server->isListening()) {
        return true;
    }
    QString error;
    if (!m_server->start(&error)) {
        qWarning().noquote() << "[ConsentService] 监听失败:" << error << "— MCP 写操作授权将不可用";
        return false;
    }
    qInfo().noquote() << "[ConsentService] 已监听" << m_server->serverName();
    return true;
}

void ConsentService::stop()
{
    if (m_server)
        m_server->stop();
}

void ConsentService::acceptConnections()
{
    while (QLocalSocket* socket = m_server->server()->nextPendingConnection()) {
        if (m_openConnections >= kMaxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
        auto connection = std::make_shared<Connection>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, connection] { readRequestLine(socket, *connection); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(m_requestLineMs, Qt::CoarseTimer, socket, [socket, connection] {
            if (!connection->handled && socket->state() == QLocalSocket::ConnectedState)
                socket->abort();
        });
    }
}

void ConsentService::readRequestLine(QLocalSocket* socket, Connection& connection)
{
    // Whatever follows the request line is read and dropped: left unread it would pile up in
    // the socket's buffer for as long as the dialog stays open.
    if (connection.handled) {
        socket->skip(socket->bytesAvailable());
        return;
    }
    connection.buffer += socket->readAll();
    if (connection.buffer.isEmpty())
        return;
    const qsizetype newline = connection.buffer.indexOf('\n');
    if (newline >= 0) {
        connection.handled = true;
        const QByteArray line = connection.buffer.left(newline);
        connection.buffer.clear();
        // Answered from the event loop rather than inside the socket's own signal: the
        // dialog's nested loop may deliver the client's hang-up and delete the socket.
        QMetaObject::invokeMethod(
            this,
            [this, guarded = QPointer<QLocalSocket>(socket), line] {
                if (guarded)
                    handleRequest(guarded, line);
            },
            Qt::QueuedConnection);
    } else if (connection.buffer.size() > kMaxRequestLineBytes) {
        connection.handled = true;
        socket->abort();
    }
}

void ConsentService::handleRequest(QLocalSocket* socket, const QByteArray& line)
{
    const QPointer<QLocalSocket> guarded(socket);
    const ConsentRequest request = ConsentRequest::fromLine(line);
    const ConsentReply reply =
        request.action.isEmpty() ? ConsentReply{false, QStringLiteral("授权请求格式无效")} : askUser(request);
    // A client that hung up while the dialog was open gets no reply; its socket may be gone.
    if (!guarded || guarded->state() != QLocalSocket::ConnectedState)
        return;
    guarded->write(reply.toLine());
    guarded->flush();
    guarded->disconnectFromServer();
}

ConsentReply ConsentService::askUser(const ConsentRequest& request) const
{
    ConsentDialog dialog(request, nullptr);
    QTimer::singleShot(m_answerMs, Qt::CoarseTimer, &dialog, &QDialog::reject);
    dialog.exec();
    if (dialog.granted())
        return {true, {}};
    return {false, QStringLiteral("用户拒绝了此操作")};
}

} // namespace tamberlode
