/*
 * Derives the folders from Qt's AppDataLocation, which depends on the organisation and application
 * names, so set those first.
 */
#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tamberlode {

QString appDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString appLogsDir()
{
    return appDataDir() + QStringLiteral("/logs");
}

void ensureAppDataDirs()
{
    QDir().mkpath(appLogsDir()); // makes the data folder on the way
}

QString sharedDataDir()
{
    // A trailing slash would make path() return the folder itself. "/d/Org/App" gives
    // "/d/Org/shared".
    const QString dataDir = QDir::cleanPath(appDataDir());
    const QString parent = QFileInfo(dataDir).path();
    if (parent.isEmpty() || parent == dataDir || parent == QStringLiteral("."))
        return dataDir + QStringLiteral("/shared");
    return parent + QStringLiteral("/shared");
}

} // namespace tamberlode
