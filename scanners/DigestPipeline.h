#pragma once

#include "platform/ListedIdentity.h"
#include "scanners/PathStore.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tamberlode {

// Digests the candidates of the duplicate scan on threads of its own, so that the disk never
// waits for the scan. The size classes are admitted in their order, a stretch of classes at
// a time; the files of a stretch are queued in inode order, which on the usual file systems
// follows their place on the disk. Readers drain the queue continuously, with no pause between
// stretches. Once their reads wait on the disk, each such read adds a reader, and a prefetcher
// asks the system for the next files ahead of them, which keeps the device's queue full; with
// the files in memory neither is needed. The scan thread takes the classes back in their
// order. A new stretch is admitted only while fewer than two stretches' worth of files are
// held, so what the pipeline holds stays bounded however many candidates there are. Larger classes are first narrowed
// by their files' first blocks, as a file whose first block no other file of its class shares cannot have a twin.
class DigestPipeline {
public:
    // The files of one size, each a different file, by their paths in the scan's store.
    struct SizeClass {
        qint64 sizeBytes = 0;
        std::vector<PathStore::Id> paths;                 // in the order the walk met them
        std::vector<platform::ListedIdentity> identities; // beside the paths: what the walk saw there
    };

    struct Limits {
        std::size_t stretchFiles = 4096;
        qint64 stretchBytes = qint64(512) << 20;
        int readers = 8;          // at the start; never more than there are candidates
        int waitingReaders = 128; // at most, while reads wait on the disk
        // Files asked for ahead of the readers once they wait: about the depth of a device's
        // request queue. 0: none.
        std::size_t prefetchFiles = 256;
        bool prefetchAtStart = false; // rather than once reads wait on the disk
    };

    // Starts the threads at once. `cancel` is the scan's flag: once it is set, takeClass()
    // returns false and the threads stop within one read.
    // `paths` holds the paths the classes name; both outlive the pipeline.
    DigestPipeline(const PathStore& paths, const std::vector<SizeClass>& classes, const std::atomic_bool& cancel,
                   const Limits& limits);
    // Stops the threads, abandoning a read under way, and waits for them.
    ~DigestPipeline();
    DigestPipeline(const DigestPipeline&) = delete;
    DigestPipeline& operator=(const DigestPipeline&) = delete;

    // Waits for the next class in order and gives the digests of its paths, in path order; an
    // empty digest marks a file that could not be read or cannot have a twin. False once the
    // scan is cancelled, or when every class has been taken.
    bool takeClass(std::vector<QString>& digests);

    // The most candidates that were admitted and not yet taken at any one time.
    std::size_t peakHeldFiles() const;
    // Files of the classes taken so far that could not be read, or were no longer the file
    // listed: their digests are empty.
    std::size_t unreadableFiles() const;

private:
    struct Member {
        PathStore::Id path = 0;
        const platform::ListedIdentity* identity = nullptr;
        std::optional<quint64> fingerprint;
        QString digest;
        bool unreadable = false;
    };
    struct AdmittedClass {
        qint64 sizeBytes = 0;
        std::vector<Member> members;
        bool narrowing = false; // reading first blocks; the digests follow
        std::size_t pending = 0;
        bool done = false;
    };
    struct Job {
        AdmittedClass* owner = nullptr;
        std::size_t member = 0;
    };

    void admitStretches();
    // With the mutex held: another reader, and the prefetcher, for readers that waited.
    void addReaders();
    void startPrefetching();
    void queueJobs(std::vector<Job>& jobs, std::deque<Job>& queue);
    void readLoop();
    void prefetchLoop();
    // `path` is the reader's own buffer for the file's full path.
    void run(const Job& job, QByteArray& path);
    void complete(const Job& job);
    void narrow(AdmittedClass& admitted);
    bool stopping() const;

    const PathStore& m_paths;
    const std::vector<SizeClass>& m_classes;
    const std::atomic_bool& m_cancel;
    const Limits m_limits;
    std::atomic_bool m_stop{false}; // set on cancel and on destruction; reads poll it

    mutable std::mutex m_mutex;
    std::condition_variable m_workQueued; // readers wait on it
    std::condition_variable m_readerTook; // the prefetcher waits on it
    std::condition_variable m_classDone;  // the scan thread waits on it
    std::deque<AdmittedClass> m_admitted; // from the next class to take on
    std::size_t m_nextToAdmit = 0;
    std::size_t m_heldFiles = 0;
    std::size_t m_peakHeldFiles = 0;
    std::deque<Job> m_queue;       // first reads in stretch order
    std::deque<Job> m_digests;     // full reads of narrowed classes, before the queue
    std::size_t m_queuedCount = 0; // jobs ever queued in m_queue
    std::size_t m_takenCount = 0;  // of those, taken by a reader
    std::size_t m_prefetchedCount = 0;
    std::size_t m_candidates = 0;
    int m_readerCount = 0;
    int m_waitedReads = 0;
    std::size_t m_unreadableTaken = 0;
    bool m_prefetching = false;
    std::vector<std::thread> m_threads; // grows under the mutex until the pipeline stops
};

} // namespace tamberlode
