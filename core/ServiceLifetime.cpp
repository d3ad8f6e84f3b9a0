#include "core/ServiceLifetime.h"

#include "core/WorkerThread.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QObject>
#include <QRecursiveMutex>
#include <QThread>

#include <vector>

namespace tamberlode {

namespace {

// A program without a Scope (a benchmark, a helper process) still ends its services: at exit, as
// function-local statics would.
struct Registry {
    QRecursiveMutex lock;
    std::vector<ServiceLifetime::Ender> enders; // oldest first
    bool ended = false;

    ~Registry() { ServiceLifetime::endAll(); }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

void moveToApplicationThread(QObject* service)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && service->thread() != app->thread())
        service->moveToThread(app->thread());
}

} // namespace

QRecursiveMutex& ServiceLifetime::creationLock()
{
    return registry().lock;
}

void ServiceLifetime::created(QObject* service, Ender end)
{
    moveToApplicationThread(service);
    Registry& list = registry();
    const QMutexLocker locker(&list.lock);
    if (list.ended)
        qWarning("%s was made after the services began to end", service->metaObject()->className());
    list.enders.push_back(end);
}

void ServiceLifetime::endAll()
{
    Registry& list = registry();
    for (;;) {
        Ender newest = nullptr;
        {
            // Not held while a service ends: its destructor may wait for a worker that is
            // itself about to reach a service.
            const QMutexLocker locker(&list.lock);
            list.ended = true;
            if (list.enders.empty())
                break;
            newest = list.enders.back();
            list.enders.pop_back();
        }
        newest();
    }
    reportWorkerThreadsStillRunning();
}

} // namespace tamberlode
