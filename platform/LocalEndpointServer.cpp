#include "platform/LocalEndpointServer.h"

#include <QLocalServer>
#include <QTimer>

namespace tamberlode::platform {

namespace {

constexpr int kCheckMs = 1000;

} // namespace

LocalEndpointServer::LocalEndpointServer(const QString& baseName, QObject* parent)
    : QObject(parent)
    , m_baseName(baseName)
    , m_server(new QLocalServer(this))
    , m_checkTimer(new QTimer(this))
{
    m_checkTimer->setInterval(kCheckMs);
    connect(m_checkTimer, &QTimer::timeout, this, &LocalEndpointServer::check);
}

LocalEndpointServer::~LocalEndpointServer()
{
    stop();
}

void LocalEndpointServer::setCheckIntervalForTest(int ms)
{
    m_checkTimer->setInterval(ms);
}

bool LocalEndpointServer::isListening() const
{
    return m_file.has_value() && m_server->isListening();
}

bool LocalEndpointServer::start(QString* error)
{
    m_checkTimer->start();
    if (isListening())
        return true;
    m_waiting = !listen(error);
    return !m_waiting;
}

void LocalEndpointServer::stop()
{
    m_checkTimer->stop();
    m_waiting = false;
    closeServer();
    unlockLocalEndpoint(m_lock);
    m_lock = -1;
}

// The server listens on a descriptor made under a name of its own, so closing it never removes
// the shared name; that is done here, and only for the file this process made.
void LocalEndpointServer::closeServer()
{
    m_server->close();
    if (m_file)
        removeOwnLocalEndpoint(m_name, *m_file);
    m_file.reset();
}

bool LocalEndpointServer::listen(QString* error)
{
    m_name = localServerName(m_baseName);
    if (m_name.isEmpty()) {
        *error = QStringLiteral("没有本用户专用的端点目录");
        return false;
    }
    if (m_lock < 0)
        m_lock = lockLocalEndpoint(m_name);
    // Another holder of the lock is a running copy of this program; a program that answers
    // without the lock is left alone too: taking its name would cut it off without a word.
    if (m_lock < 0 || localEndpointAnswers(m_name)) {
        *error = QStringLiteral("该名称已有程序在监听");
        return false;
    }
    LocalEndpointFile file;
    const qintptr descriptor = makeLocalEndpoint(m_name, &file, error);
    if (descriptor < 0)
        return false;
    if (!m_server->listen(descriptor)) {
        *error = m_server->errorString();
        discardLocalEndpoint(descriptor, m_name, file);
        return false;
    }
    m_file = file;
    return true;
}

void LocalEndpointServer::check()
{
    if (m_file) {
        // An accept that failed (no descriptor left) closes the server's socket, yet the server
        // still counts itself as listening.
        const bool acceptFailed = m_server->isListening() && m_server->socketDescriptor() == -1;
        const bool fileGone = localEndpointFile(m_name) != m_file;
        if (!acceptFailed && !fileGone && m_server->isListening())
            return;
        const QString reason = acceptFailed ? m_server->errorString()
            : fileGone                      ? QStringLiteral("端点文件已被删除或替换")
                                            : QStringLiteral("监听已结束");
        closeServer();
        m_waiting = true;
        emit endpointLost(reason);
    }
    if (!m_waiting)
        return;
    QString error;
    if (!listen(&error))
        return;
    m_waiting = false;
    emit listeningAgain();
}

} // namespace tamberlode::platform
