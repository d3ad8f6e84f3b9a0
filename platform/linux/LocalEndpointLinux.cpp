#include "platform/LocalEndpoint.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tamberlode::platform {

namespace {

// A folder for this user's endpoints: created 0700, or an existing real folder (no symbolic
// link) that this user owns, narrowed to 0700. Anything else may be another account's.
bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        qWarning().noquote() << "[LocalEndpoint] 无法创建" << path << ':' << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        qWarning().noquote() << "[LocalEndpoint] 拒绝使用不属于本用户的文件夹" << path;
        return false;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(native.constData(), S_IRWXU) != 0)
        return false;
    return true;
}

QString endpointFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/tamberlode");
    // The temporary folder is shared by every account, hence the user id in the name.
    return QDir::tempPath() + QStringLiteral("/tamberlode-") + QString::number(::geteuid());
}

} // namespace

QString localServerName(const QString& baseName)
{
    const QString folder = endpointFolder();
    if (!ensurePrivateFolder(folder))
        return {};
    return folder + QLatin1Char('/') + baseName;
}

} // namespace tamberlode::platform
