/*
 * Answers consent requests inside the test process, on a worker thread with its own local server.
 * The constructor waits until listening has succeeded or failed, so a client can connect right
 * after it. Each connection brings one request, which is stored under the mutex and then answered
 * with the fixed reply.
 */
#include "support/ConsentResponder.h"

#include "mcp/ConsentProtocol.h"
#include "mcp/ConsentReply.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QThread>

namespace tamberlode::test {

namespace {

QByteArray readRequestLine(QLocalSocket& socket)
{
    QByteArray buffer;
    while (!buffer.contains('\n') && socket.waitForReadyRead(5000))
        buffer += socket.readAll();
    // Without a line break indexOf() gives -1 and left() an empty array, so a cut-off request is
    // dropped.
    return buffer.left(buffer.indexOf('\n'));
}

} // namespace

ConsentResponder::ConsentResponder(bool granted, const QString& message)
    : m_granted(granted)
    , m_message(message)
{
    std::promise<bool> listening;
    std::future<bool> result = listening.get_future();
    // A QThread, not a bare thread: the local server needs Qt's socket notifiers.
    m_thread.reset(QThread::create([this, &listening] { serve(listening); }));
    m_thread->start();
    m_listening = result.get();
}

ConsentResponder::~ConsentResponder()
{
    // An idle worker sees the flag within about 50 ms, the length of one wait for connections.
    m_stop = true;
    m_thread->wait();
}

QList<QJsonObject> ConsentResponder::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void ConsentResponder::serve(std::promise<bool>& listening)
{
    QLocalServer server;
    const QString name = consentServerName();
    // A socket file left by a dead server would make listen() fail.
    QLocalServer::removeServer(name);
    const bool ok = server.listen(name);
    listening.set_value(ok); // the promise is gone after this
    if (!ok)
        return;
    while (!m_stop) {
        if (!server.waitForNewConnection(50))
            continue;
        QLocalSocket* socket = server.nextPendingConnection();
        const QJsonObject request = consentLineObject(readRequestLine(*socket));
        {
            // The lock ends before beforeReply runs, so that callback, on the worker thread, can
            // call requests() without deadlock.
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
        }
        if (beforeReply)
            beforeReply(request);
        socket->write(ConsentReply{m_granted, m_message}.toLine());
        socket->waitForBytesWritten(3000);
        socket->disconnectFromServer();
        delete socket;
    }
}

} // namespace tamberlode::test
