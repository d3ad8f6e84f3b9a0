#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tamberlode::platform {

// What to hand to QLocalServer::listen and QLocalSocket::connectToServer for the local
// endpoint `baseName` of this user. A bare name would land in the temporary folder that all
// users share, where another user can take it first. On Linux: a folder of our own, mode
// 0700, in the user's runtime folder ($XDG_RUNTIME_DIR/tamberlode, or /run/user/<uid>/tamberlode
// without that variable), or in the temporary folder when there is none. Empty when no such folder can be had (it
// belongs to another user or others can enter it); listening on it then fails and connecting finds nobody.
QString localServerName(const QString& baseName);

// The folder of this user's endpoints, given the value of XDG_RUNTIME_DIR and the system's
// per-user runtime folder (/run/user/<uid>). A client started with a bare environment (without
// XDG_RUNTIME_DIR) must still meet the desktop program's endpoints: the per-user runtime folder
// counts when it is a real folder of this user that nobody else may enter, before the
// temporary folder.
QString localEndpointFolder(const QString& runtimeDir, const QString& userRuntimeDir);

// Whether a program accepts connections on the endpoint `serverName` now.
bool localEndpointAnswers(const QString& serverName);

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

// The right to an endpoint name: at most one process holds it at a time, also when several
// ask at the same moment, and it ends with the process however that ends. A handle >= 0 when
// taken; -1 when another process (or another holder in this one) has it, or on failure.
int lockLocalEndpoint(const QString& serverName);
void unlockLocalEndpoint(int handle);

// A new listening socket that stands at `serverName` (in place of whatever was there), for
// QLocalServer::listen(qintptr). It is made under a name of its own and then moved into place,
// so a client never meets a half-made endpoint, and QLocalServer, which removes the name it
// listened on when it closes, removes only that name of its own. -1 with the reason in
// `error` on failure; `file` is the socket file made.
qintptr makeLocalEndpoint(const QString& serverName, LocalEndpointFile* file, QString* error);

// Removes the socket file at `serverName` only when it is still `file`, the one this process
// made: another program may have put its own there since.
void removeOwnLocalEndpoint(const QString& serverName, const LocalEndpointFile& file);
// Closes a socket from makeLocalEndpoint that no server took, and removes its file.
void discardLocalEndpoint(qintptr descriptor, const QString& serverName, const LocalEndpointFile& file);

} // namespace tamberlode::platform
