#pragma once

#include "core/Singleton.h"
#include "core/records/SystemMetrics.h"

#include <QObject>

#include <functional>

class QTimer;

namespace tamberlode {

class TrayService;

// The one clock of the live resource figures: samples the machine while a view wants it or
// a CPU or memory threshold is on, broadcasts each sample, and raises the tray balloons of
// the thresholds and of a commit charge near its limit.
class MonitorService : public QObject, public Singleton<MonitorService> {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    // Tests pass the tray that receives the balloons and a clock they move.
    explicit MonitorService(TrayService* tray = nullptr, Clock clock = {});

    void acquire();
    void release();
    bool isRunning() const;
    // Stops sampling for good: at quit, a timer must not outlive the event loop it ticks in.
    void stop();
    // Refreshed in place by every tick before it is emitted; all zero before any sample.
    SystemMetrics lastSample() const { return m_lastSample; }

signals:
    void sampled(tamberlode::SystemMetrics m);

private:
    void tick();
    void updateTimerState();
    void onThresholdChanged();
    void onIntervalChanged(int ms);
    void checkTrayAlerts(const SystemMetrics& m);
    void checkCommitAlert(const SystemMetrics& m, qint64 now);
    TrayService& tray() const;

    QTimer* m_timer = nullptr;
    SystemMetrics m_lastSample;
    bool m_primed = false;
    bool m_stopped = false;
    bool m_viewDemand = false;
    bool m_thresholdOn = false;
    qint64 m_lastCpuAlert = 0;
    qint64 m_lastMemAlert = 0;
    qint64 m_lastCommitAlert = 0;
    bool m_commitAlertArmed = true;
    TrayService* m_tray = nullptr;
    Clock m_clock;
};

} // namespace tamberlode
