#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QLocalServer;

namespace tamberlode::platform {

// What to hand to QLocalServer::listen and QLocalSocket::connectToServer for the local
// endpoint `baseName` of this user. A bare name would land in the temporary folder that all
// users share, where another user can take it first. On Linux: a folder of our own, mode
// 0700, in the user's runtime folder ($XDG_RUNTIME_DIR/tamberlode), or in the temporary
// folder when there is none. Empty when no such folder can be had (it belongs to another
// user or others can enter it); listening on it then fails and connecting finds nobody.
QString localServerName(const QString& baseName);

// Whether a program accepts connections on the endpoint `serverName` now.
bool localEndpointAnswers(const QString& serverName);

// Listens with `server` on `serverName` unless a program answers there; false with the
// reason in `error` otherwise. Only a dead leftover is cleared away first (of a program that
// ended without closing, or of `server` itself, which is closed when it still listens on a
// name it lost): listening over a live endpoint would silently take the name from the
// program that answers on it, and that program would never hear of it.
bool listenUnlessAnswered(QLocalServer& server, const QString& serverName, QString* error);

// The file an endpoint name stands for. A server is not told when its name is removed or
// taken by another program; comparing this with what it was right after listening tells.
// On Linux: the socket file's device and inode.
struct LocalEndpointFile {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const LocalEndpointFile&) const = default;
};

// The file at `serverName` now; none when there is nothing there.
std::optional<LocalEndpointFile> localEndpointFile(const QString& serverName);

} // namespace tamberlode::platform
