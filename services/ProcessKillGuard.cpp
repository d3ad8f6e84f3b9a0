#include "services/ProcessKillGuard.h"

#include "services/ProcessService.h"

#include <QCoreApplication>

#include <algorithm>

namespace tamberlode::processkill {

bool isSystemCritical(quint32 pid) { return pid == 0 || pid == 4; }

bool isOwnProcess(quint32 pid) { return pid == quint32(QCoreApplication::applicationPid()); }

bool mayEnd(quint32 pid) { return !isSystemCritical(pid) && !isOwnProcess(pid); }

QString goneText(quint32 pid) { return QStringLiteral("找不到 PID %1 对应的进程 — 可能已退出").arg(pid); }

QString changedSinceConsent(const ProcessSnapshot& agreed)
{
    const QList<ProcessSnapshot> processes = ProcessService::instance().listProcesses();
    const auto current = std::find_if(processes.cbegin(), processes.cend(),
                                      [&agreed](const ProcessSnapshot& process) { return process.pid == agreed.pid; });
    if (current == processes.cend())
        return goneText(agreed.pid);
    if (current->name != agreed.name || current->exePath != agreed.exePath)
        return QStringLiteral("PID %1 在授权期间已变为另一进程「%2」— 未结束").arg(agreed.pid).arg(current->name);
    return {};
}

} // namespace tamberlode::processkill
