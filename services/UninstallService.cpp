/*
 * Lists installed programs and starts their uninstallers through the platform back-end. A listing
 * leaves its error text in m_lastError, while a launch answers with its own ToolResult.
 */
#include "services/UninstallService.h"

#include "platform/PlatformBackend.h"

namespace tamberlode {

QList<UninstallEntry> UninstallService::listEntries()
{
    QString error;
    QList<UninstallEntry> entries = platformListEntries(&error);
    // Set after each listing, even with an empty text, so lastError describes the latest one.
    m_lastError.set(error);
    return entries;
}

ToolResult UninstallService::launchUninstaller(const UninstallEntry& entry)
{
    // Trimmed only for this check: a command of blanks counts as missing, but the entry is passed
    // on unchanged.
    if (entry.uninstallString.trimmed().isEmpty())
        return ToolResult::failure(QStringLiteral(
            "该软件未在注册表提供 UninstallString,无法启动卸载程序 (可能是系统应用或 MSIX/Store 应用)。"));
    return platformLaunchUninstaller(entry);
}

QString UninstallService::lastError() const
{
    return m_lastError.text();
}

// The operating-system work, done by the back-end in use.

QList<UninstallEntry> UninstallService::platformListEntries(QString* error)
{
    return platform::backend().listUninstallEntries(error);
}

ToolResult UninstallService::platformLaunchUninstaller(const UninstallEntry& entry)
{
    return platform::backend().launchUninstaller(entry);
}

} // namespace tamberlode
