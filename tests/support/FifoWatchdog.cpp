#include "support/FifoWatchdog.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace tamberlode::test {

FifoWatchdog::FifoWatchdog(const QStringList& fifos, int timeoutMs)
{
    std::vector<QByteArray> encoded;
    for (const QString& fifo : fifos)
        encoded.push_back(QFile::encodeName(fifo));
    m_thread = std::thread([this, encoded, timeoutMs] { watch(encoded, timeoutMs); });
}

FifoWatchdog::~FifoWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FifoWatchdog::watch(const std::vector<QByteArray>& fifos, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_wake.wait_until(lock, next, [this] { return m_stop; })) {
        for (const QByteArray& fifo : fifos) {
            // Without O_NONBLOCK this would wait itself; with it, it succeeds only while a
            // reader has the FIFO open, which after the timeout means one that is stuck.
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_fired = true;
                ::close(fd);
            }
        }
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
}

} // namespace tamberlode::test
