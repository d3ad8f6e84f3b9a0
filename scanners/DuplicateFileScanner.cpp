#include "scanners/DuplicateFileScanner.h"

#include "platform/FileTreeWalker.h"
#include "scanners/FileContentHasher.h"
#include "scanners/ScannerRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tamberlode {

namespace {

constexpr int kProgressEvery = 200;
// Above this size a size class is first narrowed by its files' first blocks: a file whose
// first block no other file shares cannot have a twin, and is not read in full.
constexpr qint64 kFirstBlockFilterFromBytes = 4 * FileContentHasher::kFirstBlockBytes;
// Size classes are digested in batches on a bounded pool; a batch stays small enough that
// progress and cancellation keep flowing.
constexpr std::size_t kBatchFiles = 1024;
constexpr qint64 kBatchBytes = qint64(256) << 20;
constexpr int kMaxReaders = 8;
// Below this many files a batch is read on the scan thread itself.
constexpr std::size_t kParallelFromFiles = 4;

struct FileIdentity {
    quint64 device;
    quint64 inode;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const { return std::size_t(id.inode * 31 + id.device); }
};

} // namespace

struct DuplicateFileScanner::Candidate {
    const QByteArray* path = nullptr;
    qint64 sizeBytes = 0;
    std::optional<quint64> fingerprint;
    bool mayHaveTwin = true;
    QString digest; // empty: unreadable, or without a twin
};

DuplicateFileScanner::DuplicateFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults,
                                           QObject* parent)
    : CancellableWorker(parent)
    , m_rootPath(rootPath)
    , m_minSizeBytes(minSizeBytes)
    , m_maxResults(maxResults)
{
    registerScannerMetaTypes();
}

bool DuplicateFileScanner::collectSizeClasses(const QString& absoluteRoot, std::vector<SizeClass>& classes,
                                              int& scanned)
{
    // The walk goes at the pace of its visitor, which sees every file of the tree, so it only
    // records what it is given. Paths stay encoded; only those that end in a group are decoded.
    struct Listed {
        qint64 sizeBytes;
        std::optional<FileIdentity> identity;
        QByteArray path;
    };
    std::vector<Listed> listed;
    const bool completed = platform::FileTreeWalker::walk(absoluteRoot, [&](const platform::FileTreeEntry& entry) {
        if (isCancelled())
            return false;
        ++scanned;
        if (entry.nameDecodes && entry.sizeBytes > 0 && entry.sizeBytes >= m_minSizeBytes) {
            listed.push_back({entry.sizeBytes,
                              entry.hasIdentity ? std::optional(FileIdentity{entry.device, entry.inode}) : std::nullopt,
                              entry.encodedPath()});
        }
        if (scanned % kProgressEvery == 0)
            emit progress(scanned, 0);
        return true;
    });
    if (!completed)
        return false;
    // A link to a file, or a second hard link, is the same file again, not a duplicate of
    // it: deleting "the duplicate" would lose the only copy or reclaim nothing. So each file
    // is a candidate once, under the first name the walk meets.
    std::unordered_set<FileIdentity, FileIdentityHash> seen;
    seen.reserve(listed.size());
    std::vector<Listed> candidates;
    candidates.reserve(listed.size());
    for (Listed& file : listed) {
        if (!file.identity || seen.insert(*file.identity).second)
            candidates.push_back(std::move(file));
    }
    // Largest first: when the result limit cuts, the groups that free the most space stay.
    // The sort is stable, so the files of a size keep their walk order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Listed& a, const Listed& b) { return a.sizeBytes > b.sizeBytes; });
    for (auto first = candidates.begin(); first != candidates.end();) {
        const auto last = std::find_if(first, candidates.end(),
                                       [size = first->sizeBytes](const Listed& c) { return c.sizeBytes != size; });
        if (last - first >= 2) {
            SizeClass& sizeClass = classes.emplace_back(SizeClass{first->sizeBytes, {}});
            sizeClass.paths.reserve(std::size_t(last - first));
            for (auto it = first; it != last; ++it)
                sizeClass.paths.push_back(std::move(it->path));
        }
        first = last;
    }
    return true;
}

std::vector<DuplicateFileScanner::Candidate> DuplicateFileScanner::takeBatch(const std::vector<SizeClass>& classes,
                                                                             std::size_t& next)
{
    std::vector<Candidate> batch;
    const std::size_t first = next;
    qint64 batchBytes = 0;
    while (next < classes.size() && (next == first || (batch.size() < kBatchFiles && batchBytes < kBatchBytes))) {
        const SizeClass& sizeClass = classes[next];
        for (const QByteArray& path : sizeClass.paths)
            batch.push_back({&path, sizeClass.sizeBytes, {}, true, {}});
        batchBytes += sizeClass.sizeBytes * qint64(sizeClass.paths.size());
        ++next;
    }
    return batch;
}

void DuplicateFileScanner::digestBatch(std::vector<Candidate>& batch, QThreadPool& readers)
{
    const auto runAll = [&batch, &readers](auto&& work) {
        if (batch.size() < kParallelFromFiles) {
            for (Candidate& candidate : batch)
                work(candidate);
            return;
        }
        QtConcurrent::blockingMap(&readers, batch, work);
    };

    // Handing a batch to the pool costs far more than looking at its sizes: a batch of small
    // files only goes once, for their digests.
    const bool anyFiltered = std::any_of(batch.begin(), batch.end(),
                                         [](const Candidate& c) { return c.sizeBytes >= kFirstBlockFilterFromBytes; });
    if (anyFiltered) {
        runAll([this](Candidate& candidate) {
            if (candidate.sizeBytes >= kFirstBlockFilterFromBytes && !isCancelled())
                candidate.fingerprint = FileContentHasher::firstBlockFingerprint(*candidate.path);
        });
    }
    // Within each size class (a run of equal sizes in the batch), keep only the files whose
    // first block another readable file of the class shares.
    for (auto first = batch.begin(); first != batch.end();) {
        const auto last = std::find_if(first, batch.end(),
                                       [size = first->sizeBytes](const Candidate& c) { return c.sizeBytes != size; });
        if (first->sizeBytes >= kFirstBlockFilterFromBytes) {
            std::unordered_map<quint64, int> counts;
            for (auto it = first; it != last; ++it) {
                if (it->fingerprint)
                    ++counts[*it->fingerprint];
            }
            for (auto it = first; it != last; ++it)
                it->mayHaveTwin = it->fingerprint && counts[*it->fingerprint] >= 2;
        }
        first = last;
    }
    runAll([this](Candidate& candidate) {
        if (candidate.mayHaveTwin)
            candidate.digest = FileContentHasher::sha256Hex(*candidate.path, candidate.sizeBytes, cancelFlag());
    });
}

bool DuplicateFileScanner::appendGroups(const SizeClass& sizeClass, const Candidate* digests,
                                        QList<DuplicateFileItem>& items, int& groupCount)
{
    // Groups in the order of their first member, members in walk order.
    std::unordered_map<QString, std::size_t> groupOf;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < sizeClass.paths.size(); ++i) {
        const QString& digest = digests[i].digest;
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
            const QString path = platform::decodePath(sizeClass.paths[i]);
            const QFileInfo info(path);
            items.append(
                {QDir::fromNativeSeparators(path), info.size(), info.lastModified(), groupCount, digests[i].digest});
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
    std::vector<SizeClass> classes;
    int scanned = 0;

    if (!collectSizeClasses(QDir::cleanPath(root.absoluteFilePath()), classes, scanned)) {
        emit cancelled();
        return;
    }

    // The readers live for the whole run, so threads and their buffers are made once.
    QThreadPool readers;
    readers.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxReaders));
    QList<DuplicateFileItem> items;
    int groupCount = 0;
    bool belowLimit = true;
    for (std::size_t next = 0; next < classes.size() && belowLimit;) {
        const std::size_t batchStart = next;
        std::vector<Candidate> batch = takeBatch(classes, next);
        digestBatch(batch, readers);

        const Candidate* digests = batch.data();
        for (std::size_t i = batchStart; i < next && belowLimit; ++i) {
            if (isCancelled()) {
                emit cancelled();
                return;
            }
            belowLimit = appendGroups(classes[i], digests, items, groupCount);
            digests += classes[i].paths.size();
            emit progress(scanned, int(items.size()));
        }
    }
    if (isCancelled()) {
        emit cancelled();
        return;
    }
    emit finished(items, scanned, groupCount);
}

} // namespace tamberlode

// Compiled here rather than in the target's shared moc unit, so that programs which never use
// this scanner (the console sidecar) do not pull it, and with it Qt Concurrent, into their link.
#include "moc_DuplicateFileScanner.cpp"
