#include "scanners/DuplicateFileScanner.h"

#include "platform/FileTreeWalker.h"
#include "scanners/ScannerRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_map>

namespace tamberlode {

namespace {

constexpr int kProgressEvery = 200;
// Readers that hash at the start: about the processors of a machine, as with the files in
// memory reading is hashing. Reads that wait on the disk add readers (see DigestPipeline).
constexpr int kMaxReaders = 8;

struct FileIdentity {
    quint64 device;
    quint64 inode;
    auto operator<=>(const FileIdentity&) const = default;
};

FileIdentity fileOf(const platform::ListedIdentity& listed)
{
    return {quint64(listed.device), listed.inode};
}

// Keeps the first entry of each file, in the order given, and drops the later ones.
template <typename Entry, typename IdentityOf>
void dropRepeatedFiles(std::vector<Entry>& entries, IdentityOf identityOf)
{
    std::vector<quint32> byFile(entries.size());
    std::iota(byFile.begin(), byFile.end(), 0);
    // Each file's entries together, the first met first among them.
    std::sort(byFile.begin(), byFile.end(), [&](quint32 a, quint32 b) {
        const FileIdentity first = identityOf(entries[a]);
        const FileIdentity second = identityOf(entries[b]);
        return first != second ? first < second : a < b;
    });
    std::vector<bool> repeated(entries.size());
    for (std::size_t i = 1; i < byFile.size(); ++i)
        repeated[byFile[i]] = identityOf(entries[byFile[i]]) == identityOf(entries[byFile[i - 1]]);
    byFile = {};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!repeated[i])
            entries[kept++] = std::move(entries[i]);
    }
    entries.resize(kept);
}

} // namespace

DuplicateFileScanner::DuplicateFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults,
                                           QObject* parent)
    : CancellableWorker(parent)
    , m_rootPath(rootPath)
    , m_minSizeBytes(minSizeBytes)
    , m_maxResults(maxResults)
{
    registerScannerMetaTypes();
}

bool DuplicateFileScanner::collectSizeClasses(const QString& absoluteRoot, PathStore& paths,
                                              std::vector<SizeClass>& classes, int& scanned, int& unreadableFolders)
{
    // The walk goes at the pace of its visitor, which sees every file of the tree, so it only
    // records what it is given. Paths stay encoded, in the compact store; only those that end
    // in a group are decoded. A file with content always has its identity: the walk read its
    // status.
    struct Listed {
        qint64 sizeBytes;
        platform::ListedIdentity identity;
        PathStore::Id path;
    };
    std::vector<Listed> listed;
    const auto visit = [&](const platform::FileTreeEntry& entry) {
        if (isCancelled())
            return false;
        // A name that does not decode is left out, and so not counted as scanned either.
        if (!entry.nameDecodes)
            return true;
        ++scanned;
        if (entry.hasIdentity && entry.sizeBytes > 0 && entry.sizeBytes >= m_minSizeBytes)
            listed.push_back({entry.sizeBytes, entry.identity(), paths.add(entry)});
        if (scanned % kProgressEvery == 0)
            emit progress(scanned, 0);
        return true;
    };
    const bool completed = platform::FileTreeWalker::walk(absoluteRoot, visit, &unreadableFolders);
    if (!completed)
        return false;
    // A link to a file, or a second hard link, is the same file again, not a duplicate of
    // it: deleting "the duplicate" would lose the only copy or reclaim nothing. So each file
    // is a candidate once, under the first name the walk meets.
    // Filtered in place: with a million files each copy of the list, or a set of the
    // identities seen, would cost tens of megabytes; the positions sorted by file cost four
    // bytes a file.
    dropRepeatedFiles(listed, [](const Listed& file) { return fileOf(file.identity); });
    // Largest first: when the result limit cuts, the groups that free the most space stay.
    // The files of a size keep their walk order. What is sorted is their positions, whose
    // stable sort needs far less room than that of the entries.
    std::vector<quint32> order(listed.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&listed](quint32 a, quint32 b) { return listed[a].sizeBytes > listed[b].sizeBytes; });
    for (auto first = order.begin(); first != order.end();) {
        const qint64 size = listed[*first].sizeBytes;
        const auto last = std::find_if(first, order.end(), [&](quint32 c) { return listed[c].sizeBytes != size; });
        if (last - first >= 2) {
            SizeClass& sizeClass = classes.emplace_back(SizeClass{size, {}, {}});
            sizeClass.paths.reserve(std::size_t(last - first));
            sizeClass.identities.reserve(std::size_t(last - first));
            for (auto it = first; it != last; ++it) {
                sizeClass.paths.push_back(listed[*it].path);
                sizeClass.identities.push_back(listed[*it].identity);
            }
        }
        first = last;
    }
    return true;
}

bool DuplicateFileScanner::appendGroups(const PathStore& paths, const SizeClass& sizeClass,
                                        const std::vector<QString>& digests, QList<DuplicateFileItem>& items,
                                        int& groupCount)
{
    // Groups in the order of their first member, members in walk order.
    std::unordered_map<QString, std::size_t> groupOf;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < sizeClass.paths.size(); ++i) {
        const QString& digest = digests[i];
        if (digest.isEmpty())
            continue;
        const auto [it, inserted] = groupOf.try_emplace(digest, groups.size());
        if (inserted)
            groups.emplace_back();
        groups[it->second].push_back(i);
    }
    for (const auto& members : groups) {
        if (members.size() < 2)
            continue;
        ++groupCount;
        for (std::size_t i : members) {
            const QString path = platform::decodePath(paths.path(sizeClass.paths[i]));
            const QFileInfo info(path);
            items.append({QDir::fromNativeSeparators(path), info.size(), info.lastModified(), groupCount, digests[i]});
            if (items.size() >= m_maxResults)
                return false;
        }
    }
    return true;
}

void DuplicateFileScanner::process()
{
    const QFileInfo root(m_rootPath);
    if (m_rootPath.isEmpty() || !root.isDir()) {
        emit failed(QStringLiteral("目录不存在或不可访问: %1").arg(m_rootPath));
        return;
    }
    PathStore paths;
    std::vector<SizeClass> classes;
    int scanned = 0;
    int unreadableFolders = 0;

    if (!collectSizeClasses(QDir::cleanPath(root.absoluteFilePath()), paths, classes, scanned, unreadableFolders)) {
        emit cancelled();
        return;
    }

    DigestPipeline::Limits limits;
    limits.readers = std::clamp(QThread::idealThreadCount(), 1, kMaxReaders);
    DigestPipeline pipeline(paths, classes, cancelFlag(), limits);
    QList<DuplicateFileItem> items;
    int groupCount = 0;
    std::vector<QString> digests;
    for (const SizeClass& sizeClass : classes) {
        if (isCancelled() || !pipeline.takeClass(digests)) {
            emit cancelled();
            return;
        }
        const bool belowLimit = appendGroups(paths, sizeClass, digests, items, groupCount);
        emit progress(scanned, int(items.size()));
        if (!belowLimit)
            break;
    }
    if (isCancelled()) {
        emit cancelled();
        return;
    }
    emit unreadable(int(pipeline.unreadableFiles()), unreadableFolders);
    emit finished(items, scanned, groupCount);
}

} // namespace tamberlode

// Compiled here rather than in the target's shared moc unit, so that programs which never use
// this scanner (the console sidecar) do not pull it into their link.
#include "moc_DuplicateFileScanner.cpp"
