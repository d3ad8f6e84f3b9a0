#include "core/records/SystemRecords.h"

#include <QList>

namespace tamberlode {

void registerSystemRecordMetaTypes()
{
    qRegisterMetaType<ProcessSnapshot>();
    qRegisterMetaType<QList<ProcessSnapshot>>();
    qRegisterMetaType<StartupItem>();
    qRegisterMetaType<QList<StartupItem>>();
    qRegisterMetaType<StartupEnumResult>();
    qRegisterMetaType<QList<StartupEnumResult>>();
    qRegisterMetaType<ServiceItem>();
    qRegisterMetaType<QList<ServiceItem>>();
    qRegisterMetaType<NetConnection>();
    qRegisterMetaType<QList<NetConnection>>();
    qRegisterMetaType<UninstallEntry>();
    qRegisterMetaType<QList<UninstallEntry>>();
    qRegisterMetaType<SystemMetrics>();
    qRegisterMetaType<QList<SystemMetrics>>();
    qRegisterMetaType<EnvironmentVariable>();
    qRegisterMetaType<QList<EnvironmentVariable>>();
    qRegisterMetaType<ToolResult>();
}

} // namespace tamberlode
