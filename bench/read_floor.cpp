// The floor of a cold duplicate scan: the least time in which any scanner could read what it
// must read. It walks the tree with a few threads (one status query per file), keeps every
// file that shares its size with another (each file once, however many names it has), and
// reads those files whole with READERS parallel sequential readers, in inode order, throwing
// the bytes away. Nothing is hashed or grouped. It prints "files BYTES walk SECONDS read
// SECONDS" on standard output.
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
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kWalkThreads = 16;
constexpr std::size_t kReadBufferBytes = 1 << 20;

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

void readAll(const std::vector<File>& files, int readers)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            std::vector<char> buffer(kReadBufferBytes);
            for (std::size_t index; (index = next++) < files.size();) {
                const int fd = ::open(files[index].path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
                while (::read(fd, buffer.data(), buffer.size()) > 0) {}
                ::close(fd);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fputs("usage: read_floor ROOT READERS\n", stderr);
        return 2;
    }
    const double start = now();
    const std::vector<File> files = filesOfSharedSize(Walk(argv[1]).run());
    const double walked = now();
    readAll(files, std::atoi(argv[2]));
    const double read = now();
    long long bytes = 0;
    for (const File& file : files)
        bytes += file.size;
    std::printf("files %zu bytes %lld walk %.3f read %.3f\n", files.size(), bytes, walked - start, read - walked);
    return 0;
}
