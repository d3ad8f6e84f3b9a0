#include "platform/linux/PathOpen.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tamberlode::platform {

namespace {

// Out of descriptors, an open waits this long at most in all: the readers of a scan close
// theirs after each file, so one is usually free again within a few milliseconds.
constexpr std::chrono::milliseconds kMaxShortageWait(3000);
constexpr std::chrono::milliseconds kFirstShortagePause(1);
constexpr std::chrono::milliseconds kLongestShortagePause(50);

std::atomic_long shortages{0};

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

int openWaiting(int directoryFd, const char* path, int flags)
{
    std::chrono::milliseconds pause = kFirstShortagePause;
    std::chrono::milliseconds waited(0);
    for (;;) {
        const int fd = ::openat(directoryFd, path, flags);
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (!outOfDescriptors(errno) || waited >= kMaxShortageWait)
            return -1;
        shortages.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::sleep_for(pause);
        waited += pause;
        pause = std::min(pause * 2, kLongestShortagePause);
    }
}

// Where the next stretch of `path` from `begin` ends: at a separator, so that it stays below
// the system's limit. -1 when no separator lies in reach (a name cannot be that long).
qsizetype stretchEnd(const QByteArray& path, qsizetype begin)
{
    const qsizetype reach = std::min<qsizetype>(path.size(), begin + PATH_MAX - 1);
    for (qsizetype i = reach - 1; i > begin; --i) {
        if (path.at(i) == '/')
            return i;
    }
    return -1;
}

} // namespace

int openScanPath(const QByteArray& path, int flags)
{
    if (path.size() < PATH_MAX)
        return openWaiting(AT_FDCWD, path.constData(), flags);
    int directoryFd = AT_FDCWD;
    qsizetype begin = 0;
    while (path.size() - begin >= PATH_MAX) {
        const qsizetype end = stretchEnd(path, begin);
        if (end < 0) {
            if (directoryFd != AT_FDCWD)
                ::close(directoryFd);
            errno = ENAMETOOLONG;
            return -1;
        }
        const QByteArray stretch = path.mid(begin, end - begin);
        const int next = openWaiting(directoryFd, stretch.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (directoryFd != AT_FDCWD)
            ::close(directoryFd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        directoryFd = next;
        begin = end + 1;
    }
    const int fd = openWaiting(directoryFd, path.constData() + begin, flags);
    const int error = errno;
    ::close(directoryFd);
    errno = error;
    return fd;
}

long descriptorShortageCount()
{
    return shortages.load(std::memory_order_relaxed);
}

} // namespace tamberlode::platform
