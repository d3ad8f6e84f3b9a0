/*
 * Registers the records with Qt's meta-type system by folding over one list of types.
 */
#include "core/records/SystemRecords.h"

#include <QList>

namespace tamberlode {

namespace {

template <typename... Records>
void registerWithTheirLists()
{
    (qRegisterMetaType<Records>(), ...);
    (qRegisterMetaType<QList<Records>>(), ...);
}

} // namespace

void registerSystemRecordMetaTypes()
{
    registerWithTheirLists<ProcessSnapshot, StartupItem, StartupEnumResult, ServiceItem, NetConnection, UninstallEntry,
                           SystemMetrics, EnvironmentVariable>();
    // Registered on its own, so this call adds no QList of it.
    qRegisterMetaType<ToolResult>();
}

} // namespace tamberlode
