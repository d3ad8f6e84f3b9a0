#include "services/NetMonitorService.h"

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

} // namespace tamberlode
