#pragma once

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tamberlode::test {

// Watches FIFOs that a test put in place of files. Code that opens one for reading without
// O_NONBLOCK waits for a writer, and the test would hang until ctest's timeout; after
// `timeoutMs` the watchdog opens each FIFO for writing, which ends such a wait (the reader then
// sees an empty file), and remembers that it had to. A FIFO opened and refused at once is never
// caught: the watchdog looks only after the timeout, and then every 100 ms until it is destroyed.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QStringList& fifos, int timeoutMs = 3000);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // True when some code sat waiting in open() on one of the FIFOs.
    bool fired() const { return m_fired; }

private:
    void watch(const std::vector<QByteArray>& fifos, int timeoutMs);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

} // namespace tamberlode::test
