#include "platform/FileReader.h"

#include "platform/linux/PathOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamberlode::platform {

FileReader::~FileReader()
{
    close();
}

bool FileReader::open(const QByteArray& encodedPath, const ListedIdentity& listed)
{
    close();
    // O_NONBLOCK keeps a FIFO that took a file's place from blocking the open; the status
    // query then refuses it, as it refuses a device or another file. A name listed as a file
    // must not have become a link meanwhile; a name listed as a link must still lead to its file.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (listed.throughLink ? 0 : O_NOFOLLOW);
    const int fd = openScanPath(encodedPath, flags);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || quint64(status.st_ino) != listed.inode
        || quint64(status.st_dev) != quint64(listed.device) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void FileReader::adviseSequential()
{
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void FileReader::adviseWillNeed(qint64 bytes)
{
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, off_t(bytes), POSIX_FADV_WILLNEED);
}

qint64 FileReader::read(char* buffer, qint64 maxBytes)
{
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, std::size_t(maxBytes));
        if (count >= 0 || errno != EINTR)
            return qint64(count);
    }
}

void FileReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FileReader::prefetch(const QByteArray& encodedPath, const ListedIdentity& listed, qint64 bytes)
{
    FileReader file;
    if (file.open(encodedPath, listed))
        file.adviseWillNeed(bytes);
}

long FileReader::descriptorShortages()
{
    return descriptorShortageCount();
}

} // namespace tamberlode::platform
