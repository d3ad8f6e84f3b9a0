#include "platform/LocalEndpoint.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tamberlode::platform {

namespace {

QString endpointFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/tamberlode");
    // Without a runtime folder the shared temporary folder is all there is; the user id in
    // the name keeps users from getting in each other's way.
    return QDir::tempPath() + QStringLiteral("/tamberlode-%1").arg(::geteuid());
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

} // namespace tamberlode::platform
