/*
 * Tells which pids may be offered for ending, and ends an agreed one only after comparing it with
 * a fresh process list. Both ending functions pass through describeChange, whose empty text means
 * nothing changed and whose other texts become the failure message.
 */
#include "services/ProcessKillGuard.h"

#include "services/FileUnlockService.h"
#include "services/ProcessService.h"

#include <QCoreApplication>

#include <algorithm>

namespace tamberlode::processkill {

bool isSystemCritical(quint32 pid)
{
    return pid == 0 || pid == 4;
}

bool isOwnProcess(quint32 pid)
{
    return pid == quint32(QCoreApplication::applicationPid());
}

bool mayEnd(quint32 pid)
{
    return !isSystemCritical(pid) && !isOwnProcess(pid);
}

QString goneText(quint32 pid)
{
    return QStringLiteral("找不到 PID %1 对应的进程 — 可能已退出").arg(pid);
}

namespace {

enum class Compare { Everything, KnownOnly };

QString describeChange(quint32 pid, const QString& name, const QString& exePath, Compare compare)
{
    const QList<ProcessSnapshot> processes = ProcessService::instance().listProcesses();
    const auto current = std::find_if(processes.cbegin(), processes.cend(),
                                      [pid](const ProcessSnapshot& process) { return process.pid == pid; });
    // An empty listing also ends up here, so without a match for the pid nothing is killed.
    if (current == processes.cend())
        return goneText(pid);
    // An agreed path of "" against a current "C:\a.exe" counts as a change under Everything but is
    // skipped under KnownOnly. Known texts must match exactly, letter case included.
    const auto differs = [compare](const QString& agreed, const QString& now) {
        return (compare == Compare::Everything || !agreed.isEmpty()) && agreed != now;
    };
    if (differs(name, current->name) || differs(exePath, current->exePath))
        return QStringLiteral("PID %1 在授权期间已变为另一进程「%2」— 未结束").arg(QString::number(pid), current->name);
    return {};
}

ToolResult endUnlessChanged(quint32 pid, const QString& changed)
{
    return changed.isEmpty() ? FileUnlockService::instance().killProcess(pid) : ToolResult::failure(changed);
}

} // namespace

ToolResult endAgreed(const ProcessSnapshot& agreed)
{
    return endUnlessChanged(agreed.pid, describeChange(agreed.pid, agreed.name, agreed.exePath, Compare::Everything));
}

ToolResult endAgreedOwner(quint32 pid, const QString& knownName, const QString& knownPath)
{
    // When neither name nor path is known, the only condition left is that the pid is still
    // listed.
    return endUnlessChanged(pid, describeChange(pid, knownName, knownPath, Compare::KnownOnly));
}

} // namespace tamberlode::processkill
