/*
 * Checks a listed file against the disk by comparing two spellings of its location: where the scan
 * would place it under the resolved root, and where its parent folders lead now. isStillListed()
 * tests the entry itself first, then the root, then the path below it, and stops at the first
 * mismatch. It keeps no results, so each call reads the disk again.
 */
#include "scanners/ListedFile.h"

#include <QDir>
#include <QFileInfo>

namespace tamberlode {

namespace {

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

bool isStillListed(const ListedFile& file)
{
    const QFileInfo info(file.path);
    if (isLinkEntry(info) || !info.isFile() || info.size() != file.sizeBytes)
        return false;
    if (file.resolvedScanRoot.isEmpty()
        || resolvedScanRoot(file.scanRoot).compare(file.resolvedScanRoot, filePathCase()) != 0)
        return false;
    const QString listed = cleanAbsolute(file.path);
    const QString root = cleanAbsolute(file.scanRoot);
    if (!isStrictlyBelow(listed, root))
        return false;
    // With root /home/u resolved to /data/u, a listed /home/u/a/f.txt must resolve to
    // /data/u/a/f.txt. If a has become a link to /x, resolvedPath() gives /x/f.txt and the
    // comparison fails.
    const QString expected = withSlash(file.resolvedScanRoot) + listed.mid(withSlash(root).size());
    return resolvedPath(listed).compare(expected, filePathCase()) == 0;
}

QString resolvedScanRoot(const QString& root)
{
    const QFileInfo info(root);
    return info.isDir() ? QDir::fromNativeSeparators(info.canonicalFilePath()) : QString();
}

bool isStrictlyBelow(const QString& path, const QString& folder)
{
    const QString prefix = withSlash(folder);
    return path.size() > prefix.size() && path.startsWith(prefix, filePathCase());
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
