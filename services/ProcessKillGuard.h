#pragma once

#include <QtGlobal>

// Which processes this program ever offers to end. The pages and the MCP kill tools ask
// here, so the rule is one rule.
namespace tamberlode::processkill {

// System Idle Process (0) and System (4).
bool isSystemCritical(quint32 pid);
// This program's own process, compared as a 32-bit process id.
bool isOwnProcess(quint32 pid);
// Neither of the two above: a page may offer to end it.
bool mayEnd(quint32 pid);

} // namespace tamberlode::processkill
