#include "services/ProcessKillGuard.h"

#include <QCoreApplication>

namespace tamberlode::processkill {

bool isSystemCritical(quint32 pid) { return pid == 0 || pid == 4; }

bool isOwnProcess(quint32 pid) { return pid == quint32(QCoreApplication::applicationPid()); }

bool mayEnd(quint32 pid) { return !isSystemCritical(pid) && !isOwnProcess(pid); }

} // namespace tamberlode::processkill
