#include "services/NetMonitorService.h"

#include "platform/PlatformBackend.h"

namespace tamberlode {

QList<NetConnection> NetMonitorService::listConnections()
{
    QString error;
    QList<NetConnection> connections = platformListConnections(&error);
    m_lastError.set(error);
    return connections;
}

QString NetMonitorService::lastError() const
{
    return m_lastError.text();
}

// The operating-system work, done by the back-end in use.

QList<NetConnection> NetMonitorService::platformListConnections(QString* error)
{
    return platform::backend().listConnections(error);
}

} // namespace tamberlode
