#include "platform/LocalEndpoint.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tamberlode::platform {

namespace {

// A system folder such as the per-user runtime folder is taken as it is, never changed.
bool isOwnClosedFolder(const QString& folder)
{
    struct stat info {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString endpointFolder()
{
    return localEndpointFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                               QStringLiteral("/run/user/%1").arg(::geteuid()));
}

// The folder must be a real directory of this user that nobody else may enter; one of ours
// that others may enter is closed.
bool isPrivateFolder(const QByteArray& folder)
{
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(folder.constData(), 0700) == 0;
}

} // namespace

QString localEndpointFolder(const QString& runtimeDir, const QString& userRuntimeDir)
{
    if (!runtimeDir.isEmpty())
        return runtimeDir + QStringLiteral("/tamberlode");
    if (isOwnClosedFolder(userRuntimeDir))
        return userRuntimeDir + QStringLiteral("/tamberlode");
    // Without a runtime folder the shared temporary folder is all there is; the user id in
    // the name keeps users from getting in each other's way.
    return QDir::tempPath() + QStringLiteral("/tamberlode-%1").arg(::geteuid());
}

QString localServerName(const QString& baseName)
{
    const QString folder = endpointFolder();
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning().noquote() << "[LocalEndpoint] 无法创建本地端点目录" << folder;
        return {};
    }
    if (!isPrivateFolder(encoded)) {
        qWarning().noquote() << "[LocalEndpoint] 本地端点目录不属于本用户或他人可访问, 已拒绝:" << folder;
        return {};
    }
    return folder + QLatin1Char('/') + baseName;
}

std::optional<LocalEndpointFile> localEndpointFile(const QString& serverName)
{
    struct stat info {};
    if (serverName.isEmpty() || ::lstat(QFile::encodeName(serverName).constData(), &info) != 0)
        return std::nullopt;
    return LocalEndpointFile{quint64(info.st_dev), quint64(info.st_ino)};
}

int lockLocalEndpoint(const QString& serverName)
{
    if (serverName.isEmpty())
        return -1;
    // The lock file stays: removing it would let a second process lock a new file of the same
    // name while the first still holds the old one. flock, unlike fcntl locks, also keeps two
    // holders in one process apart, and ends when the descriptor is closed, at exit at the
    // latest; close-on-exec keeps programs started from here from holding it on.
    const QByteArray path = QFile::encodeName(serverName + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void unlockLocalEndpoint(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

qintptr makeLocalEndpoint(const QString& serverName, LocalEndpointFile* file, QString* error)
{
    static int made = 0;
    const QByteArray target = QFile::encodeName(serverName);
    const QByteArray own =
        QFile::encodeName(QStringLiteral("%1/.%2-%3").arg(QFileInfo(serverName).path()).arg(::getpid()).arg(++made));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (serverName.isEmpty() || size_t(std::max(target.size(), own.size())) >= sizeof(address.sun_path)) {
        *error = QStringLiteral("端点路径无效或过长");
        return -1;
    }
    std::memcpy(address.sun_path, own.constData(), size_t(own.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    ::unlink(own.constData());
    struct stat info {};
    const bool ready = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && ::chmod(own.constData(), 0600) == 0 && ::listen(fd, SOMAXCONN) == 0 && ::lstat(own.constData(), &info) == 0
        && ::rename(own.constData(), target.constData()) == 0;
    if (!ready) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(own.constData());
        ::close(fd);
        return -1;
    }
    *file = LocalEndpointFile{quint64(info.st_dev), quint64(info.st_ino)};
    return fd;
}

void removeOwnLocalEndpoint(const QString& serverName, const LocalEndpointFile& file)
{
    if (localEndpointFile(serverName) == file)
        ::unlink(QFile::encodeName(serverName).constData());
}

void discardLocalEndpoint(qintptr descriptor, const QString& serverName, const LocalEndpointFile& file)
{
    ::close(int(descriptor));
    removeOwnLocalEndpoint(serverName, file);
}

} // namespace tamberlode::platform
