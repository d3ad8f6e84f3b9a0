#include "scanners/LargeFileScanner.h"

#include "platform/FileTreeWalker.h"
#include "scanners/ScannerRecords.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tamberlode {

namespace {

constexpr int kDefaultMaxResults = 500;
// Room above maxResults before the buffer is trimmed: trims stay rare and linear.
constexpr int kTrimSlack = 200;
constexpr int kProgressEvery = 200;
// What is reserved up front; a larger limit grows the buffer as matches come.
constexpr qint64 kMaxReservedItems = 100000;

bool largerFirst(const LargeFileItem& a, const LargeFileItem& b)
{
    return a.sizeBytes > b.sizeBytes;
}

} // namespace

LargeFileScanner::LargeFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults, QObject* parent)
    : QObject(parent)
    , m_rootPath(rootPath)
    , m_minSizeBytes(minSizeBytes)
    , m_maxResults(maxResults > 0 ? maxResults : kDefaultMaxResults)
{
    registerScannerMetaTypes();
}

void LargeFileScanner::cancel()
{
    m_cancelled.store(true);
}

void LargeFileScanner::keepLargest(QList<LargeFileItem>& buffer) const
{
    std::nth_element(buffer.begin(), buffer.begin() + (m_maxResults - 1), buffer.end(), largerFirst);
    buffer.resize(m_maxResults);
}

void LargeFileScanner::process()
{
    // An empty path would name the working directory; nobody asks for that.
    if (m_rootPath.isEmpty() || !QFileInfo(m_rootPath).isDir()) {
        emit failed(QStringLiteral("路径不存在: %1").arg(m_rootPath));
        return;
    }
    // In 64 bits: a caller's limit near the int maximum must not wrap the trim bound.
    const qint64 trimAt = qint64(m_maxResults) + kTrimSlack;
    QList<LargeFileItem> buffer;
    buffer.reserve(qsizetype(std::min<qint64>(trimAt, kMaxReservedItems)));
    int scanned = 0;
    const bool completed = platform::FileTreeWalker::walk(m_rootPath, [&](const platform::FileTreeEntry& entry) {
        if (m_cancelled.load(std::memory_order_relaxed))
            return false;
        ++scanned;
        if (entry.nameDecodes && entry.sizeBytes >= m_minSizeBytes) {
            buffer.append({QDir::fromNativeSeparators(entry.path()), entry.sizeBytes, entry.modified()});
            if (buffer.size() >= trimAt)
                keepLargest(buffer);
        }
        if (scanned % kProgressEvery == 0)
            emit progress(scanned, int(buffer.size()));
        return true;
    });
    if (!completed) {
        emit cancelled();
        return;
    }
    std::sort(buffer.begin(), buffer.end(), largerFirst);
    if (buffer.size() > m_maxResults)
        buffer.resize(m_maxResults);
    emit finished(buffer, scanned);
}

} // namespace tamberlode
