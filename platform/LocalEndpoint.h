#pragma once

#include <QString>

namespace tamberlode::platform {

// What to hand to QLocalServer::listen and QLocalSocket::connectToServer for the local
// endpoint `baseName` of this user. A bare name would land in the temporary folder that all
// users share, where another user can take it first. On Linux: a folder of our own, mode
// 0700, in the user's runtime folder ($XDG_RUNTIME_DIR/tamberlode), or in the temporary
// folder when there is none. Empty when no such folder can be had (it belongs to another
// user or others can enter it); listening on it then fails and connecting finds nobody.
QString localServerName(const QString& baseName);

} // namespace tamberlode::platform
