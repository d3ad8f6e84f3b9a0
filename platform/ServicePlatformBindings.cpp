// The operating-system bodies of the services' platform members. They live here, beside the
// back-end, so that the services themselves stay free of OS code; each forwards to the
// back-end in use.
#include "platform/PlatformBackend.h"
#include "services/NetMonitorService.h"
#include "services/ProcessService.h"
#include "services/ServiceManagerService.h"
#include "services/SignatureService.h"
#include "services/StartupService.h"
#include "services/UninstallService.h"

namespace tamberlode {

using platform::backend;

QList<ProcessSnapshot> ProcessService::platformListProcesses(QString* error)
{
    return backend().listProcesses(error);
}

// An empty list alone does not mean failure. The back-end writes `error` only when it fails and
// leaves it untouched on success, so the caller should pass in an empty text and look at it
// afterwards.
QList<StartupItem> StartupService::platformListRunKeyItems(QString* error)
{
    return backend().listRunKeyItems(error);
}

ToolResult StartupService::platformSetEnabled(int scope, const QString& name, bool enabled)
{
    return backend().setStartupEnabled(scope, name, enabled);
}

// A back-end call of its own, with its own error text, so scheduled tasks can fail to list while
// the Run-key items are still returned.
QList<StartupItem> StartupService::platformListScheduledTasks(QString* error)
{
    return backend().listScheduledTasks(error);
}

QList<StartupItem> StartupService::platformListShellExtensions(QString* error)
{
    return backend().listShellExtensions(error);
}

QList<NetConnection> NetMonitorService::platformListConnections(QString* error)
{
    return backend().listConnections(error);
}

QList<UninstallEntry> UninstallService::platformListEntries(QString* error)
{
    return backend().listUninstallEntries(error);
}

ToolResult UninstallService::platformLaunchUninstaller(const UninstallEntry& entry)
{
    return backend().launchUninstaller(entry);
}

QList<ServiceItem> ServiceManagerService::platformListServices(QString* error)
{
    return backend().listServices(error);
}

ToolResult ServiceManagerService::platformStartService(const QString& name)
{
    return backend().startService(name);
}

ToolResult ServiceManagerService::platformStopService(const QString& name)
{
    return backend().stopService(name);
}

ToolResult ServiceManagerService::platformSetStartType(const QString& name, ServiceStartType type)
{
    return backend().setServiceStartType(name, type);
}

ToolResult ServiceManagerService::platformSetServiceFlag(const QString& name, bool on)
{
    return backend().setServiceFlag(name, on);
}

// Without an error pointer, an empty list can mean that nothing depends on the service or that the
// query failed; a caller that warns before a stop cannot tell the two apart.
QStringList ServiceManagerService::platformDependents(const QString& name)
{
    return backend().serviceDependents(name);
}

QStringList ServiceManagerService::platformDependencies(const QString& name)
{
    return backend().serviceDependencies(name);
}

// Called from pool threads: the back-end's verifier is reentrant.
int SignatureService::platformVerify(const QString& path)
{
    // Looking up the back-end is fine from several threads at once: it is an atomic load, and the
    // first construction of the built-in one is serialised by the language.
    return backend().verifySignature(path);
}

// Bound by the same rule as platformVerify: pool threads may be in here together, so the
// back-end's signer lookup must be reentrant too.
QString SignatureService::platformSigner(const QString& path)
{
    return backend().signatureSigner(path);
}

} // namespace tamberlode
