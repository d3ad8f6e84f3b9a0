#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace tamberlode {

// Where an observed change was seen; stored as a plain integer in the event.
namespace AlertSource {
enum : qint32 {
    File = 0,     // the file-system change journal
    Startup = 1,  // a Run key
    Software = 2, // the uninstall information
    Service = 3,  // the Services key
};
} // namespace AlertSource

// How much a change deserves the user's attention; stored as a plain integer in the event.
namespace AlertLevel {
enum : qint32 {
    Information = 0, // kept for the audit trail
    Warning = 1,     // may affect start-up, leave remnants or touch an executable
    Critical = 2,    // a critical system folder, a service or a high-risk start-up path
};
} // namespace AlertLevel

// One observed change on the machine, as the alert workers report it.
struct AlertEvent {
    QDateTime time;
    qint32 source = AlertSource::File;
    qint32 level = AlertLevel::Information;
    QString title;
    QString detail;

    // Makes the record travel through queued signals under both of its names.
    static void registerMetaType();
};

inline QString alertSourceLabel(qint32 source)
{
    switch (source) {
    case AlertSource::File: return QStringLiteral("文件");
    case AlertSource::Startup: return QStringLiteral("启动项");
    case AlertSource::Software: return QStringLiteral("软件");
    case AlertSource::Service: return QStringLiteral("服务");
    default: return {};
    }
}

inline QString alertLevelLabel(qint32 level)
{
    switch (level) {
    case AlertLevel::Information: return QStringLiteral("信息");
    case AlertLevel::Warning: return QStringLiteral("警告");
    case AlertLevel::Critical: return QStringLiteral("严重");
    default: return {};
    }
}

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::AlertEvent)
