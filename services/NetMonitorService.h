#pragma once

#include "core/LastError.h"
#include "core/Singleton.h"
#include "core/records/NetConnection.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tamberlode {

// TCP and UDP endpoints of both address families with their owning processes.
class NetMonitorService : public QObject, public Singleton<NetMonitorService> {
    Q_OBJECT
public:
    NetMonitorService() = default;

    // The signature status of every connection is left 0; the lists fill it.
    QList<NetConnection> listConnections();
    QString lastError() const;

private:
    QList<NetConnection> platformListConnections(QString* error);

    LastError m_lastError;
};

} // namespace tamberlode
