#pragma once

#include "core/CancellableWorker.h"
#include "core/WorkerThread.h"

#include <QPointer>
#include <QThread>

#include <functional>

namespace tamberlode {

// The one scan a page runs at a time: its worker and its thread, held until the thread has
// ended. The thread has no parent, so one still stuck in a file-system call or hashing a
// large file when the page goes away finishes on its own instead of being destroyed while
// it runs.
class ScanRun {
public:
    // True from start() until the run's thread has ended; a page starts no second run meanwhile.
    bool exists() const { return !m_thread.isNull(); }

    // Starts `worker` (made without a parent, its signals already connected) on a thread of
    // its own. `threadEnded` runs on the page's thread once that thread has ended and the
    // run is forgotten; `context` (the page) bounds its life.
    template <typename Worker, typename... EndingSignals>
    void start(Worker* worker, QObject* context, std::function<void()> threadEnded, EndingSignals... endingSignals)
    {
        // The worker is deleted once its thread has finished, so its destruction is the
        // end-of-thread notice, connected before the thread can start.
        const int run = ++m_run;
        QObject::connect(worker, &QObject::destroyed, context, [this, run, threadEnded = std::move(threadEnded)] {
            if (run != m_run)
                return;
            m_thread.clear();
            m_worker.clear();
            if (threadEnded)
                threadEnded();
        });
        m_worker = worker;
        m_thread = startWorkerThread(worker, endingSignals...);
    }

    // Sets the running worker's cancel flag; the scan ends with its cancel signal.
    void cancel();
    // The worker has sent its ending signal: a late cancel has nothing left to stop.
    void workerEnded() { m_worker.clear(); }
    // For the page's destruction: cancel, then wait for the thread the program's one bound;
    // a thread still running then is reported under `component`.
    void stop(const char* component);

private:
    QPointer<QThread> m_thread;
    QPointer<CancellableWorker> m_worker;
    int m_run = 0; // tells a late end-of-thread notice of an earlier run from the current one
};

} // namespace tamberlode
