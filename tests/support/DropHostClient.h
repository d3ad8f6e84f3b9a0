#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

namespace tamberlode::test {

// The drop host's side of the drop socket, as a test plays it: connects to the broker's
// endpoint at construction and speaks its JSON lines.
class DropHostClient {
public:
    DropHostClient();

    void send(const QByteArray& bytes);
    // Complete lines received so far, without their line feeds.
    QList<QByteArray> lines();
    bool connected() const;

    // One host line of `type` with the `paths` member, compact and without its line feed.
    static QByteArray hostLine(const QString& type, const QJsonArray& paths);
    static QByteArray pathsLine(const QStringList& paths);

private:
    QLocalSocket m_socket;
    QByteArray m_received;
};

} // namespace tamberlode::test
