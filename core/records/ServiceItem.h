/*
 * Describes one Windows service as a value record that Qt can carry in a QVariant, with enums
 * naming the values of its integer fields.
 */
#pragma once

#include <QMetaType>
#include <QString>

namespace tamberlode {

enum class ServiceState : qint32 {
    Stopped = 0,
    StartPending = 1,
    StopPending = 2,
    Running = 3,
    ContinuePending = 4,
    PausePending = 5,
    Paused = 6,
    Unknown = 7,
};

enum class ServiceStartType : qint32 {
    Boot = 0,
    System = 1,
    Automatic = 2,
    AutomaticDelayed = 3,
    Manual = 4,
    Disabled = 5,
    Unknown = 6,
};

// One Windows service as the service manager reports it.
struct ServiceItem {
    QString name;
    QString displayName;
    QString description;
    QString binaryPath;
    // Starts as Unknown because 0 would read as Stopped, just as a zero start type would read as
    // Boot.
    qint32 state = qint32(ServiceState::Unknown);         // ServiceState
    qint32 startType = qint32(ServiceStartType::Unknown); // ServiceStartType
    quint32 pid = 0;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::ServiceItem)
