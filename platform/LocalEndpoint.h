#pragma once

#include <QString>

namespace tamberlode::platform {

// Where a local server of this program lives: what to hand to QLocalServer::listen and
// QLocalSocket::connectToServer for the endpoint `baseName`. The folder holding it is
// reachable by this user only, so no other account can take the name first or connect.
// Empty when no such folder can be had (listening on it then fails).
QString localServerName(const QString& baseName);

} // namespace tamberlode::platform
