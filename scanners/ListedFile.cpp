#include "scanners/ListedFile.h"

#include <QDir>
#include <QFileInfo>

namespace tamberlode {

bool isStillListed(const ListedFile& file)
{
    const QFileInfo info(file.path);
    if (isLinkEntry(info) || !info.isFile() || info.size() != file.sizeBytes)
        return false;
    const QString listed = QDir::cleanPath(QDir::fromNativeSeparators(info.absoluteFilePath()));
    return resolvedPath(listed).compare(listed, filePathCase()) == 0;
}

QString resolvedPath(const QString& path)
{
    const QFileInfo entry(path);
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return {};
    return parent.endsWith(QLatin1Char('/')) ? parent + entry.fileName() : parent + QLatin1Char('/') + entry.fileName();
}

Qt::CaseSensitivity filePathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool isLinkEntry(const QFileInfo& entry)
{
    return entry.isSymbolicLink() || entry.isJunction();
}

} // namespace tamberlode
