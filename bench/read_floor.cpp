// The floor of a cold duplicate scan: the least time in which any scanner could read what it
// must read. It walks the tree with a few threads (one status query per file) and keeps every
// file that shares its size with another (each file once, however many names it has). Of a
// size of 16 KiB or more it then reads the first 4 KiB of every file, and afterwards the whole
// of each file whose first block another file of its size shares: a file no other shares its
// first block with cannot have a twin, so a scan need not read more of it. Files of a smaller
// size are read whole at once. READERS parallel sequential readers read in inode order; the
// first blocks are only compared, nothing else is hashed or grouped. It prints "files N bytes
// BYTES walk SECONDS read SECONDS" on standard output: the files read whole, and every byte read.
//
//   read_floor ROOT READERS

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kWalkThreads = 16;
constexpr std::size_t kReadBufferBytes = 1 << 20;
// As the duplicate scan narrows its size classes.
constexpr off_t kFirstBlockBytes = 4096;
constexpr off_t kNarrowFromBytes = 4 * kFirstBlockBytes;

struct File {
    std::string path;
    off_t size;
    dev_t device;
    ino_t inode;
};

double now()
{
    timespec clock{};
    clock_gettime(CLOCK_MONOTONIC, &clock);
    return double(clock.tv_sec) + double(clock.tv_nsec) / 1e9;
}

// Directories waiting to be read, shared by the walking threads; the walk ends when none is
// waiting and none is being read.
class Walk {
public:
    explicit Walk(std::string root) { m_pending.push_back(std::move(root)); }

    std::vector<File> run()
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kWalkThreads; ++i)
            threads.emplace_back([this] { loop(); });
        for (std::thread& thread : threads)
            thread.join();
        return std::move(m_files);
    }

private:
    void loop()
    {
        std::vector<File> files;
        std::vector<std::string> children;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_pending.empty() || m_busy == 0; });
            if (m_pending.empty())
                break;
            const std::string directory = std::move(m_pending.back());
            m_pending.pop_back();
            ++m_busy;
            lock.unlock();
            readDirectory(directory, files, children);
            lock.lock();
            --m_busy;
            for (std::string& child : children)
                m_pending.push_back(std::move(child));
            children.clear();
            m_changed.notify_all();
        }
        for (File& file : files)
            m_files.push_back(std::move(file));
        m_changed.notify_all();
    }

    static void readDirectory(const std::string& directory, std::vector<File>& files,
                              std::vector<std::string>& children)
    {
        DIR* stream = opendir(directory.c_str());
        if (!stream)
            return;
        const int fd = dirfd(stream);
        while (const dirent* item = readdir(stream)) {
            if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, ".."))
                continue;
            std::string path = directory + '/' + item->d_name;
            if (item->d_type == DT_DIR) {
                children.push_back(std::move(path));
                continue;
            }
            struct stat status {};
            if (fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
                && status.st_size > 0)
                files.push_back({std::move(path), status.st_size, status.st_dev, status.st_ino});
        }
        closedir(stream);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_pending;
    int m_busy = 0;
    std::vector<File> m_files;
};

std::vector<File> filesOfSharedSize(std::vector<File> files)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    std::unordered_map<off_t, int> perSize;
    std::vector<File> unique;
    for (File& file : files) {
        if (seen.insert({file.device, file.inode}).second) {
            ++perSize[file.size];
            unique.push_back(std::move(file));
        }
    }
    std::vector<File> shared;
    for (File& file : unique)
        if (perSize[file.size] >= 2)
            shared.push_back(std::move(file));
    std::sort(shared.begin(), shared.end(), [](const File& a, const File& b) { return a.inode < b.inode; });
    return shared;
}

// Runs `read(index, buffer)` for every index of `files` on `readers` threads.
template <typename Read>
void readEach(const std::vector<File>& files, int readers, Read read)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            std::vector<char> buffer(kReadBufferBytes);
            for (std::size_t index; (index = next++) < files.size();)
                read(index, buffer);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// A hash of each file's first block; 0 for a file that cannot be read.
std::vector<std::size_t> firstBlocks(const std::vector<File>& files, int readers)
{
    std::vector<std::size_t> hashes(files.size(), 0);
    readEach(files, readers, [&](std::size_t index, std::vector<char>& buffer) {
        const int fd = ::open(files[index].path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const ssize_t count = ::read(fd, buffer.data(), std::size_t(kFirstBlockBytes));
        if (count > 0)
            hashes[index] = std::hash<std::string_view>()(std::string_view(buffer.data(), std::size_t(count))) | 1;
        ::close(fd);
    });
    return hashes;
}

void readWhole(const std::vector<File>& files, int readers)
{
    readEach(files, readers, [&](std::size_t index, std::vector<char>& buffer) {
        const int fd = ::open(files[index].path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {}
        ::close(fd);
    });
}

// What the scan must read, read: returns the files read whole and adds every byte read to `bytes`.
std::vector<File> readWhatTheScanMust(std::vector<File> files, int readers, long long& bytes)
{
    std::vector<File> whole;
    std::vector<File> narrowed;
    for (File& file : files)
        (file.size < kNarrowFromBytes ? whole : narrowed).push_back(std::move(file));
    const std::vector<std::size_t> hashes = firstBlocks(narrowed, readers);
    std::map<std::pair<off_t, std::size_t>, int> shared;
    for (std::size_t i = 0; i < narrowed.size(); ++i) {
        bytes += std::min(narrowed[i].size, kFirstBlockBytes);
        if (hashes[i] != 0)
            ++shared[{narrowed[i].size, hashes[i]}];
    }
    for (std::size_t i = 0; i < narrowed.size(); ++i) {
        if (hashes[i] != 0 && shared[{narrowed[i].size, hashes[i]}] >= 2)
            whole.push_back(std::move(narrowed[i]));
    }
    std::sort(whole.begin(), whole.end(), [](const File& a, const File& b) { return a.inode < b.inode; });
    readWhole(whole, readers);
    for (const File& file : whole)
        bytes += file.size;
    return whole;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fputs("usage: read_floor ROOT READERS\n", stderr);
        return 2;
    }
    const double start = now();
    std::vector<File> files = filesOfSharedSize(Walk(argv[1]).run());
    const double walked = now();
    long long bytes = 0;
    const std::vector<File> whole = readWhatTheScanMust(std::move(files), std::atoi(argv[2]), bytes);
    const double read = now();
    std::printf("files %zu bytes %lld walk %.3f read %.3f\n", whole.size(), bytes, walked - start, read - walked);
    return 0;
}
