#include "platform/linux/LinuxBackend.h"

#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

namespace tamberlode::platform {

namespace {

// The kernel marks the image of a process whose program file was replaced or removed
// (an update while it runs); the program is still the one that was started.
QString withoutDeletedMark(QString path)
{
    static const QLatin1String deletedMark(" (deleted)");
    if (path.endsWith(deletedMark))
        path.chop(deletedMark.size());
    return path;
}

QString executableOf(pid_t pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return withoutDeletedMark(QFile::decodeName(target));
}

} // namespace

// The credentials are those the peer had when it connected or started listening, so they
// name the process that owns the endpoint, not whoever holds the descriptor now.
LocalPeer LinuxBackend::identifyLocalPeer(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials || credentials.pid <= 0)
        return {};
    LocalPeer peer;
    peer.executablePath = executableOf(credentials.pid);
    if (peer.executablePath.isEmpty())
        return {};
    peer.identified = true;
    peer.sameUser = credentials.uid == ::geteuid();
    peer.processId = credentials.pid;
    return peer;
}

} // namespace tamberlode::platform
