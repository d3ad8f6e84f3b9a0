#pragma once

#include "core/records/ProcessSnapshot.h"
#include "core/records/ToolResult.h"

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

// Ends the process the user agreed to end. A consent question has no time limit, so by its
// answer the pid may name another process: the processes are listed again, and unless
// `agreed.pid` still names a process of the same name and executable path nothing is ended
// and the failure says why. Otherwise the file-unlock service's result.
ToolResult endAgreed(const ProcessSnapshot& agreed);

// The same for a row of another listing (a connection's owner), which may know the process's
// name or path or neither: only what it knew is compared.
ToolResult endAgreedOwner(quint32 pid, const QString& knownName, const QString& knownPath);

} // namespace tamberlode::processkill
