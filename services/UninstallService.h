#pragma once

#include "core/LastError.h"
#include "core/Singleton.h"
#include "core/records/ToolResult.h"
#include "core/records/UninstallEntry.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tamberlode {

// Installed software from the Uninstall registry keys, and starting an uninstaller.
class UninstallService : public QObject, public Singleton<UninstallService> {
    Q_OBJECT
public:
    UninstallService() = default;

    QList<UninstallEntry> listEntries();
    // The caller has the user's consent; an entry without uninstall command is refused.
    ToolResult launchUninstaller(const UninstallEntry& entry);
    QString lastError() const;

private:
    QList<UninstallEntry> platformListEntries(QString* error);
    ToolResult platformLaunchUninstaller(const UninstallEntry& entry);

    LastError m_lastError;
};

} // namespace tamberlode
