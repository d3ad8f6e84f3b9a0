/*
 * Answers for systems without the unlock operations: querying, closing and delete-on-reboot give a
 * fixed failure, while killing a process still goes to the platform layer. The signal-reporting
 * methods call the virtual ones and turn their results into signals, so an override also decides
 * what the panel is told.
 */
#include "services/FileUnlockService.h"

#include "platform/Platform.h"

namespace tamberlode {

// The query, the friendly close and delete-on-reboot need Windows 10 or later; everywhere
// else every operation fails with its fixed message.
struct FileUnlockService::PlatformState {};

FileUnlockService::FileUnlockService()
    : m_platform(std::make_unique<PlatformState>())
{
    // Queued signal connections copy their arguments through the meta-type system, so the carried
    // types are registered before this object can emit.
    qRegisterMetaType<ProcessInfo>();
    qRegisterMetaType<QList<ProcessInfo>>();
    qRegisterMetaType<FileUnlockService::OpLevel>();
}

FileUnlockService::~FileUnlockService() = default;

ToolResult FileUnlockService::killProcess(quint32 pid)
{
    return platform::killProcess(pid);
}

UnlockQueryResult FileUnlockService::querySync(const QStringList&)
{
    // ok keeps its default of false, which makes query() emit queryFailed.
    UnlockQueryResult result;
    result.error = QStringLiteral("FileUnlockService 仅支持 Windows 10+");
    return result;
}

ToolResult FileUnlockService::closeHandlesSync()
{
    return ToolResult::failure(QStringLiteral("closeHandlesSync 仅支持 Windows"));
}

void FileUnlockService::scheduleDeleteOnReboot(const QStringList&)
{
    emit operationLog(QStringLiteral("scheduleDeleteOnReboot 仅支持 Windows"), Error);
}

void FileUnlockService::query(const QStringList& paths)
{
    const UnlockQueryResult result = querySync(paths);
    if (result.ok)
        emit queryFinished(result.processes);
    else
        emit queryFailed(result.error);
}

void FileUnlockService::closeHandles()
{
    const ToolResult result = closeHandlesSync();
    emit operationLog(result.message, result.ok ? Info : Error);
}

// A failed kill does not stop the rest. Three pids with one failure give three log lines, then a
// summary of 2 and 1 at Warning level; an empty list logs nothing.
void FileUnlockService::killProcesses(const QList<quint32>& pids)
{
    if (pids.isEmpty())
        return;
    int succeeded = 0;
    int failed = 0;
    for (quint32 pid : pids) {
        const ToolResult result = killProcess(pid);
        ++(result.ok ? succeeded : failed);
        emit operationLog(result.message, result.ok ? Info : Warning);
    }
    emit operationLog(
        QStringLiteral("批量杀进程完成:成功 %1 / 失败 %2").arg(QString::number(succeeded), QString::number(failed)),
        failed > 0 ? Warning : Info);
}

} // namespace tamberlode
