#pragma once

#include "core/LastError.h"
#include "core/Singleton.h"
#include "core/records/ServiceItem.h"
#include "core/records/ToolResult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tamberlode {

// Windows services: list, start, stop, start type and dependencies.
class ServiceManagerService : public QObject, public Singleton<ServiceManagerService> {
    Q_OBJECT
public:
    ServiceManagerService() = default;

    QList<ServiceItem> listServices();
    ToolResult startService(const QString& name);
    ToolResult stopService(const QString& name);
    // Only the types 2 to 5 can be set; boot and system drivers are not changed from here.
    ToolResult setStartType(const QString& name, ServiceStartType type);
    ToolResult setServiceFlag(const QString& name, bool on);
    QStringList dependents(const QString& name);
    QStringList dependencies(const QString& name);
    QString lastError() const;

private:
    QList<ServiceItem> platformListServices(QString* error);
    ToolResult platformStartService(const QString& name);
    ToolResult platformStopService(const QString& name);
    ToolResult platformSetStartType(const QString& name, ServiceStartType type);
    ToolResult platformSetServiceFlag(const QString& name, bool on);
    QStringList platformDependents(const QString& name);
    QStringList platformDependencies(const QString& name);

    LastError m_lastError;
};

} // namespace tamberlode
