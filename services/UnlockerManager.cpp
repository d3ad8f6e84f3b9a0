/*
 * Passes the panel's requests to FileUnlockService and its answers back as signals, logging both
 * directions. Requests are logged before they are sent, and results before they are passed on, so
 * the log reads in the order things happened. Each log call first emits logEmitted and then
 * appends to the file.
 */
#include "services/UnlockerManager.h"

#include "core/AppPaths.h"
#include "platform/StoredFile.h"

#include <QDateTime>
#include <QDir>

namespace tamberlode {

namespace {

const char* levelWord(FileUnlockService::OpLevel level)
{
    switch (level) {
    case FileUnlockService::Warning: return "WARN";
    case FileUnlockService::Error: return "ERROR";
    // Levels other than warning and error are written as INFO, including one added later.
    default: return "INFO";
    }
}

} // namespace

UnlockerManager::UnlockerManager(QObject* parent)
    : Manager(parent)
{
}

void UnlockerManager::initialize()
{
    // The folder comes first, since any line logged from here on is appended to a file inside it.
    QDir().mkpath(appLogsDir());
    FileUnlockService& service = FileUnlockService::instance();
    // Plain connections are not deduplicated: a second initialize would deliver each result twice
    // and log it twice.
    connect(&service, &FileUnlockService::queryFinished, this, &UnlockerManager::onServiceQueryFinished);
    connect(&service, &FileUnlockService::queryFailed, this, &UnlockerManager::onServiceQueryFailed);
    connect(&service, &FileUnlockService::operationLog, this, &UnlockerManager::onServiceOperationLog);
}

void UnlockerManager::query(const QStringList& paths)
{
    // An empty request ends quietly, with no log line and no signal, so the caller must not wait
    // for an answer. The kill and delete requests do the same.
    if (paths.isEmpty())
        return;
    log(QStringLiteral("查询 %1 个路径的占用进程...").arg(paths.size()), FileUnlockService::Info);
    FileUnlockService::instance().query(paths);
}

void UnlockerManager::closeHandles()
{
    log(QStringLiteral("→ 关闭句柄: 请求已勾选进程保存退出"), FileUnlockService::Info);
    // Takes no process list; the service works from what it holds itself.
    FileUnlockService::instance().closeHandles();
}

void UnlockerManager::killProcesses(const QList<quint32>& pids)
{
    if (pids.isEmpty())
        return;
    log(QStringLiteral("→ 结束进程: 用户已确认,执行 %1 个 PID").arg(pids.size()), FileUnlockService::Warning);
    FileUnlockService::instance().killProcesses(pids);
}

void UnlockerManager::deleteOnReboot(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    log(QStringLiteral("→ 重启后删除: 用户已确认,标记 %1 个文件").arg(paths.size()), FileUnlockService::Warning);
    FileUnlockService::instance().scheduleDeleteOnReboot(paths);
}

void UnlockerManager::log(const QString& message, FileUnlockService::OpLevel level)
{
    // The signal goes out ahead of the file write, whose failure is not reported back.
    emit logEmitted(message, level);
    appendLogLine(message, level);
}

QString UnlockerManager::logFilePath()
{
    return appLogsDir() + QStringLiteral("/operations.log");
}

void UnlockerManager::onServiceQueryFinished(QList<ProcessInfo> procs)
{
    log(procs.isEmpty() ? QStringLiteral("查询完成: 这些路径当前没有被占用")
                        : QStringLiteral("查询完成: 发现 %1 个占用进程,默认全选").arg(procs.size()),
        FileUnlockService::Info);
    emit processesUpdated(procs);
}

void UnlockerManager::onServiceQueryFailed(QString reason)
{
    log(QStringLiteral("查询失败: %1").arg(reason), FileUnlockService::Error);
    emit queryFailed(reason);
}

void UnlockerManager::onServiceOperationLog(QString message, FileUnlockService::OpLevel level)
{
    // The service's own progress messages share the path of the manager's, keeping their level.
    log(message, level);
}

// Opened per line so that nothing is held open between requests; a line that cannot be
// written is dropped, the panel still has it from logEmitted.
void UnlockerManager::appendLogLine(const QString& message, FileUnlockService::OpLevel level)
{
    // One line holds local time to the second, level word and message, parted by single spaces.
    // The message is not escaped, so a line break in it splits the entry.
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ')
        + QLatin1String(levelWord(level)) + QLatin1Char(' ') + message + QLatin1Char('\n');
    QString error;
    platform::appendStoredFile(logFilePath(), line.toUtf8(), &error);
}

} // namespace tamberlode
