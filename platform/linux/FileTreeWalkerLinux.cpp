#include "platform/FileTreeWalker.h"

#include "platform/ThreadSleeps.h"
#include "platform/linux/PathOpen.h"

#include <QDebug>
#include <QFile>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamberlode::platform {

namespace {

// Directories are read by a few threads at once: the status query per file is a system
// call, and the kernel answers several of them in parallel far faster than one after the
// other. Beyond a handful of readers the file system's locks eat the gain.
constexpr int kMaxDirectoryReaders = 6;
// Unless the readers wait on the disk: a status query whose inode is not in memory waits for
// a read, and a device answers many such reads at once about as fast as one. So each read of
// a directory that waited adds a reader, up to this many.
constexpr int kMaxWaitingReaders = 64;
// A directory read counts as waiting when its thread went to sleep this often meanwhile (a
// read of a directory whose inodes are in memory does not sleep at all).
constexpr long kWaitingReadSleeps = 2;
// Read directories waiting for the visitor; readers pause beyond this so a slow visitor
// does not let memory grow with the size of the tree.
constexpr std::size_t kMaxWaitingBatches = 256;

QByteArray joined(const QByteArray& directory, const char* name)
{
    QByteArray path;
    const qsizetype nameLength = qsizetype(qstrlen(name));
    path.reserve(directory.size() + 1 + nameLength);
    path.append(directory);
    if (!path.endsWith('/'))
        path.append('/');
    path.append(name, nameLength);
    return path;
}

void fillFromStatus(FileTreeEntry& entry, const struct stat& status)
{
    entry.sizeBytes = qint64(status.st_size);
    entry.modifiedMsecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    entry.hasIdentity = true;
    entry.device = quint64(status.st_dev);
    entry.inode = quint64(status.st_ino);
}

// What one directory entry is: a subdirectory to descend into, something to list, or a
// link to a directory, which is neither.
enum class EntryKind { Directory, Listed, Skipped };

EntryKind classify(int directoryFd, const dirent& item, FileTreeEntry& entry)
{
    struct stat status {};
    const unsigned char type = item.d_type;
    if (type == DT_DIR)
        return EntryKind::Directory;
    if (type != DT_LNK) {
        // Regular files and system entries; DT_UNKNOWN (some file systems) is resolved here.
        if (fstatat(directoryFd, item.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Listed; // vanished or unreadable: listed with size 0
        if (S_ISDIR(status.st_mode))
            return EntryKind::Directory;
        if (!S_ISLNK(status.st_mode)) {
            fillFromStatus(entry, status);
            return EntryKind::Listed;
        }
    }
    entry.throughLink = true;
    if (fstatat(directoryFd, item.d_name, &status, 0) != 0)
        return EntryKind::Listed; // a broken link is a system entry of size 0
    if (S_ISDIR(status.st_mode))
        return EntryKind::Skipped;
    fillFromStatus(entry, status);
    return EntryKind::Listed;
}

// Nearly every name is ASCII, which always survives; only the rest pays for the round trip.
bool survivesDecoding(const char* bytes, std::size_t length)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes);
    if (std::all_of(begin, begin + length, [](unsigned char c) { return c < 0x80; }))
        return true;
    const QByteArray encoded = QByteArray::fromRawData(bytes, qsizetype(length));
    return QFile::encodeName(QFile::decodeName(encoded)) == encoded;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The listed entries of one directory, their names kept in one buffer.
struct DirectoryBatch {
    QByteArray directory;
    bool directoryDecodes = true;
    std::vector<FileTreeEntry> entries;
    std::vector<std::size_t> nameOffsets;
    std::string names;
};

// Reads one directory: its listed entries into `batch`, its subdirectories into `children`.
// False when it could not be opened.
bool readDirectory(bool isRoot, DirectoryBatch& batch, std::vector<QByteArray>& children)
{
    // Below the root, O_NOFOLLOW keeps a directory swapped for a link meanwhile from being
    // followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    const int fd = openScanPath(batch.directory, flags);
    if (fd < 0)
        return false;
    DIR* stream = fdopendir(fd);
    if (!stream) {
        close(fd);
        return false;
    }
    batch.directoryDecodes = survivesDecoding(batch.directory.constData(), std::size_t(batch.directory.size()));
    while (const dirent* item = readdir(stream)) {
        if (isDotOrDotDot(item->d_name))
            continue;
        FileTreeEntry entry;
        entry.nameDecodes = batch.directoryDecodes && survivesDecoding(item->d_name, std::strlen(item->d_name));
        switch (classify(fd, *item, entry)) {
        case EntryKind::Directory: children.push_back(joined(batch.directory, item->d_name)); break;
        case EntryKind::Listed:
            batch.nameOffsets.push_back(batch.names.size());
            batch.names.append(item->d_name, std::strlen(item->d_name) + 1);
            batch.entries.push_back(entry);
            break;
        case EntryKind::Skipped: break;
        }
    }
    closedir(stream);
    return true;
}

// Directories to read, read directories to visit, and the readers that move them.
class ParallelWalk {
public:
    explicit ParallelWalk(const QByteArray& root) { m_pending.push_back(root); }

    ~ParallelWalk()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_readable.notify_all();
        for (std::thread& reader : m_readers)
            reader.join();
    }

    void start(int readerCount)
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < readerCount; ++i)
            m_readers.emplace_back([this] { readLoop(); });
    }

    // The next read directory, or false when the whole tree has been read and visited.
    bool nextBatch(DirectoryBatch& batch)
    {
        std::unique_lock lock(m_mutex);
        m_visitable.wait(lock, [this] { return !m_ready.empty() || treeDone(); });
        if (m_ready.empty())
            return false;
        batch = std::move(m_ready.front());
        if (m_ready.size() == kMaxWaitingBatches)
            m_readable.notify_all(); // readers may be pausing for the room
        m_ready.pop_front();
        return true;
    }

    // Directories that could not be read; final once nextBatch() returned false.
    int unreadable()
    {
        std::lock_guard lock(m_mutex);
        return m_unreadable;
    }

private:
    bool treeDone() const { return m_pending.empty() && m_busyReaders == 0; }

    void readLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_readable.wait(lock, [this] {
                return m_stopped || treeDone() || (!m_pending.empty() && m_ready.size() < kMaxWaitingBatches);
            });
            if (m_stopped || treeDone())
                return;
            DirectoryBatch batch;
            batch.directory = std::move(m_pending.back());
            m_pending.pop_back();
            const bool isRoot = !m_rootTaken;
            m_rootTaken = true;
            ++m_busyReaders;
            lock.unlock();

            std::vector<QByteArray> children;
            const long sleepsBefore = threadSleepCount();
            const long shortagesBefore = descriptorShortageCount();
            const bool read = readDirectory(isRoot, batch, children);
            // A reader that waited for a free descriptor asks for no company: another reader
            // would hold one more.
            const bool waited =
                threadSleepCount() - sleepsBefore >= kWaitingReadSleeps && descriptorShortageCount() == shortagesBefore;

            lock.lock();
            --m_busyReaders;
            if (!read)
                ++m_unreadable;
            // Grown with the lock held and never once stopped, so the destructor, which
            // takes the lock to stop the walk, never joins the list while it grows.
            if (waited && !m_stopped && int(m_readers.size()) < kMaxWaitingReaders)
                m_readers.emplace_back([this] { readLoop(); });
            for (QByteArray& child : children) {
                m_pending.push_back(std::move(child));
                m_readable.notify_one();
            }
            if (!batch.entries.empty()) {
                m_ready.push_back(std::move(batch));
                m_visitable.notify_one();
            }
            if (treeDone()) {
                m_readable.notify_all();
                m_visitable.notify_all();
            }
        }
    }

    // Two conditions, so that a read directory wakes the visitor and a found subdirectory one
    // reader, not every reader of a large pool.
    std::mutex m_mutex;
    std::condition_variable m_readable;  // readers wait on it
    std::condition_variable m_visitable; // the visitor waits on it
    std::vector<QByteArray> m_pending;   // depth first: the newest directory is read next
    std::deque<DirectoryBatch> m_ready;
    int m_busyReaders = 0;
    int m_unreadable = 0;
    bool m_rootTaken = false;
    bool m_stopped = false;
    std::vector<std::thread> m_readers; // grows under the mutex while the walk runs
};

} // namespace

QString FileTreeEntry::path() const
{
    return decodePath(encodedPath());
}

QByteArray FileTreeEntry::encodedPath() const
{
    return joined(*directory, name);
}

QString decodePath(const QByteArray& encodedPath)
{
    return QFile::decodeName(encodedPath);
}

QDateTime FileTreeEntry::modified() const
{
    return modifiedMsecs ? QDateTime::fromMSecsSinceEpoch(modifiedMsecs) : QDateTime();
}

bool FileTreeWalker::walk(const QString& rootPath, const Visitor& visit, int* unreadableFolders)
{
    ParallelWalk walk(QFile::encodeName(rootPath));
    walk.start(std::clamp(QThread::idealThreadCount(), 1, kMaxDirectoryReaders));
    DirectoryBatch batch;
    bool undecodableLogged = false;
    while (walk.nextBatch(batch)) {
        for (std::size_t i = 0; i < batch.entries.size(); ++i) {
            FileTreeEntry& entry = batch.entries[i];
            entry.directory = &batch.directory;
            entry.name = batch.names.data() + batch.nameOffsets[i];
            if (!entry.nameDecodes && !undecodableLogged) {
                undecodableLogged = true;
                qWarning().noquote() << "[FileTreeWalker] 文件名无法原样解码, 这些文件不列入结果, 首个位于:"
                                     << decodePath(batch.directory);
            }
            if (!visit(entry))
                return false;
        }
    }
    if (unreadableFolders)
        *unreadableFolders = walk.unreadable();
    return true;
}

} // namespace tamberlode::platform
