/*
 * Ends worker threads with a bounded wait and keeps a mutex-guarded list of those that outlast it.
 * The closing report logs the entries still running, then empties the list.
 */
#include "core/WorkerThread.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <vector>

namespace tamberlode {

namespace {

struct LateThread {
    QPointer<QThread> thread; // cleared once the thread has finished and been deleted
    // Only the pointer is kept, so the text must outlive the report.
    const char* component;
};

QMutex lateThreadsLock;
std::vector<LateThread> lateThreads;

} // namespace

bool stopWorkerThread(QThread* thread, const char* component)
{
    // quit() only ends the event loop, so a worker still busy in process() delays the end.
    thread->quit();
    if (thread->wait(QDeadlineTimer(kWorkerStopWaitMs, Qt::CoarseTimer)))
        return true;
    qWarning("%s: thread did not stop within 3s", component);
    const QMutexLocker locker(&lateThreadsLock);
    lateThreads.push_back({thread, component});
    return false;
}

void reportWorkerThreadsStillRunning()
{
    const QMutexLocker locker(&lateThreadsLock);
    for (const LateThread& late : lateThreads) {
        if (late.thread && late.thread->isRunning())
            qWarning("%s: thread still running at the end", late.component);
    }
    lateThreads.clear();
}

} // namespace tamberlode
