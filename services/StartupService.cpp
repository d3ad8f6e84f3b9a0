/*
 * Collects startup entries from four places into one record type and passes switching an entry on
 * or off to the platform back-end. listItems picks the source; the services come from
 * ServiceManagerService and are filtered and converted here, the rest come ready from the
 * back-end. Listing errors gather in a local text and reach m_lastError when the listing is over,
 * so lastError is read after a listing. setEnabled reports through its ToolResult instead.
 */
#include "services/StartupService.h"

#include "platform/PlatformBackend.h"
#include "services/ServiceManagerService.h"

namespace tamberlode {

namespace {

// The executable of a service's binary path, which may be quoted and carry arguments.
QString executableOfCommand(const QString& binaryPath)
{
    // For "C:\a b\x.exe" -k in quotes as written, the closing quote is at 13, so 12 characters
    // from index 1 are taken and the space in the folder name survives. With no closing quote, all
    // text after the first one counts as the path.
    const QString text = binaryPath.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype closing = text.indexOf(QLatin1Char('"'), 1);
        if (closing >= 2)
            return text.mid(1, closing - 1);
        return text.mid(1);
    }
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space > 0 ? text.left(space) : text;
}

bool startsAutomatically(const ServiceItem& service)
{
    return service.startType == qint32(ServiceStartType::Automatic)
        || service.startType == qint32(ServiceStartType::AutomaticDelayed);
}

StartupItem startupItemOf(const ServiceItem& service)
{
    StartupItem item;
    item.source = StartupSourceAutoService;
    // Holds because listAutoStartServices lets just automatic services through; the record would
    // be wrong for a manual or disabled one.
    item.enabled = true;
    item.name = service.displayName.isEmpty() ? service.name : service.displayName;
    item.command = service.binaryPath;
    item.exePath = executableOfCommand(service.binaryPath);
    return item;
}

} // namespace

QList<StartupItem> StartupService::listItems(int source)
{
    QString error;
    QList<StartupItem> items;
    switch (source) {
    // Returns directly, since listRunKeyItems stores its own error; falling through to the set
    // below would overwrite it with the empty local text.
    case StartupSourceRunKey: return listRunKeyItems();
    case StartupSourceAutoService: items = listAutoStartServices(&error); break;
    case StartupSourceScheduledTask: items = platformListScheduledTasks(&error); break;
    case StartupSourceShellExtension: items = platformListShellExtensions(&error); break;
    default: break;
    }
    // Handed over even when empty, so a listing that worked does not leave the previous failure on
    // show.
    m_lastError.set(error);
    return items;
}

QList<StartupItem> StartupService::listRunKeyItems()
{
    QString error;
    QList<StartupItem> items = platformListRunKeyItems(&error);
    m_lastError.set(error);
    return items;
}

ToolResult StartupService::setEnabled(int scope, const QString& name, bool enabled)
{
    if (name.isEmpty())
        return ToolResult::failure(QStringLiteral("启动项名称不能为空"));
    return platformSetEnabled(scope, name, enabled);
}

QString StartupService::lastError() const
{
    return m_lastError.text();
}

// Runs before this service touches its own error text, so no two service locks are ever
// held together.
QList<StartupItem> StartupService::listAutoStartServices(QString* error)
{
    ServiceManagerService& manager = ServiceManagerService::instance();
    const QList<ServiceItem> services = manager.listServices();
    // An empty list may mean a failure or simply no services; the manager's error text tells the
    // two apart. It is not consulted when services were returned.
    if (services.isEmpty()) {
        const QString managerError = manager.lastError();
        if (!managerError.isEmpty() && error)
            *error = managerError;
        return {};
    }
    QList<StartupItem> items;
    for (const ServiceItem& service : services) {
        if (startsAutomatically(service))
            items.append(startupItemOf(service));
    }
    return items;
}

// The operating-system work, done by the back-end in use.

QList<StartupItem> StartupService::platformListRunKeyItems(QString* error)
{
    return platform::backend().listRunKeyItems(error);
}

ToolResult StartupService::platformSetEnabled(int scope, const QString& name, bool enabled)
{
    return platform::backend().setStartupEnabled(scope, name, enabled);
}

QList<StartupItem> StartupService::platformListScheduledTasks(QString* error)
{
    return platform::backend().listScheduledTasks(error);
}

QList<StartupItem> StartupService::platformListShellExtensions(QString* error)
{
    return platform::backend().listShellExtensions(error);
}

} // namespace tamberlode
