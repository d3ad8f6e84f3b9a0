#include "mcp/ConsentService.h"

#include "mcp/ConsentDialog.h"
#include "mcp/ConsentProtocol.h"
#include "mcp/ConsentRequest.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tamberlode {

namespace {

constexpr qsizetype kMaxRequestLineBytes = 65536;

} // namespace

ConsentService::ConsentService() = default;
ConsentService::~ConsentService() = default;

void ConsentService::setTimeoutsForTest(int requestLineMs, int answerMs)
{
    m_requestLineMs = requestLineMs;
    m_answerMs = answerMs;
}

bool ConsentService::start()
{
    if (m_server)
        return true;
    const QString name = QString::fromLatin1(kConsentSocketName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only a dead leftover of an earlier run is removed: listening over a live endpoint
    // would silently take the name from the program that answers on it.
    const bool taken = endpointAnswers();
    if (!taken)
        QLocalServer::removeServer(name);
    if (taken || !m_server->listen(name)) {
        const QString error = taken ? QStringLiteral("该名称已有程序在监听") : m_server->errorString();
        qWarning().noquote() << "[ConsentService] 监听失败:" << error << "— MCP 写操作授权将不可用";
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ConsentService::acceptConnections);
    qInfo().noquote() << "[ConsentService] 已监听" << m_server->serverName();
    return true;
}

void ConsentService::stop()
{
    if (m_server)
        m_server->close();
}

bool ConsentService::endpointAnswers() const
{
    QLocalSocket probe;
    probe.connectToServer(QString::fromLatin1(kConsentSocketName));
    const bool answers = probe.waitForConnected(1000);
    probe.abort();
    return answers;
}

void ConsentService::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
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
