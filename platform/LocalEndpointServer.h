#pragma once

#include "platform/LocalEndpoint.h"

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QTimer;

namespace tamberlode::platform {

// Keeps a QLocalServer listening on one endpoint name of this user for as long as it is
// wanted. Nobody tells a server that its socket file was removed (by a temp cleaner or another
// program), that its accept failed, or that the name it found taken has become free; this
// looks once a second and listens afresh. Of the processes that want one name only the holder
// of its lock listens, so two that start together never both take it, and the other takes
// over soon after the holder ends. A socket file is removed only by the process that made it.
class LocalEndpointServer : public QObject {
    Q_OBJECT

public:
    LocalEndpointServer(const QString& baseName, QObject* parent);
    ~LocalEndpointServer() override;

    // Listens now, and from then on again whenever the endpoint is lost or free; false with the
    // reason in `error` when it cannot listen now (it keeps trying).
    bool start(QString* error);
    // Stops listening for good: the socket file goes (when it is still ours) and the name is free.
    void stop();

    // The server that accepts the connections; connect to its newConnection.
    QLocalServer* server() const { return m_server; }
    bool isListening() const;
    // The endpoint's full name, as clients connect to it.
    QString serverName() const { return m_name; }

    // Test seam: how often it looks.
    void setCheckIntervalForTest(int ms);

signals:
    // Listening ended without being asked to (`reason` says how); it listens again once it can.
    void endpointLost(const QString& reason);
    // Listening again after a loss or after finding the name taken.
    void listeningAgain();

private:
    bool listen(QString* error);
    void closeServer();
    void check();

    QString m_baseName;
    QString m_name;
    QLocalServer* m_server = nullptr;
    QTimer* m_checkTimer = nullptr;
    int m_lock = -1;
    std::optional<LocalEndpointFile> m_file; // the socket file this process made
    bool m_waiting = false;                  // wanted, but not listening now
};

} // namespace tamberlode::platform
