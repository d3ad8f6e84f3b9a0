#pragma once

#include <QObject>

#include <atomic>

namespace tamberlode {

// Base of the workers that run once on a thread of their own (see WorkerThread.h) and may
// be stopped from any thread: cancel() only sets the flag that the work polls.
class CancellableWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // Safe from any thread while the work runs.
    void cancel();

protected:
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // For helpers that poll the flag themselves (file hashing, the junk measurement).
    const std::atomic_bool& cancelFlag() const { return m_cancelled; }

private:
    std::atomic_bool m_cancelled{false};
};

} // namespace tamberlode
