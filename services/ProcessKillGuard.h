#pragma once

#include "core/records/ProcessSnapshot.h"

#include <QString>

// Which processes this program ever offers to end. The pages and the MCP kill tools ask
// here, so the rule is one rule.
namespace tamberlode::processkill {

// System Idle Process (0) and System (4).
bool isSystemCritical(quint32 pid);
// This program's own process, compared as a 32-bit process id.
bool isOwnProcess(quint32 pid);
// Neither of the two above: a page may offer to end it.
bool mayEnd(quint32 pid);

// "找不到 PID %1 对应的进程 — 可能已退出".
QString goneText(quint32 pid);

// A consent question has no time limit, so by its answer the pid may name another process.
// Lists the processes again and gives an empty text while `agreed.pid` still names a process
// of the same name and executable path, else why nothing may be ended.
QString changedSinceConsent(const ProcessSnapshot& agreed);

// The same for a row of another listing (a connection's owner), which may know the process's
// name or path or neither: only what it knew is compared.
QString ownerChangedSinceConsent(quint32 pid, const QString& knownName, const QString& knownPath);

} // namespace tamberlode::processkill
