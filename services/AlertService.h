#pragma once

#include "core/CancellableWorker.h"
#include "core/Singleton.h"
#include "services/AlertEvent.h"
#include "services/AlertRing.h"

#include <QList>
#include <QPointer>
#include <QThread>

namespace tamberlode {

// Runs the five watches (the change journal of drive C: and four registry keys), each as a
// worker on a thread of its own, while the alert panel is shown. Every event and failure is
// re-emitted on the GUI thread, and the newest events are kept across stops.
class AlertService : public QObject, public Singleton<AlertService> {
    Q_OBJECT
public:
    AlertService();
    ~AlertService() override;

    void start();
    void stop();
    // The newest n events, oldest first among them.
    QList<AlertEvent> recent(int n) const;

signals:
    void alertReceived(tamberlode::AlertEvent evt);
    void workerFailed(QString reason);

private:
    // Both are deleted on this thread once the worker's thread has finished, so the pointers
    // can be checked here without racing that deletion.
    struct WorkerEntry {
        QPointer<CancellableWorker> worker;
        QPointer<QThread> thread;
    };

    template <typename Worker>
    void startWorker(Worker* worker);
    void stopWorkers();
    void appendToRing(const AlertEvent& event);

    QList<WorkerEntry> m_workers;
    AlertRing m_ring;
    bool m_running = false;
};

} // namespace tamberlode
