#include "mcp/clients/ConfigFileSupport.h"

#include "core/AtomicFileWriter.h"
#include "mcp/clients/ClientTable.h"
#include "platform/StoredFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamberlode::mcpsetup {

namespace {

// A dangling symbolic link takes a name as well, and a copy could not replace it.
bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A client's file is read only through the stored-file reader: a FIFO or a device in its place
// would hang the page that opened it. What cannot be read is said in a warning.
bool readWhole(const QString& path, QByteArray* content)
{
    const platform::StoredFileContent read = platform::readStoredFile(path);
    if (!read.ok) {
        qWarning().noquote() << "[mcpsetup] 无法读取" << path << "—" << read.error;
        return false;
    }
    *content = read.bytes;
    return true;
}

// The backup is the user's file as it was, with its permissions; it is private while it is
// written, since client files may hold tokens.
bool writeCopy(const QString& path, const QString& backup, const QByteArray& content)
{
    return AtomicFileWriter::write(backup, content, nullptr, /*ownerOnly=*/true)
        && QFile::setPermissions(backup, QFileInfo(path).permissions());
}

} // namespace

QString normalizedPath(const QString& path)
{
    return QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).toLower();
}

EntryCheck commandCheck(const QString& commandPath)
{
    if (commandPath.isEmpty())
        return {EntryStatus::Stale, commandPath};
    const bool current = normalizedPath(commandPath) == normalizedPath(sidecarPath());
    return {current ? EntryStatus::Installed : EntryStatus::Stale, commandPath};
}

QString backupPathFor(const QString& path)
{
    return backupPathFor(path, QDateTime::currentDateTime());
}

QString backupPathFor(const QString& path, const QDateTime& at)
{
    const QString base = path + QLatin1String(".bak.") + at.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString candidate = base;
    for (int suffix = 1; nameTaken(candidate); ++suffix)
        candidate = base + QLatin1Char('_') + QString::number(suffix);
    return candidate;
}

QString missingSidecarError()
{
    const QString sidecar = sidecarPath();
    if (QFileInfo::exists(sidecar))
        return {};
    return QStringLiteral(
               "未找到 MCP sidecar:%1\n(它应与 tamber-lode 主程序在同一目录)。可能是安装包未携带或被杀软删除 —— "
               "请重新安装 TamberLode 后再接入。")
        .arg(sidecar);
}

bool hasContent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (!info.isFile() || info.size() > 0);
}

bool prepareInstall(const QString& path, InstallResult* result, QByteArray* original)
{
    result->configPath = path;
    original->clear();
    result->error = missingSidecarError();
    if (!result->error.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        result->error = QStringLiteral("无法创建目录:%1").arg(folder);
        return false;
    }
    if (!hasContent(path))
        return true;
    // The bytes the backup holds are the bytes the change starts from.
    return backUpConfig(path, &result->backupPath, &result->error, original);
}

bool readConfig(const QString& path, QByteArray* content, QString* error)
{
    if (readWhole(path, content))
        return true;
    *error = QStringLiteral("无法读取:%1").arg(path);
    return false;
}

bool backUpConfig(const QString& path, QString* backupPath, QString* error, QByteArray* content)
{
    const QString backup = backupPathFor(path);
    QByteArray original;
    if (!readWhole(path, &original) || !writeCopy(path, backup, original)) {
        *error = QStringLiteral("备份失败:%1").arg(backup);
        return false;
    }
    *backupPath = backup;
    if (content)
        *content = original;
    return true;
}

bool writeConfig(const QString& path, const QByteArray& content, QString* error)
{
    if (AtomicFileWriter::write(path, content))
        return true;
    *error = QStringLiteral("无法写入:%1").arg(path);
    return false;
}

QString backupForLog(const QString& backupPath)
{
    return backupPath.isEmpty() ? QStringLiteral("(new file)") : backupPath;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace tamberlode::mcpsetup
