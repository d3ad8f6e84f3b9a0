#include "scanners/LargeFileScanner.h"

#include "platform/FileTreeWalker.h"
#include "scanners/LargestItems.h"
#include "scanners/ScannerRecords.h"

#include <QDir>
#include <QFileInfo>

namespace tamberlode {

namespace {

constexpr int kDefaultMaxResults = 500;
constexpr int kProgressEvery = 200;

} // namespace

LargeFileScanner::LargeFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults, QObject* parent)
    : CancellableWorker(parent)
    , m_rootPath(rootPath)
    , m_minSizeBytes(minSizeBytes)
    , m_maxResults(maxResults > 0 ? maxResults : kDefaultMaxResults)
{
    registerScannerMetaTypes();
}

void LargeFileScanner::process()
{
    // An empty path would name the working directory; nobody asks for that.
    if (m_rootPath.isEmpty() || !QFileInfo(m_rootPath).isDir()) {
        emit failed(QStringLiteral("路径不存在: %1").arg(m_rootPath));
        return;
    }
    LargestItems<LargeFileItem, &LargeFileItem::sizeBytes, QList<LargeFileItem>> largest(m_maxResults);
    int scanned = 0;
    int unreadableFolders = 0;
    const auto visit = [&](const platform::FileTreeEntry& entry) {
        if (isCancelled())
            return false;
        // A name that does not decode is left out, and so not counted as scanned either.
        if (!entry.nameDecodes)
            return true;
        ++scanned;
        // The path and the local time are built only for a hit that may stay: with many hits
        // most are smaller than every file already kept.
        if (entry.sizeBytes >= m_minSizeBytes && largest.admits(entry.sizeBytes))
            largest.offer({QDir::fromNativeSeparators(entry.path()), entry.sizeBytes, entry.modified()});
        if (scanned % kProgressEvery == 0)
            emit progress(scanned, int(largest.held()));
        return true;
    };
    if (!platform::FileTreeWalker::walk(m_rootPath, visit, &unreadableFolders)) {
        emit cancelled();
        return;
    }
    emit unreadable(0, unreadableFolders);
    emit finished(largest.takeSorted(), scanned);
}

} // namespace tamberlode
