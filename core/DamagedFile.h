#pragma once

#include <QString>

namespace tamberlode {

// A stored file the program cannot use (it does not parse, or has the wrong shape) would be
// replaced by the next save, and with it everything the user may still want from it. So it is
// moved to the first free name of path + ".bad", ".bad.2", ".bad.3", … first, and one warning
// line with the component's tag says where: "<tag> <reason> — 原文件已移至 <new name>", or
// "— 无法移走原文件 <path>" when the move failed. Returns the new name, empty on failure.
QString moveDamagedFileAside(const QString& tag, const QString& path, const QString& reason);

} // namespace tamberlode
