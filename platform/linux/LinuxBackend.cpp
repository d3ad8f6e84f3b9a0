/*
 * Answers back-end calls with constants: the methods here ignore their inputs, ask the system
 * nothing and return at once. Queries give false, zero, -1 or an empty value, apart from two
 * window checks that give true, while operations returning a ToolResult carry a message to show.
 * The list calls that take an error pointer go through failWith, which pairs the empty list with a
 * reason, and several of them first pass through logOnce. The once-only log flags are the sole
 * state, shared by the whole process, so no order of calls is needed.
 */
#include "platform/linux/LinuxBackend.h"

#include <QDebug>

#include <atomic>

namespace tamberlode::platform {

namespace {

// Each logging enumeration says once per process that it is not supported here; the flags
// are atomic because pool and worker threads enumerate too.
void logOnce(std::atomic_flag& flag, const char* line)
{
    // test_and_set returns the previous value and sets the flag in one atomic step, so when two
    // threads arrive together exactly one sees false and logs. A separate check and set could let
    // both through.
    if (!flag.test_and_set())
        qInfo().noquote() << QString::fromUtf8(line);
}

// List appears only in the return type and cannot be deduced from the arguments, so each caller
// names it, as in failWith<QList<ServiceItem>>(error, text).
template <typename List>
List failWith(QString* error, const char* message)
{
    // A null error pointer is accepted: the caller then gets the empty list without the reason.
    if (error)
        *error = QString::fromUtf8(message);
    return {};
}

// Kept as raw UTF-8 bytes because failWith takes a const char*, while the ToolResult helper below
// converts the same text itself. The service list and the service operations thus report one
// wording.
const char* const kServiceManagementUnsupported = "当前平台不支持服务管理";

ToolResult serviceManagementUnsupported()
{
    return ToolResult::failure(QString::fromUtf8(kServiceManagementUnsupported));
}

// One flag per enumeration: with a shared one, the first unsupported call would silence the
// messages of the others. They are never cleared, so a message is not repeated until the process
// restarts.
std::atomic_flag processesLogged = ATOMIC_FLAG_INIT;
std::atomic_flag runKeysLogged = ATOMIC_FLAG_INIT;
std::atomic_flag connectionsLogged = ATOMIC_FLAG_INIT;
std::atomic_flag uninstallLogged = ATOMIC_FLAG_INIT;
std::atomic_flag servicesLogged = ATOMIC_FLAG_INIT;
std::atomic_flag signaturesLogged = ATOMIC_FLAG_INIT;

} // namespace

bool LinuxBackend::isSystemDarkMode()
{
    return false;
}
bool LinuxBackend::isAutoStartEnabled()
{
    return false;
}
ToolResult LinuxBackend::setAutoStart(bool)
{
    return ToolResult::failure(QStringLiteral("当前平台暂不支持开机自启"));
}
bool LinuxBackend::setKeepAwake(bool)
{
    return false;
}
int LinuxBackend::toggleForegroundTopmost()
{
    return -1;
}
bool LinuxBackend::isClassicContextMenuEnabled()
{
    return false;
}
bool LinuxBackend::setClassicContextMenu(bool)
{
    return false;
}
bool LinuxBackend::canGuardNumLock()
{
    return false;
}
void LinuxBackend::setNumLock(bool) {}
void LinuxBackend::installNumLockHook(std::function<void()>) {}

RestorePointResult LinuxBackend::createRestorePoint(const QString&)
{
    return {2, QStringLiteral("系统还原点仅在 Windows 平台可用")};
}

ToolResult LinuxBackend::moveToRecycleBin(const QStringList&)
{
    return ToolResult::failure(QStringLiteral("当前平台不支持回收站删除"));
}

ToolResult LinuxBackend::killProcess(quint32)
{
    return ToolResult::failure(QStringLiteral("killProcess 仅支持 Windows"));
}

bool LinuxBackend::emptyRecycleBin()
{
    return false;
}
bool LinuxBackend::unblockFile(const QString&)
{
    return false;
}
QString LinuxBackend::processCommandLine(quint32)
{
    return {};
}
// Assigning a fresh value overwrites whatever the caller passed in, so figures from an earlier
// sample cannot be mistaken for new ones.
void LinuxBackend::sampleSystemMetrics(SystemMetrics& metrics)
{
    metrics = SystemMetrics{};
}
void LinuxBackend::sampleCommitCharge(SystemMetrics& metrics)
{
    metrics = SystemMetrics{};
}

bool LinuxBackend::launchUnelevated(const QString&)
{
    return false;
}
bool LinuxBackend::verifyPeerImage(qintptr, const QString&)
{
    return false;
}
quint32 LinuxBackend::peerProcessId(qintptr)
{
    return 0;
}
// True for any window id, so a caller that acts only while its window is in front is not held back
// here. The cursor ownership check below answers true in the same way.
bool LinuxBackend::isForegroundWindow(quintptr)
{
    return true;
}
bool LinuxBackend::isDragInProgress()
{
    return false;
}
bool LinuxBackend::isWindowUnderCursorOwnedBy(quint32)
{
    return true;
}

bool LinuxBackend::supportsEnvironmentVariables()
{
    return false;
}
QList<EnvironmentVariable> LinuxBackend::listEnvironmentVariables(EnvScope)
{
    return {};
}
bool LinuxBackend::writeEnvironmentVariable(EnvScope, const QString&, const QString&, bool)
{
    return false;
}
bool LinuxBackend::deleteEnvironmentVariable(EnvScope, const QString&)
{
    return false;
}
void LinuxBackend::broadcastEnvironmentChange() {}

// The CPU baseline is left exactly as the caller passed it. The log line appears once, but the
// error text is set on each call.
QList<ProcessSnapshot> LinuxBackend::listProcesses(ProcessCpuBaseline&, QString* error)
{
    logOnce(processesLogged, "[ProcessService] 当前平台不支持进程枚举, 返回空列表");
    return failWith<QList<ProcessSnapshot>>(error, "当前平台不支持进程枚举");
}

QList<StartupItem> LinuxBackend::listRunKeyItems(QString* error)
{
    logOnce(runKeysLogged, "[StartupService] 当前平台不支持启动项枚举");
    return failWith<QList<StartupItem>>(error, "当前平台不支持启动项管理");
}

ToolResult LinuxBackend::setStartupEnabled(int, const QString&, bool)
{
    return ToolResult::failure(QStringLiteral("当前平台不支持启动项启用/禁用"));
}

// Unlike the run key list, this one and the shell extension list write nothing to the log; the
// error text is the only sign that the empty list means unsupported rather than nothing found.
QList<StartupItem> LinuxBackend::listScheduledTasks(QString* error)
{
    return failWith<QList<StartupItem>>(error, "当前平台不支持计划任务枚举");
}

QList<StartupItem> LinuxBackend::listShellExtensions(QString* error)
{
    return failWith<QList<StartupItem>>(error, "当前平台不支持 Shell 扩展枚举");
}

QList<NetConnection> LinuxBackend::listConnections(QString* error)
{
    logOnce(connectionsLogged, "[NetMonitorService] 当前平台不支持 TCP 枚举");
    return failWith<QList<NetConnection>>(error, "当前平台不支持网络监视");
}

QList<UninstallEntry> LinuxBackend::listUninstallEntries(QString* error)
{
    logOnce(uninstallLogged, "[UninstallService] 当前平台不支持已安装软件枚举");
    return failWith<QList<UninstallEntry>>(error, "当前平台不支持已安装软件枚举");
}

ToolResult LinuxBackend::launchUninstaller(const UninstallEntry&)
{
    return ToolResult::failure(QStringLiteral("当前平台不支持执行卸载"));
}

QList<ServiceItem> LinuxBackend::listServices(QString* error)
{
    logOnce(servicesLogged, "[ServiceManagerService] 当前平台不支持服务枚举");
    return failWith<QList<ServiceItem>>(error, kServiceManagementUnsupported);
}

ToolResult LinuxBackend::startService(const QString&)
{
    return serviceManagementUnsupported();
}
ToolResult LinuxBackend::stopService(const QString&)
{
    return serviceManagementUnsupported();
}
ToolResult LinuxBackend::setServiceStartType(const QString&, ServiceStartType)
{
    return serviceManagementUnsupported();
}
ToolResult LinuxBackend::setServiceFlag(const QString&, bool)
{
    return serviceManagementUnsupported();
}
QStringList LinuxBackend::serviceDependents(const QString&)
{
    return {};
}
QStringList LinuxBackend::serviceDependencies(const QString&)
{
    return {};
}

// The path is never opened, so Unknown says nothing about the file itself: a missing file gets the
// same answer as a signed one.
int LinuxBackend::verifySignature(const QString&)
{
    logOnce(signaturesLogged, "[SignatureService] 当前平台不支持 Authenticode 签名验证");
    return SignatureStatus::Unknown;
}

QString LinuxBackend::signatureSigner(const QString&)
{
    return {};
}

// Neither PowerShell nor Defender exists here: the virus scanner fails at once instead of
// looking for them.
bool LinuxBackend::supportsDefender()
{
    return false;
}

} // namespace tamberlode::platform
