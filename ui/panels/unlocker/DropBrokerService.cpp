#include "ui/panels/unlocker/DropBrokerService.h"

#include "gui/Theme.h"
#include "platform/LocalEndpointServer.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <QWidget>
#include <utility>

#include <memory>

namespace tamberlode {

namespace {

const QString kSocketName = QStringLiteral("tamberlode-drop-v1");
constexpr int kCursorMargin = 40;
constexpr qsizetype kMaxLineBytes = 0x40000;

// What a real drop hands over: an absolute path to something that exists. Anything else
// would become a target of kill or delete-on-reboot on the host's word alone.
bool isDroppedItem(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo::exists(path);
}

// The broker of this program that listens on the endpoint. A theme change builds a new
// unlocker page while the old one lives on until the event loop deletes it; the new page's
// broker takes the endpoint over from the old one instead of finding it taken.
DropBrokerService* endpointHolder = nullptr;

} // namespace

DropBrokerService::DropBrokerService(QObject* parent)
    : QObject(parent)
{
}

DropBrokerService::~DropBrokerService()
{
    if (endpointHolder == this)
        endpointHolder = nullptr;
}

void DropBrokerService::setDropZone(QWidget* zone)
{
    m_dropZone = zone;
}

void DropBrokerService::setIntervalsForTest(int geometryMs, int watchdogMs, int relaunchGapMs)
{
    m_geometryMs = geometryMs;
    m_watchdogMs = watchdogMs;
    m_relaunchGapMs = relaunchGapMs;
    m_relistenCheckMs = watchdogMs;
    if (m_endpoint)
        m_endpoint->setCheckIntervalForTest(watchdogMs);
    if (m_geometryTimer) {
        m_geometryTimer->setInterval(geometryMs);
        m_watchdogTimer->setInterval(watchdogMs);
    }
}

QString DropBrokerService::hostPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tamberlode-drophost.exe");
}

bool DropBrokerService::start()
{
    if (m_endpoint && m_endpoint->isListening())
        return true;
    if (endpointHolder && endpointHolder != this)
        endpointHolder->stopListening();
    if (!m_endpoint) {
        m_endpoint = new platform::LocalEndpointServer(kSocketName, this);
        if (m_relistenCheckMs > 0)
            m_endpoint->setCheckIntervalForTest(m_relistenCheckMs);
        m_server = m_endpoint->server();
        connect(m_server, &QLocalServer::newConnection, this, &DropBrokerService::onNewConnection);
        connect(m_endpoint, &platform::LocalEndpointServer::endpointLost, this,
                [] { qWarning().noquote() << "[DropBroker] 监听端点已失效 — 端点空出后重新监听"; });
        connect(m_endpoint, &platform::LocalEndpointServer::listeningAgain, this, [this] {
            qInfo().noquote() << "[DropBroker] 已重新监听" << m_endpoint->serverName();
            startTimers();
        });
    }
    // A name found taken is watched all the same: the broker listens once it is free.
    QString error;
    if (!m_endpoint->start(&error)) {
        qWarning().noquote() << "[DropBroker] 监听失败:" << error << "— 拖放接力将不可用";
        return false;
    }
    endpointHolder = this;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &DropBrokerService::stopListening, Qt::UniqueConnection);
    startTimers();
    qInfo().noquote() << "[DropBroker] 已监听" << m_endpoint->serverName();
    return true;
}

void DropBrokerService::startTimers()
{
    if (m_geometryTimer)
        return;
    m_geometryTimer = new QTimer(this);
    m_geometryTimer->setInterval(m_geometryMs);
    connect(m_geometryTimer, &QTimer::timeout, this, &DropBrokerService::syncGeometry);
    m_geometryTimer->start();
    m_watchdogTimer = new QTimer(this);
    m_watchdogTimer->setInterval(m_watchdogMs);
    connect(m_watchdogTimer, &QTimer::timeout, this, &DropBrokerService::onWatchdog);
    m_watchdogTimer->start();
}

// Closed at quit or handed to a newer broker of this program: no more connections, and no
// listening again.
void DropBrokerService::stopListening()
{
    if (m_endpoint)
        m_endpoint->stop();
}

void DropBrokerService::ensureHostRunning()
{
    if (m_hostLaunchRequested)
        return;
    m_hostLaunchRequested = true;
    launchHost();
}

void DropBrokerService::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (isTrustedHost(socket)) {
            acceptHost(socket);
        } else {
            qWarning().noquote() << "[DropBroker] 拒绝非受信客户端 (镜像非 tamberlode-drophost)";
            socket->abort();
            socket->deleteLater();
        }
    }
}

// The endpoint is this user's alone, but any program of the user may still connect: only
// the host image is believed.
bool DropBrokerService::isTrustedHost(QLocalSocket* socket) const
{
    const qintptr descriptor = socket->socketDescriptor();
    const platform::LocalPeer peer = platform::identifyLocalPeer(descriptor);
    return peer.identified && peer.sameUser && platform::verifyPeerImage(descriptor, hostPath());
}

void DropBrokerService::acceptHost(QLocalSocket* socket)
{
    // An earlier host connection stays open and is still read; only the geometry goes here.
    m_socket = socket;
    m_lastSentValid = false;
    m_hostPid = platform::peerProcessId(socket->socketDescriptor());
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { readLines(socket, *buffer); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

void DropBrokerService::readLines(QLocalSocket* socket, QByteArray& buffer)
{
    const QPointer<QLocalSocket> guarded(socket);
    buffer += socket->readAll();
    qsizetype newline;
    while (!buffer.isEmpty() && (newline = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.left(newline);
        buffer.remove(0, newline + 1);
        handleLine(line);
    }
    if (buffer.size() > kMaxLineBytes) {
        buffer.clear();
        if (guarded)
            guarded->abort();
    }
}

void DropBrokerService::handleLine(const QByteArray& line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object.value(QLatin1String("type")).toString() != QLatin1String("paths"))
        return;
    QStringList paths;
    const QJsonArray entries = object.value(QLatin1String("paths")).toArray();
    for (const QJsonValue& entry : entries) {
        const QString path = entry.toString();
        if (isDroppedItem(path))
            paths.append(path);
    }
    if (!paths.isEmpty())
        emit pathsReceived(paths);
}

DropBrokerService::DropGeometry DropBrokerService::currentGeometry() const
{
    QWidget* window = m_dropZone->window();
    if (!m_dropZone->isVisible() || window->isMinimized())
        return {};
    const QRect zone(m_dropZone->mapToGlobal(QPoint(0, 0)), m_dropZone->size());
    const DropGeometry shown{zone.x(),      zone.y(), zone.width(),
                             zone.height(), true,     QString::fromLatin1(themeColorBackground())};
    if (platform::isForegroundWindow(window->winId()))
        return shown;
    // Another program is in front: the target stays up only while the user drags onto it,
    // that is near the zone and over one of the host's own windows.
    if (!platform::isDragInProgress())
        return {};
    const QRect nearZone = zone.marginsAdded(QMargins(kCursorMargin, kCursorMargin, kCursorMargin, kCursorMargin));
    if (nearZone.contains(QCursor::pos()) && platform::isWindowUnderCursorOwnedBy(m_hostPid))
        return shown;
    return {};
}

void DropBrokerService::syncGeometry()
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState || !m_dropZone
        || !m_dropZone->window()->windowHandle())
        return;
    const DropGeometry geometry = currentGeometry();
    if (m_lastSentValid && geometry == m_lastSent)
        return;
    m_lastSent = geometry;
    m_lastSentValid = true;
    // QJsonObject keeps its members sorted by name, which is the order the host expects.
    const QJsonObject line{{QStringLiteral("type"), QStringLiteral("geometry")},
                           {QStringLiteral("x"), geometry.x},
                           {QStringLiteral("y"), geometry.y},
                           {QStringLiteral("w"), geometry.w},
                           {QStringLiteral("h"), geometry.h},
                           {QStringLiteral("visible"), geometry.visible},
                           {QStringLiteral("bg"), geometry.bg}};
    m_socket->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_socket->flush();
}

void DropBrokerService::launchHost()
{
    m_lastLaunch.restart();
    const QString path = hostPath();
    if (!QFileInfo::exists(path)) {
        if (!std::exchange(m_missingHostReported, true))
            qWarning().noquote() << "[DropBroker] 找不到 drophost:" << path;
        return;
    }
    m_missingHostReported = false;
    if (platform::launchUnelevated(path))
        qInfo().noquote() << "[DropBroker] 已降权启动 drophost:" << path;
    else
        qWarning().noquote() << "[DropBroker] 降权启动 drophost 失败";
}

void DropBrokerService::onWatchdog()
{
    if (!m_hostLaunchRequested)
        return;
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState)
        return;
    if (m_lastLaunch.isValid() && m_lastLaunch.elapsed() <= m_relaunchGapMs)
        return;
    // A host that is not installed stays away for good, most likely: it was reported once, and
    // the watchdog looks for it quietly until it is there.
    if (m_missingHostReported && !QFileInfo::exists(hostPath())) {
        m_lastLaunch.restart();
        return;
    }
    qInfo().noquote() << "[DropBroker] drophost 不在线, 重拉";
    launchHost();
}

} // namespace tamberlode
