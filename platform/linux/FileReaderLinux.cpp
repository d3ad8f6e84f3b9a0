#include "platform/FileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tamberlode::platform {

FileReader::~FileReader()
{
    close();
}

bool FileReader::open(const QByteArray& encodedPath)
{
    close();
    // O_NONBLOCK keeps a FIFO that took a file's place from blocking the scan forever.
    m_fd = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return m_fd >= 0;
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

void FileReader::prefetch(const QByteArray& encodedPath, qint64 bytes)
{
    FileReader file;
    if (file.open(encodedPath))
        file.adviseWillNeed(bytes);
}

} // namespace tamberlode::platform
