#include "scanners/DigestPipeline.h"

#include "platform/FileReader.h"
#include "platform/ThreadSleeps.h"
#include "scanners/FileContentHasher.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace tamberlode {

namespace {

// From this size on a class is first narrowed by its files' first blocks.
constexpr qint64 kNarrowFromBytes = 4 * FileContentHasher::kFirstBlockBytes;
// What the prefetcher asks for of one file: a small file whole, so that the read of its
// digest finds it in memory; of a larger one the start, which its first block needs and the
// following full read begins with.
constexpr qint64 kPrefetchBytes = qint64(128) << 10;
// Reads that waited on the disk before the prefetcher starts.
constexpr int kPrefetchAfterWaits = 16;
// How often a scan thread waiting for a class looks at the cancel flag, which is set
// without a wake-up.
constexpr std::chrono::milliseconds kCancelPoll(10);

} // namespace

DigestPipeline::DigestPipeline(const PathStore& paths, const std::vector<SizeClass>& classes,
                               const std::atomic_bool& cancel, const Limits& limits)
    : m_paths(paths)
    , m_classes(classes)
    , m_cancel(cancel)
    , m_limits(limits)
{
    for (const SizeClass& sizeClass : classes)
        m_candidates += sizeClass.paths.size();
    if (m_candidates == 0)
        return;
    std::lock_guard lock(m_mutex);
    admitStretches();
    const int readers = int(std::clamp<std::size_t>(m_candidates, 1, std::size_t(std::max(limits.readers, 1))));
    for (m_readerCount = 0; m_readerCount < readers; ++m_readerCount)
        m_threads.emplace_back([this] { readLoop(); });
    if (limits.prefetchAtStart)
        startPrefetching();
}

void DigestPipeline::startPrefetching()
{
    if (!m_prefetching && m_limits.prefetchFiles > 0) {
        m_prefetching = true;
        m_threads.emplace_back([this] { prefetchLoop(); });
    }
}

void DigestPipeline::addReaders()
{
    if (stopping())
        return;
    if (m_readerCount < m_limits.waitingReaders && std::size_t(m_readerCount) < m_candidates) {
        ++m_readerCount;
        m_threads.emplace_back([this] { readLoop(); });
    }
    // A read now and then sleeps with the files in memory too; a prefetcher would only
    // cost there.
    if (++m_waitedReads >= kPrefetchAfterWaits)
        startPrefetching();
}

DigestPipeline::~DigestPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workQueued.notify_all();
    m_readerTook.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool DigestPipeline::stopping() const
{
    return m_stop.load(std::memory_order_relaxed);
}

void DigestPipeline::admitStretches()
{
    bool admitted = false;
    while (m_nextToAdmit < m_classes.size() && m_heldFiles < 2 * m_limits.stretchFiles) {
        std::vector<Job> jobs;
        qint64 stretchBytes = 0;
        do {
            const SizeClass& sizeClass = m_classes[m_nextToAdmit++];
            AdmittedClass& admittedClass = m_admitted.emplace_back();
            admittedClass.sizeBytes = sizeClass.sizeBytes;
            admittedClass.narrowing = sizeClass.sizeBytes >= kNarrowFromBytes;
            admittedClass.pending = sizeClass.paths.size();
            admittedClass.members.reserve(sizeClass.paths.size());
            for (std::size_t i = 0; i < sizeClass.paths.size(); ++i) {
                admittedClass.members.push_back({sizeClass.paths[i], &sizeClass.identities[i], {}, {}, false});
                jobs.push_back({&admittedClass, i});
            }
            stretchBytes += sizeClass.sizeBytes * qint64(sizeClass.paths.size());
        } while (m_nextToAdmit < m_classes.size() && jobs.size() < m_limits.stretchFiles
                 && stretchBytes < m_limits.stretchBytes);
        m_heldFiles += jobs.size();
        m_peakHeldFiles = std::max(m_peakHeldFiles, m_heldFiles);
        m_queuedCount += jobs.size();
        queueJobs(jobs, m_queue);
        admitted = true;
    }
    if (admitted) {
        m_workQueued.notify_all();
        m_readerTook.notify_one();
    }
}

void DigestPipeline::queueJobs(std::vector<Job>& jobs, std::deque<Job>& queue)
{
    const auto inode = [](const Job& job) { return job.owner->members[job.member].identity->inode; };
    std::sort(jobs.begin(), jobs.end(), [&inode](const Job& a, const Job& b) { return inode(a) < inode(b); });
    queue.insert(queue.end(), jobs.begin(), jobs.end());
}

bool DigestPipeline::takeClass(std::vector<QString>& digests)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_cancel.load(std::memory_order_relaxed)) {
            m_stop = true;
            m_workQueued.notify_all();
            m_readerTook.notify_all();
            return false;
        }
        if (m_admitted.empty())
            return false;
        if (m_admitted.front().done)
            break;
        m_classDone.wait_for(lock, kCancelPoll);
    }
    AdmittedClass& front = m_admitted.front();
    digests.clear();
    digests.reserve(front.members.size());
    for (Member& member : front.members) {
        digests.push_back(std::move(member.digest));
        m_unreadableTaken += member.unreadable ? 1 : 0;
    }
    m_heldFiles -= front.members.size();
    m_admitted.pop_front();
    admitStretches();
    return true;
}

std::size_t DigestPipeline::peakHeldFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_peakHeldFiles;
}

std::size_t DigestPipeline::unreadableFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_unreadableTaken;
}

void DigestPipeline::readLoop()
{
    QByteArray path;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workQueued.wait(lock, [this] { return stopping() || !m_digests.empty() || !m_queue.empty(); });
        if (stopping())
            return;
        Job job;
        if (!m_digests.empty()) {
            job = m_digests.front();
            m_digests.pop_front();
        } else {
            job = m_queue.front();
            m_queue.pop_front();
            ++m_takenCount;
            m_readerTook.notify_one();
        }
        lock.unlock();
        const long sleepsBefore = platform::threadSleepCount();
        const long shortagesBefore = platform::FileReader::descriptorShortages();
        run(job, path);
        // A read that waited for a free descriptor is no reason for another reader, which
        // would only hold one more.
        const bool waited = platform::threadSleepCount() > sleepsBefore
            && platform::FileReader::descriptorShortages() == shortagesBefore;
        lock.lock();
        if (waited)
            addReaders();
        complete(job);
    }
}

// Each member is written by the one reader that runs its job; the scan thread and the
// narrowing read it only after that job's completion, under the mutex.
void DigestPipeline::run(const Job& job, QByteArray& path)
{
    if (stopping() || m_cancel.load(std::memory_order_relaxed))
        return;
    AdmittedClass& owner = *job.owner;
    Member& member = owner.members[job.member];
    m_paths.pathInto(member.path, path);
    if (owner.narrowing) {
        member.fingerprint =
            FileContentHasher::firstBlockFingerprint(path, *member.identity, std::min(owner.sizeBytes, kPrefetchBytes));
        member.unreadable = !member.fingerprint;
    } else {
        member.digest = FileContentHasher::sha256Hex(path, *member.identity, owner.sizeBytes, m_stop);
        member.unreadable = member.digest.isEmpty();
    }
}

void DigestPipeline::complete(const Job& job)
{
    AdmittedClass& owner = *job.owner;
    if (--owner.pending > 0)
        return;
    if (owner.narrowing) {
        narrow(owner);
        if (owner.pending > 0)
            return;
    }
    owner.done = true;
    m_classDone.notify_one();
}

// Keeps for the full read only the files whose first block another readable file of the
// class shares. Their reads go before the queue: the class holds the scan thread up, and
// the starts of its files are already in memory.
void DigestPipeline::narrow(AdmittedClass& owner)
{
    std::unordered_map<quint64, int> counts;
    for (const Member& member : owner.members) {
        if (member.fingerprint)
            ++counts[*member.fingerprint];
    }
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < owner.members.size(); ++i) {
        const std::optional<quint64>& fingerprint = owner.members[i].fingerprint;
        if (fingerprint && counts[*fingerprint] >= 2)
            jobs.push_back({&owner, i});
    }
    owner.narrowing = false;
    owner.pending = jobs.size();
    queueJobs(jobs, m_digests);
    if (!jobs.empty())
        m_workQueued.notify_all();
}

void DigestPipeline::prefetchLoop()
{
    QByteArray path;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_readerTook.wait(lock, [this] {
            const std::size_t next = std::max(m_prefetchedCount, m_takenCount);
            return stopping() || (next < m_queuedCount && next < m_takenCount + m_limits.prefetchFiles);
        });
        if (stopping())
            return;
        // Readers that overtook the prefetcher need nothing asked for behind them.
        m_prefetchedCount = std::max(m_prefetchedCount, m_takenCount);
        const Job job = m_queue[m_prefetchedCount - m_takenCount];
        ++m_prefetchedCount;
        // Copied while the lock is held: once it is released the class may be completed and
        // taken, and its members freed. The identity lives in the size class, which stays.
        const Member& member = job.owner->members[job.member];
        const PathStore::Id pathId = member.path;
        const platform::ListedIdentity* identity = member.identity;
        const qint64 bytes = std::min(job.owner->sizeBytes, kPrefetchBytes);
        lock.unlock();
        m_paths.pathInto(pathId, path);
        platform::FileReader::prefetch(path, *identity, bytes);
        lock.lock();
    }
}

} // namespace tamberlode
