/*
 * A single timer drives the readings: each tick refreshes m_lastSample and emits it, and the
 * service listens to its own signal to decide on tray balloons. View demand and the two thresholds
 * are separate reasons to run, and updateTimerState() weighs them whenever one changes. Once
 * stop() has been called, neither reason starts the timer again. CPU and memory alerts are limited
 * by a cooldown alone, while the commit alert must also see the value fall before it can fire
 * again.
 */
#include "guiservices/MonitorService.h"

#include "core/DisplayFormatters.h"
#include "core/SettingsService.h"
#include "guiservices/TrayService.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QTimer>

namespace tamberlode {

namespace {

// The gap between the two levels keeps a value hovering at the limit from alerting repeatedly: 92
// alerts and disarms, 88 changes nothing, 83.9 arms again. The next balloon must also come at
// least five minutes after the last.
constexpr double kCommitAlertPercent = 92;
constexpr double kCommitRearmPercent = 84;
constexpr qint64 kCommitCooldownMs = 300000;
constexpr qint64 kThresholdCooldownMs = 60000;

} // namespace

MonitorService::MonitorService(TrayService* tray, Clock clock)
    : m_timer(new QTimer(this))
    , m_tray(tray)
    , m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentMSecsSinceEpoch))
{
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &MonitorService::tick);
    SettingsService& settings = SettingsService::instance();
    connect(&settings, &SettingsService::monitorIntervalMsChanged, this, &MonitorService::onIntervalChanged);
    connect(&settings, &SettingsService::cpuThresholdPercentChanged, this, &MonitorService::onThresholdChanged);
    connect(&settings, &SettingsService::memThresholdPercentChanged, this, &MonitorService::onThresholdChanged);
    connect(this, &MonitorService::sampled, this, &MonitorService::checkTrayAlerts);
    // With the default thresholds the sampler runs from start-up.
    onThresholdChanged();
}

void MonitorService::acquire()
{
    // The demand is a flag, not a count: one release() ends it however many acquire() calls came
    // before.
    m_viewDemand = true;
    updateTimerState();
}

void MonitorService::release()
{
    m_viewDemand = false;
    updateTimerState();
}

bool MonitorService::isRunning() const
{
    return m_timer->isActive();
}

void MonitorService::stop()
{
    // Nothing resets this flag, so a later acquire() or settings change finds it in
    // updateTimerState() and leaves the timer stopped.
    m_stopped = true;
    m_timer->stop();
}

void MonitorService::tick()
{
    platform::sampleSystemMetrics(m_lastSample);
    emit sampled(m_lastSample);
}

void MonitorService::updateTimerState()
{
    if (m_stopped || (!m_viewDemand && !m_thresholdOn)) {
        m_timer->stop();
        return;
    }
    // Starting a running timer would begin its interval anew, so repeated calls could keep pushing
    // the next tick back.
    if (m_timer->isActive())
        return;
    // Rates and busy percentages are measured between two samples; the first emitted one
    // needs a starting point, which a restart later still has.
    if (!m_primed) {
        // This sample is stored but not emitted, so lastSample() can hold figures before the first
        // sampled().
        platform::sampleSystemMetrics(m_lastSample);
        m_primed = true;
    }
    m_timer->start(SettingsService::instance().monitorIntervalMs());
}

void MonitorService::onThresholdChanged()
{
    const SettingsService& settings = SettingsService::instance();
    // Zero turns a threshold off; with CPU at 0 and memory at 80 the sampler still runs.
    m_thresholdOn = settings.cpuThresholdPercent() > 0 || settings.memThresholdPercent() > 0;
    updateTimerState();
}

void MonitorService::onIntervalChanged(int ms)
{
    // An idle timer needs no update, because the next start reads the interval from the settings.
    if (m_timer->isActive())
        m_timer->setInterval(ms);
}

void MonitorService::checkTrayAlerts(const SystemMetrics& m)
{
    const qint64 now = m_clock();
    checkCommitAlert(m, now);

    const SettingsService& settings = SettingsService::instance();
    const int cpuThreshold = settings.cpuThresholdPercent();
    const int memThreshold = settings.memThresholdPercent();
    // The last alert time starts at 0, so with an epoch clock the first crossing alerts at once.
    // With a threshold of 80 and a steady 85, the balloon returns after 60000 ms, not after 59999;
    // no drop below the threshold is needed in between.
    if (cpuThreshold > 0 && m.cpuPercent >= cpuThreshold && now - m_lastCpuAlert >= kThresholdCooldownMs) {
        m_lastCpuAlert = now;
        tray().showMessage(QStringLiteral("CPU 占用偏高"),
                           QStringLiteral("当前 CPU 占用 %1%(阈值 %2%)。切到「进程管理」查看占用最高的进程。")
                               .arg(QString::number(m.cpuPercent, 'f', 1), QString::number(cpuThreshold)),
                           QSystemTrayIcon::Warning, 6000);
    }
    if (memThreshold > 0 && m.memoryPercent >= memThreshold && now - m_lastMemAlert >= kThresholdCooldownMs) {
        m_lastMemAlert = now;
        tray().showMessage(QStringLiteral("内存占用偏高"),
                           QStringLiteral("当前内存占用 %1%(阈值 %2%) · %3。切到「实时监控」查看趋势。")
                               .arg(QString::number(m.memoryPercent, 'f', 1), QString::number(memThreshold),
                                    formatGigabytePair(m.memoryUsedBytes, m.memoryTotalBytes)),
                           QSystemTrayIcon::Warning, 6000);
    }
}

void MonitorService::checkCommitAlert(const SystemMetrics& m, qint64 now)
{
    if (!m_commitAlertArmed) {
        if (m.commitPercent < kCommitRearmPercent)
            m_commitAlertArmed = true;
        // The sample that arms the alert again ends here too, so only a later one can raise it.
        return;
    }
    // A high value inside the cooldown leaves the alert armed; if it still holds when the five
    // minutes are over, the balloon comes then.
    if (m.commitPercent < kCommitAlertPercent || now - m_lastCommitAlert < kCommitCooldownMs)
        return;
    m_commitAlertArmed = false;
    m_lastCommitAlert = now;
    tray().showMessage(
        QStringLiteral("提交内存逼近上限"),
        QStringLiteral("已提交 %1%(承诺值 %2)逼近系统上限。新内存分配可能失败、程序可能崩溃。"
                       "建议在「进程管理」按提交内存列排序, 关掉占用最多的程序。")
            .arg(QString::number(m.commitPercent, 'f', 0), formatGigabytePair(m.commitChargeBytes, m.commitLimitBytes)),
        QSystemTrayIcon::Critical, 8000);
}

TrayService& MonitorService::tray() const
{
    // Looked up at each alert, so constructing the monitor does not touch the shared tray service.
    return m_tray ? *m_tray : TrayService::instance();
}

} // namespace tamberlode
