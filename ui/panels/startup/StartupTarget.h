#pragma once

#include <QString>

namespace tamberlode {

// The file an item's executable path or command line points at, for its icon: the quoted
// part or the leading ".exe" part, with %VARIABLES% expanded and the "\??\" prefix removed;
// an empty text when no such file or folder exists.
QString resolveStartupTarget(QString text);

} // namespace tamberlode
