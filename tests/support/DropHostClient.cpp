/*
 * Connects to the broker's socket, waiting up to three seconds, writes bytes exactly as given, so
 * callers add the line feeds, and gathers the replies in a buffer that is never cleared.
 */
#include "support/DropHostClient.h"

#include "platform/LocalEndpoint.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tamberlode::test {

DropHostClient::DropHostClient()
{
    m_socket.connectToServer(platform::localServerName(QStringLiteral("tamberlode-drop-v1")));
    m_socket.waitForConnected(3000);
}

void DropHostClient::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QList<QByteArray> DropHostClient::lines()
{
    m_received += m_socket.readAll();
    QList<QByteArray> all = m_received.split('\n');
    // The last piece follows the final line feed: "a\nb" yields only "a", and "b" waits in the
    // buffer. An empty buffer splits into one empty piece.
    all.removeLast();
    return all;
}

bool DropHostClient::connected() const
{
    return m_socket.state() == QLocalSocket::ConnectedState;
}

QByteArray DropHostClient::hostLine(const QString& type, const QJsonArray& paths)
{
    const QJsonObject line{{QStringLiteral("type"), type}, {QStringLiteral("paths"), paths}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

QByteArray DropHostClient::pathsLine(const QStringList& paths)
{
    return hostLine(QStringLiteral("paths"), QJsonArray::fromStringList(paths));
}

} // namespace tamberlode::test
