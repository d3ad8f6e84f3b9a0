/*
 * Runs one journal worker and a registry worker for each watched key, each on its own thread, and
 * gathers their alerts. Queued connections bring every alert to the service's thread, where it is
 * passed on and stored in the ring, so workers never touch the ring themselves. stop() ends the
 * workers but keeps the ring, and start() may follow it with a fresh set.
 */
#include "services/AlertService.h"

#include "core/SettingsService.h"
#include "core/WorkerThread.h"
#include "services/RegistryWatchWorker.h"
#include "services/UsnJournalWorker.h"

#include <QDebug>

namespace tamberlode {

namespace {

struct RegistryWatch {
    int source;
    int hive;
    const char* subKey;
};

constexpr RegistryWatch kRegistryWatches[] = {
    {AlertSource::Startup, 0, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {AlertSource::Startup, 1, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {AlertSource::Software, 0, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {AlertSource::Service, 0, "System\\CurrentControlSet\\Services"},
};

} // namespace

AlertService::AlertService()
{
    AlertEvent::registerMetaType();
    connect(&SettingsService::instance(), &SettingsService::alertRingBufferSizeChanged, this,
            [this](int n) { m_ring.trimTo(n); });
}

AlertService::~AlertService()
{
    // Called directly, not through stop(); after an earlier stop() the worker list is empty and
    // this does nothing.
    stopWorkers();
}

void AlertService::start()
{
    if (m_running)
        return;
    m_running = true;
    startWorker(new UsnJournalWorker(QLatin1Char('C')));
    for (const RegistryWatch& watch : kRegistryWatches)
        startWorker(new RegistryWatchWorker(watch.source, watch.hive, QString::fromLatin1(watch.subKey)));
}

void AlertService::stop()
{
    if (!m_running)
        return;
    stopWorkers();
    m_running = false;
}

QList<AlertEvent> AlertService::recent(int n) const
{
    return m_ring.recent(n);
}

template <typename Worker>
void AlertService::startWorker(Worker* worker)
{
    // Connected before the thread starts, so no early alert is lost. Queued calls arrive in
    // connection order: alertReceived goes out before the same event is in recent().
    connect(worker, &Worker::alert, this, &AlertService::alertReceived, Qt::QueuedConnection);
    connect(worker, &Worker::alert, this, &AlertService::appendToRing, Qt::QueuedConnection);
    connect(worker, &Worker::failed, this, &AlertService::workerFailed, Qt::QueuedConnection);
    m_workers.append({worker, startWorkerThread(worker, &Worker::stopped)});
}

void AlertService::stopWorkers()
{
    // All workers are told to cancel before the first is waited for, so they wind down side by
    // side; a single loop would add up their stopping times.
    for (const WorkerEntry& entry : std::as_const(m_workers)) {
        if (entry.worker)
            entry.worker->cancel();
    }
    for (const WorkerEntry& entry : std::as_const(m_workers)) {
        if (!entry.thread)
            continue;
        stopWorkerThread(entry.thread, "AlertService");
    }
    m_workers.clear();
}

void AlertService::appendToRing(const AlertEvent& event)
{
    m_ring.append(event, SettingsService::instance().alertRingBufferSize());
}

} // namespace tamberlode
