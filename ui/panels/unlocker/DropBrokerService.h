#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QTimer;
class QWidget;

namespace tamberlode {

namespace platform {
class LocalEndpointServer;
}

// The program's end of the drop relay ("拖放接力"): starts the drop host with lowered
// privileges and keeps it running, tells it where the drop zone is on screen and whether its
// own drop target should show there, and hands on the paths the host reports. The host is
// trusted only when it runs as this user from the expected image.
class DropBrokerService : public QObject {
    Q_OBJECT

public:
    explicit DropBrokerService(QObject* parent);
    ~DropBrokerService() override;

    void setDropZone(QWidget* zone);
    // True when listening (now or already); a failure leaves the broker inert. Another
    // program listening on the endpoint is a failure: its endpoint is left alone. An older
    // broker of this program stops listening and hands the endpoint over.
    bool start();
    // Launches the host the first time and lets the watchdog relaunch it from then on.
    void ensureHostRunning();

    // Test seam: shorter geometry and watchdog ticks and a shorter gap between launches; the
    // endpoint is then also checked at the watchdog's tick.
    void setIntervalsForTest(int geometryMs, int watchdogMs, int relaunchGapMs);

signals:
    // Never empty; in the host's order.
    void pathsReceived(QStringList paths);

private:
    // Where the host should show its drop target, in logical screen pixels.
    struct DropGeometry {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        bool visible = false;
        QString bg;
        bool operator==(const DropGeometry&) const = default;
    };

    void onNewConnection();
    bool isTrustedHost(QLocalSocket* socket) const;
    void acceptHost(QLocalSocket* socket);
    void readLines(QLocalSocket* socket, QByteArray& buffer);
    void handleLine(const QByteArray& line);
    void syncGeometry();
    DropGeometry currentGeometry() const;
    void launchHost();
    void onWatchdog();
    void startTimers();
    void stopListening();
    static QString hostPath();

    platform::LocalEndpointServer* m_endpoint = nullptr; // listens again whenever the endpoint is lost
    QLocalServer* m_server = nullptr;                    // the endpoint's server
    QPointer<QLocalSocket> m_socket;
    quint32 m_hostPid = 0;
    QPointer<QWidget> m_dropZone;
    QTimer* m_geometryTimer = nullptr;
    QTimer* m_watchdogTimer = nullptr;
    QElapsedTimer m_lastLaunch;
    DropGeometry m_lastSent;
    bool m_lastSentValid = false;
    bool m_hostLaunchRequested = false;
    bool m_missingHostReported = false; // the missing host file was logged; said again only after it was seen

    int m_geometryMs = 150;
    int m_watchdogMs = 3000;
    int m_relaunchGapMs = 7999;
    int m_relistenCheckMs = 0; // 0: the endpoint's own interval
};

} // namespace tamberlode
