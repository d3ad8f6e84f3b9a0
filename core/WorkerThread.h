#pragma once

#include <QObject>
#include <QThread>
#include <QtGlobal>

namespace tamberlode {

// How long whoever ends a run early (a page going away, a service stopping) waits for its
// worker's thread: one bound for the whole program.
constexpr int kWorkerStopWaitMs = 3000;

// Runs `worker` (made without a parent) on a thread of its own: its process() starts with the
// thread, and the thread quits on any of the given ending signals of the worker. Once the
// thread has finished, worker and thread are deleted by the event loop of the thread that
// started them, so that thread may cancel the worker at any time before without racing its
// deletion. Connect to the worker's signals before calling. Returns the thread, for a caller
// that stops the run early: cancel the worker, quit the thread and wait for it.
template <typename Worker, typename... EndingSignals>
QThread* startWorkerThread(Worker* worker, EndingSignals... endingSignals)
{
    auto* thread = new QThread;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &Worker::process);
    // quit() is thread-safe; called directly it ends the thread even while the starting
    // thread is busy.
    (QObject::connect(worker, endingSignals, thread, &QThread::quit, Qt::DirectConnection), ...);
    // Queued to the starting thread, where `thread` lives. finished() comes just before the
    // thread ends; the wait lets it end before its worker goes.
    QObject::connect(thread, &QThread::finished, thread, [thread, worker] {
        thread->wait();
        delete worker;
        thread->deleteLater();
    });
    thread->start();
    return thread;
}

// Quits `thread` (its worker already cancelled) and waits for it at most kWorkerStopWaitMs. A
// thread still running then is reported under `component` and ends on its own: it has no
// parent and is deleted with its worker once it has finished; it is reported again when the
// services end if it still runs then. Returns whether it had ended.
bool stopWorkerThread(QThread* thread, const char* component);

// Logs each thread that stopWorkerThread gave up on and that is still running, under the
// component that stopped it. Called when the services end.
void reportWorkerThreadsStillRunning();

} // namespace tamberlode
