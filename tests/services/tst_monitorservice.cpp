/*
 * Checks when the monitor samples and when its samples raise tray balloons. The timer runs while a
 * view has acquired the service or a CPU or memory threshold is set, until stop() ends it for
 * good. Balloon rules hang on the sampled signal, so most tests emit that signal themselves and
 * move a fake clock instead of waiting. Thresholds and interval live in the shared settings, which
 * init() resets before each test; a test that needs others sets them before building its service.
 */
#include "core/SettingsService.h"
#include "guiservices/MonitorService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/RecordingTray.h"

#include <QSignalSpy>
#include <QTimer>

using namespace tamberlode;
using tamberlode::test::FakePlatform;
using tamberlode::test::RecordingTray;

namespace {

// A fixed start in milliseconds; the cooldown checks depend on the distance from it.
constexpr qint64 kStart = 1'700'000'000'000;
constexpr quint64 kGb = 1024ull * 1024 * 1024;

// The byte counts stay the same whatever the percentage, because the balloon takes its percentage
// and its gigabytes from separate fields.
SystemMetrics commitAt(double percent)
{
    SystemMetrics m;
    m.commitPercent = percent;
    m.commitChargeBytes = 15 * kGb;
    m.commitLimitBytes = 16 * kGb;
    return m;
}

SystemMetrics load(double cpu, double memory)
{
    SystemMetrics m;
    m.cpuPercent = cpu;
    m.memoryPercent = memory;
    // 7.5 of 8 GB, which agrees with the 93.75 percent used in the memory test.
    m.memoryUsedBytes = 7 * kGb + kGb / 2;
    m.memoryTotalBytes = 8 * kGb;
    return m;
}

} // namespace

class TestMonitorService : public QObject {
    Q_OBJECT

private:
    // A sampler whose balloons land in `tray` and whose clock reads `now`.
    struct Rig {
        FakePlatform fake;
        RecordingTray tray;
        qint64 now = kStart;
        // Declared last so that the fake platform, tray and clock exist before the service and
        // outlive it. The clock captures this, so a Rig must stay where it was built.
        MonitorService service{&tray, [this] { return now; }};

        // A tray that is not shown drops its balloons, so it is shown before any sample arrives.
        Rig() { tray.showWithActions(); }
        // Runs the balloon rules at once, without the timer or the platform.
        void feed(const SystemMetrics& m) { emit service.sampled(m); }
        QStringList titles() const
        {
            QStringList list;
            for (const auto& balloon : tray.balloons)
                list << balloon.title;
            return list;
        }
    };

    static void setThresholds(int cpu, int memory)
    {
        SettingsService::instance().setCpuThresholdPercent(cpu);
        SettingsService::instance().setMemThresholdPercent(memory);
    }

private slots:
    void init()
    {
        setThresholds(80, 90);
        SettingsService::instance().setMonitorIntervalMs(1000);
    }

    void viewDemandDrivesTheTimerWhenThresholdsAreOff()
    {
        setThresholds(0, 0);
        Rig rig;
        QVERIFY(!rig.service.isRunning());
        rig.service.acquire();
        QVERIFY(rig.service.isRunning());
        rig.service.release();
        QVERIFY(!rig.service.isRunning());
    }

    void aThresholdKeepsTheTimerRunning()
    {
        Rig rig;
        QVERIFY(rig.service.isRunning()); // from construction, with the default thresholds
        rig.service.acquire();
        rig.service.release();
        QVERIFY(rig.service.isRunning());

        setThresholds(0, 90);
        QVERIFY(rig.service.isRunning());
        setThresholds(0, 0);
        QVERIFY(!rig.service.isRunning());
        // One threshold is enough to start the timer again, with no view asking for samples.
        SettingsService::instance().setCpuThresholdPercent(70);
        QVERIFY(rig.service.isRunning());
    }

    void onlyTheFirstStartTakesAPrimingSample()
    {
        // With both thresholds off the constructor does not start the timer, so acquire() below is
        // the first start.
        setThresholds(0, 0);
        Rig rig;
        rig.fake.metrics = load(11, 22);
        QSignalSpy sampled(&rig.service, &MonitorService::sampled);
        rig.service.acquire();
        QCOMPARE(rig.service.lastSample().cpuPercent, 11.0);
        QCOMPARE(sampled.count(), 0); // priming is silent

        rig.service.release();
        rig.fake.metrics = load(33, 44);
        rig.service.acquire();
        // A restart takes no new sample, so the old value of 11 remains until the next tick.
        QCOMPARE(rig.service.lastSample().cpuPercent, 11.0);
    }

    void ticksEmitTheRefreshedSample()
    {
        SettingsService::instance().setMonitorIntervalMs(500);
        Rig rig;
        // Set after construction, when the timer is already running, so 12.5 can only come from a
        // later tick.
        rig.fake.metrics = load(12.5, 34);
        QSignalSpy sampled(&rig.service, &MonitorService::sampled);
        QVERIFY(sampled.wait(3000));
        const auto m = sampled.first().first().value<SystemMetrics>();
        QCOMPARE(m.cpuPercent, 12.5);
        QCOMPARE(rig.service.lastSample().memoryPercent, 34.0);
    }

    void intervalChangeAppliesAtOnceOrAtTheNextStart()
    {
        Rig rig;
        const QTimer* timer = rig.service.findChild<QTimer*>();
        QCOMPARE(timer->interval(), 1000);
        SettingsService::instance().setMonitorIntervalMs(2500);
        QCOMPARE(timer->interval(), 2500);

        setThresholds(0, 0);
        SettingsService::instance().setMonitorIntervalMs(4000);
        // The timer is stopped, so it keeps its old interval until acquire() starts it.
        QCOMPARE(timer->interval(), 2500);
        rig.service.acquire();
        QCOMPARE(timer->interval(), 4000);
    }

    void commitBalloonNeedsRearmAndCooldown()
    {
        // The commit balloon does not depend on the user's thresholds, so it must appear with both
        // off.
        setThresholds(0, 0);
        Rig rig;
        rig.feed(commitAt(91.9));
        QCOMPARE(rig.tray.balloons.size(), 0);
        rig.now += 1000;
        // 92 itself counts. After this balloon, 95 stays silent because the value has not yet
        // dropped far enough to re-arm.
        rig.feed(commitAt(92));
        QCOMPARE(rig.tray.balloons.size(), 1);
        rig.now += 1000;
        rig.feed(commitAt(95));
        QCOMPARE(rig.tray.balloons.size(), 1);
        rig.now += 1000;
        rig.feed(commitAt(83.9)); // re-arms
        rig.now += 1000;
        rig.feed(commitAt(92)); // within 300 s of the first
        QCOMPARE(rig.tray.balloons.size(), 1);
        rig.now = kStart + 1000 + 299'999;
        rig.feed(commitAt(92));
        QCOMPARE(rig.tray.balloons.size(), 1);
        // Exactly 300 seconds after the first balloon the cooldown is over. The samples held back
        // in between did not use up the re-arming at 83.9, so no new drop is needed.
        rig.now = kStart + 1000 + 300'000;
        rig.feed(commitAt(92));
        QCOMPARE(rig.tray.balloons.size(), 2);

        const auto& balloon = rig.tray.balloons.first();
        QCOMPARE(balloon.title, QStringLiteral("提交内存逼近上限"));
        QCOMPARE(balloon.text,
                 QStringLiteral("已提交 92%(承诺值 15.0 / 16.0 GB)逼近系统上限。新内存分配可能失败、程序可能崩溃。"
                                "建议在「进程管理」按提交内存列排序, 关掉占用最多的程序。"));
        QCOMPARE(balloon.icon, QSystemTrayIcon::Critical);
        QCOMPARE(balloon.msecs, 8000);
    }

    void cpuBalloonRepeatsAtMostOnceAMinute()
    {
        setThresholds(80, 0);
        Rig rig;
        rig.feed(load(79.9, 0));
        QCOMPARE(rig.tray.balloons.size(), 0);
        rig.feed(load(80, 0)); // equal to the threshold counts
        QCOMPARE(rig.tray.balloons.size(), 1);
        rig.now += 59'999;
        rig.feed(load(97, 0));
        QCOMPARE(rig.tray.balloons.size(), 1);
        // Completes the minute: 59,999 ms after the first balloon is too soon, 60,000 is enough.
        rig.now += 1;
        // Shown with one decimal, so 97.26 appears as 97.3.
        rig.feed(load(97.26, 0));
        QCOMPARE(rig.tray.balloons.size(), 2);

        QCOMPARE(rig.tray.balloons.first().title, QStringLiteral("CPU 占用偏高"));
        QCOMPARE(rig.tray.balloons.first().text,
                 QStringLiteral("当前 CPU 占用 80.0%(阈值 80%)。切到「进程管理」查看占用最高的进程。"));
        QCOMPARE(rig.tray.balloons.first().icon, QSystemTrayIcon::Warning);
        QCOMPARE(rig.tray.balloons.first().msecs, 6000);
        QCOMPARE(rig.tray.balloons.last().text,
                 QStringLiteral("当前 CPU 占用 97.3%(阈值 80%)。切到「进程管理」查看占用最高的进程。"));
    }

    void memoryBalloonShowsUsage()
    {
        setThresholds(0, 90);
        Rig rig;
        // The CPU is at 100, but its threshold of 0 means off, so only the memory balloon appears.
        rig.feed(load(100, 93.75));
        QCOMPARE(rig.titles(), QStringList({"内存占用偏高"}));
        QCOMPARE(rig.tray.balloons.first().text,
                 QStringLiteral("当前内存占用 93.8%(阈值 90%) · 7.5 / 8.0 GB。切到「实时监控」查看趋势。"));
        QCOMPARE(rig.tray.balloons.first().msecs, 6000);
    }

    void switchingOffOneThresholdSilencesOnlyIt()
    {
        Rig rig;
        rig.feed(load(95, 95));
        // One sample can raise both balloons, CPU first, and each has its own cooldown.
        QCOMPARE(rig.titles(), QStringList({"CPU 占用偏高", "内存占用偏高"}));
        SettingsService::instance().setCpuThresholdPercent(0);
        rig.now += 60'000;
        rig.feed(load(95, 95));
        QCOMPARE(rig.titles(), QStringList({"CPU 占用偏高", "内存占用偏高", "内存占用偏高"}));
    }

    void cooldownRunsWhenTheTrayDropsTheBalloon()
    {
        FakePlatform fake;
        RecordingTray tray; // never shown: balloons are dropped
        qint64 now = kStart;
        MonitorService service(&tray, [&now] { return now; });
        // The balloon is lost, yet its cooldown starts here: nothing appears at 30 seconds even
        // though the tray is shown by then, and the next balloon comes at 60.
        emit service.sampled(load(95, 0));
        tray.showWithActions();
        now += 30'000;
        emit service.sampled(load(95, 0));
        QVERIFY(tray.balloons.isEmpty());
        now += 30'000;
        emit service.sampled(load(95, 0));
        QCOMPARE(tray.balloons.size(), 1);
    }

    void stopIsFinal()
    {
        Rig rig;
        QVERIFY(rig.service.isRunning());
        // stop() outranks the thresholds, which are still set, and a later acquire().
        rig.service.stop();
        QVERIFY(!rig.service.isRunning());
        // A window torn down after the quit may still release and ask for samples.
        rig.service.release();
        rig.service.acquire();
        QVERIFY(!rig.service.isRunning());
    }

    void linuxSamplesRaiseNothing()
    {
        Rig rig;
        rig.fake.metrics.reset(); // the Linux answer: all zero
        rig.service.acquire();
        QSignalSpy sampled(&rig.service, &MonitorService::sampled);
        // Waits for a real timer tick, so the zeros take the path from the platform through the
        // sampler to the balloon rules. Both thresholds are on, and zero lies below them.
        QVERIFY(sampled.wait(3000));
        QVERIFY(rig.tray.balloons.isEmpty());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMonitorService)
#include "tst_monitorservice.moc"
