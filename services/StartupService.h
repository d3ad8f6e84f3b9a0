#pragma once

#include "core/LastError.h"
#include "core/Singleton.h"
#include "core/records/StartupItem.h"
#include "core/records/ToolResult.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tamberlode {

// Startup items of four sources: Run keys, automatically started services, scheduled tasks
// and approved shell extensions. Also called from pool threads.
class StartupService : public QObject, public Singleton<StartupService> {
    Q_OBJECT
public:
    StartupService() = default;

    // One source (StartupSource) at a time; an unknown source gives nothing and no error.
    QList<StartupItem> listItems(int source);
    QList<StartupItem> listRunKeyItems();
    ToolResult setEnabled(int scope, const QString& name, bool enabled);
    QString lastError() const;

private:
    static QList<StartupItem> listAutoStartServices(QString* error);

    QList<StartupItem> platformListRunKeyItems(QString* error);
    ToolResult platformSetEnabled(int scope, const QString& name, bool enabled);
    QList<StartupItem> platformListScheduledTasks(QString* error);
    QList<StartupItem> platformListShellExtensions(QString* error);

    LastError m_lastError;
};

} // namespace tamberlode
