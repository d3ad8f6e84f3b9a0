/*
 * Answers platform queries from fixtures that a test sets as public members, and falls back to the
 * Linux back-end or a plain default where none is set. Operations that would change the system go
 * through `changed`, which records the call as text and picks the answer. Only the list of
 * recorded calls is guarded by the mutex; the fixtures are not, so set them before other threads
 * start asking.
 */
#include "support/FakePlatform.h"

#include <QMutexLocker>

namespace tamberlode::test {

// The bare address of this object is registered, so it must outlive the work of every thread that
// may still ask the platform something.
FakePlatform::FakePlatform()
{
    platform::setBackend(this);
}

// The body runs before the fixtures and the mutex are destroyed, so new calls go elsewhere by the
// time those are gone.
FakePlatform::~FakePlatform()
{
    platform::setBackend(nullptr);
}

// Returns a copy taken under the lock, so a test can read it while other threads go on recording.
QStringList FakePlatform::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void FakePlatform::note(const QString& call)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

// `linuxAnswer` is an argument, so where a caller passes a LinuxBackend call, that call has
// already run when the text is recorded, even if changeResult then replaces its answer.
ToolResult FakePlatform::changed(const QString& call, const ToolResult& linuxAnswer)
{
    note(call);
    return changeResult ? *changeResult : linuxAnswer;
}

bool FakePlatform::isSystemDarkMode()
{
    // value_or evaluates its argument first, so the Linux back-end is asked even when the fixture
    // is set.
    return systemDarkMode.value_or(LinuxBackend::isSystemDarkMode());
}

bool FakePlatform::isAutoStartEnabled()
{
    note(QStringLiteral("isAutoStartEnabled"));
    return autoStartEnabled;
}

ToolResult FakePlatform::setAutoStart(bool on)
{
    return changed(QStringLiteral("setAutoStart:%1").arg(on ? "on" : "off"), LinuxBackend::setAutoStart(on));
}

// A set but empty list is an answer of its own: no processes and no error. With the fixture set,
// neither `baseline` nor `error` is touched. The list queries below treat `error` the same way.
QList<ProcessSnapshot> FakePlatform::listProcesses(ProcessCpuBaseline& baseline, QString* error)
{
    return processes ? *processes : LinuxBackend::listProcesses(baseline, error);
}

QList<StartupItem> FakePlatform::listRunKeyItems(QString* error)
{
    return runKeyItems ? *runKeyItems : LinuxBackend::listRunKeyItems(error);
}

QList<StartupItem> FakePlatform::listScheduledTasks(QString* error)
{
    return scheduledTasks ? *scheduledTasks : LinuxBackend::listScheduledTasks(error);
}

QList<StartupItem> FakePlatform::listShellExtensions(QString* error)
{
    return shellExtensions ? *shellExtensions : LinuxBackend::listShellExtensions(error);
}

QList<NetConnection> FakePlatform::listConnections(QString* error)
{
    return connections ? *connections : LinuxBackend::listConnections(error);
}

QList<UninstallEntry> FakePlatform::listUninstallEntries(QString* error)
{
    return uninstallEntries ? *uninstallEntries : LinuxBackend::listUninstallEntries(error);
}

QList<ServiceItem> FakePlatform::listServices(QString* error)
{
    return services ? *services : LinuxBackend::listServices(error);
}

// A process id without an entry gives an empty command line, and the question is not recorded.
QString FakePlatform::processCommandLine(quint32 pid)
{
    return commandLines.value(pid);
}

// Records the question even when the service has no entry, in which case the answer is an empty
// list.
QStringList FakePlatform::serviceDependents(const QString& name)
{
    note(QStringLiteral("serviceDependents:") + name);
    return dependents.value(name);
}

QStringList FakePlatform::serviceDependencies(const QString& name)
{
    note(QStringLiteral("serviceDependencies:") + name);
    return dependencies.value(name);
}

int FakePlatform::verifySignature(const QString& path)
{
    note(QStringLiteral("verifySignature:") + path);
    // The lock taken by `note` is released by now, so a verifier that blocks its thread does not
    // keep others from recording. Paths without an entry count as Unknown.
    if (verifier)
        return verifier(path);
    return signatureStatuses.value(path, SignatureStatus::Unknown);
}

QString FakePlatform::signatureSigner(const QString& path)
{
    note(QStringLiteral("signatureSigner:") + path);
    return signers.value(path);
}

void FakePlatform::sampleSystemMetrics(SystemMetrics& sample)
{
    // Replaces the whole sample; without the fixture, the caller's earlier values give way to a
    // default-constructed one.
    sample = metrics.value_or(SystemMetrics{});
}

void FakePlatform::sampleCommitCharge(SystemMetrics& sample)
{
    // Overwrites every field, not just the commit charge, with the same fixture as
    // sampleSystemMetrics.
    sample = metrics.value_or(SystemMetrics{});
}

ToolResult FakePlatform::setStartupEnabled(int scope, const QString& name, bool enabled)
{
    // The flag is recorded as a number: scope 0, name "Foo" and true give
    // "setStartupEnabled:0:Foo:1", unlike setAutoStart, which writes "on" or "off".
    return changed(QStringLiteral("setStartupEnabled:%1:%2:%3").arg(scope).arg(name).arg(enabled),
                   LinuxBackend::setStartupEnabled(scope, name, enabled));
}

ToolResult FakePlatform::launchUninstaller(const UninstallEntry& entry)
{
    return changed(QStringLiteral("launchUninstaller:") + entry.keyName, LinuxBackend::launchUninstaller(entry));
}

ToolResult FakePlatform::startService(const QString& name)
{
    return changed(QStringLiteral("startService:") + name, LinuxBackend::startService(name));
}

ToolResult FakePlatform::stopService(const QString& name)
{
    return changed(QStringLiteral("stopService:") + name, LinuxBackend::stopService(name));
}

ToolResult FakePlatform::setServiceStartType(const QString& name, ServiceStartType type)
{
    // The start type is recorded as its enum number, so reordering the enum changes the expected
    // texts.
    return changed(QStringLiteral("setServiceStartType:%1:%2").arg(name).arg(int(type)),
                   LinuxBackend::setServiceStartType(name, type));
}

ToolResult FakePlatform::setServiceFlag(const QString& name, bool on)
{
    return changed(QStringLiteral("setServiceFlag:%1:%2").arg(name).arg(on), LinuxBackend::setServiceFlag(name, on));
}

ToolResult FakePlatform::moveToRecycleBin(const QStringList& paths)
{
    // One call is recorded for the whole batch, with the paths joined by "|":
    // "moveToRecycleBin:/a|/b".
    return changed(QStringLiteral("moveToRecycleBin:") + paths.join(QLatin1Char('|')),
                   LinuxBackend::moveToRecycleBin(paths));
}

ToolResult FakePlatform::killProcess(quint32 pid)
{
    return changed(QStringLiteral("killProcess:%1").arg(pid), LinuxBackend::killProcess(pid));
}

bool FakePlatform::canGuardNumLock()
{
    return numLockGuardable;
}

void FakePlatform::setNumLock(bool on)
{
    note(QStringLiteral("setNumLock:%1").arg(on));
}

void FakePlatform::installNumLockHook(std::function<void()> callback)
{
    note(QStringLiteral("installNumLockHook"));
    // Nothing here runs the callback; a test calls numLockHook itself to play a key event.
    numLockHook = std::move(callback);
}

bool FakePlatform::supportsEnvironmentVariables()
{
    return environmentSupported;
}

QList<EnvironmentVariable> FakePlatform::listEnvironmentVariables(EnvScope scope)
{
    return environmentVariables.value(scope);
}

// The default answer is a fixed failure rather than the Linux one, so a write succeeds only when
// changeResult is set to a success. The environmentVariables fixture is left as it was, so a later
// listing does not show the new value.
bool FakePlatform::writeEnvironmentVariable(EnvScope scope, const QString& name, const QString& value, bool expandable)
{
    return changed(QStringLiteral("writeEnvironmentVariable:%1:%2:%3:%4")
                       .arg(envScopeText(scope), name, value)
                       .arg(expandable),
                   ToolResult::failure({}))
        .ok;
}

bool FakePlatform::deleteEnvironmentVariable(EnvScope scope, const QString& name)
{
    return changed(QStringLiteral("deleteEnvironmentVariable:%1:%2").arg(envScopeText(scope), name),
                   ToolResult::failure({}))
        .ok;
}

void FakePlatform::broadcastEnvironmentChange()
{
    note(QStringLiteral("broadcastEnvironmentChange"));
}

bool FakePlatform::supportsDefender()
{
    return defenderSupported ? *defenderSupported : LinuxBackend::supportsDefender();
}

platform::LocalPeer FakePlatform::identifyLocalPeer(qintptr socketDescriptor)
{
    // The descriptor matters only without the fixture; once set, every peer gets the same
    // identity.
    return localPeer ? *localPeer : LinuxBackend::identifyLocalPeer(socketDescriptor);
}

bool FakePlatform::launchUnelevated(const QString& executablePath)
{
    note(QStringLiteral("launchUnelevated:") + executablePath);
    return launchSucceeds;
}

bool FakePlatform::verifyPeerImage(qintptr, const QString&)
{
    return peerImageVerified;
}

quint32 FakePlatform::peerProcessId(qintptr)
{
    return peerPid;
}

bool FakePlatform::isForegroundWindow(quintptr)
{
    return foregroundWindow;
}

bool FakePlatform::isDragInProgress()
{
    return dragInProgress;
}

// Both conditions must hold: with peerPid 42 and the flag set, 42 gives true and 43 gives false;
// with the flag cleared, each id gives false.
bool FakePlatform::isWindowUnderCursorOwnedBy(quint32 pid)
{
    return windowUnderCursorOwned && pid == peerPid;
}

} // namespace tamberlode::test
