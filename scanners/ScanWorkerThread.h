#pragma once

#include <QObject>
#include <QThread>

namespace tamberlode {

// Starts one scan run: moves `worker` (made without a parent) to a new thread of its own,
// runs its process() when the thread starts and quits the thread on the worker's ending
// signal; when the thread has finished, worker and thread delete themselves. Connect to
// the worker's signals before calling. Returns the thread, for a caller that must stop
// the run early (cancel the worker, quit the thread and wait for it).
template <typename Worker>
QThread* startScanWorkerThread(Worker* worker)
{
    auto* thread = new QThread;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &Worker::process);
    QObject::connect(worker, &Worker::finished, thread, &QThread::quit);
    if constexpr (requires { &Worker::failed; })
        QObject::connect(worker, &Worker::failed, thread, &QThread::quit);
    QObject::connect(worker, &Worker::cancelled, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

} // namespace tamberlode
