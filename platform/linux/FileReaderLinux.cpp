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

} // namespace tamberlode::platform
