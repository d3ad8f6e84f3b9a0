/*
 * Checks the alert ring's size limit and the life cycle of the alert service's worker threads.
 * Ring tests fill a ring with events titled 1, 2, 3 and so on, so a title tells which events
 * survived. Service tests expect each start to end in five failure signals, since the watches have
 * no support on the platform they run on. They note the process's thread count before the service
 * exists and later wait for the count to fall back to it.
 */
#include "core/SettingsService.h"
#include "services/AlertRing.h"
#include "services/AlertService.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QDir>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// Threads of this process as the kernel sees them, so a test sees a worker thread really end.
int osThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

AlertEvent event(int n)
{
    return {QDateTime::currentDateTime(), AlertSource::File, AlertLevel::Information, QString::number(n), {}};
}

QStringList titles(const QList<AlertEvent>& events)
{
    QStringList out;
    for (const AlertEvent& e : events)
        out << e.title;
    return out;
}

// The limit applies on each append, so ringOf(101, 100) drops "1" and holds "2" to "101".
AlertRing ringOf(int count, int limit)
{
    AlertRing ring;
    for (int n = 1; n <= count; ++n)
        ring.append(event(n), limit);
    return ring;
}

const QString kUsnText = QStringLiteral("当前平台不支持 USN Journal");
const QString kRegistryText = QStringLiteral("当前平台无注册表");

} // namespace

class TestAlertService : public QObject {
    Q_OBJECT

private:
    // Waits for the five failures of one start and for every worker thread to end.
    static void expectOneRoundOfFailures(QSignalSpy& failures, int baseline)
    {
        QTRY_COMPARE(failures.count(), 5);
        QStringList reasons;
        for (const QList<QVariant>& args : std::as_const(failures))
            reasons << args.at(0).toString();
        // Workers run on separate threads and may fail in any order. Sorting makes the comparison
        // stable, and the USN text comes first because 不 sorts before 无.
        reasons.sort();
        QCOMPARE(reasons, (QStringList{kUsnText, kRegistryText, kRegistryText, kRegistryText, kRegistryText}));
        QTRY_COMPARE(osThreadCount(), baseline);
    }

private slots:
    void ringKeepsTheNewestUpToItsLimit()
    {
        AlertRing ring = ringOf(101, 100);
        QCOMPARE(ring.size(), 100);
        QCOMPARE(ring.recent(1).first().title, QStringLiteral("101"));
        // recent() returns oldest first, so the first of all 100 is the oldest one still held.
        QCOMPARE(ring.recent(100).first().title, QStringLiteral("2"));

        ring = ringOf(500, 1000);
        ring.trimTo(100);
        QCOMPARE(ring.size(), 100);
        // Trimming 500 events to 100 drops "1" to "400".
        QCOMPARE(ring.recent(100).first().title, QStringLiteral("401"));
        ring.trimTo(1000); // growing the limit removes nothing
        QCOMPARE(ring.size(), 100);
    }

    void recentCountsFromTheNewest_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("zero") << 0 << QStringList{};
        QTest::newRow("negative") << -1 << QStringList{};
        QTest::newRow("more than held") << 5 << QStringList{"1", "2", "3"};
        QTest::newRow("last two in order") << 2 << QStringList{"2", "3"};
    }

    void recentCountsFromTheNewest()
    {
        QFETCH(int, n);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(ringOf(3, 100).recent(n)), expected);
    }

    void eventTravelsUnderBothNames()
    {
        AlertService service;
        QVERIFY(QMetaType::fromName("AlertEvent").isValid());
        QCOMPARE(QMetaType::fromName("AlertEvent"), QMetaType::fromName("tamberlode::AlertEvent"));
    }

    void everyWorkerFailsOnceAndItsThreadEnds()
    {
        test::MessageRecorder log;
        // Taken before the service is built, so its worker threads count as extra.
        const int baseline = osThreadCount();
        AlertService service;
        QSignalSpy failures(&service, &AlertService::workerFailed);
        QSignalSpy alerts(&service, &AlertService::alertReceived);

        service.start();
        service.start(); // already running: no second set of workers
        expectOneRoundOfFailures(failures, baseline);
        // Leaves time for a sixth failure to arrive, which would show that the second start had
        // launched more workers.
        QTest::qWait(50);
        QCOMPARE(failures.count(), 5);
        QCOMPARE(alerts.count(), 0);

        service.stop(); // everything has ended and been released already
        service.stop();
        QCOMPARE(log.count(QtWarningMsg, "did not stop"), 0);

        // Without this the next round would be counted on top of the first five and reach ten.
        failures.clear();
        service.start(); // a start after a stop runs the watches again
        expectOneRoundOfFailures(failures, baseline);
        service.stop();
    }

    void stopRightAfterStartJoinsEveryThread()
    {
        test::MessageRecorder log;
        const int baseline = osThreadCount();
        {
            AlertService service;
            service.start();
            service.stop();
            service.start();
        } // the destructor stops what the second start left running
        QTRY_COMPARE(osThreadCount(), baseline);
        QCOMPARE(log.count(QtWarningMsg, "did not stop"), 0);
    }

    void stopWithoutStartDoesNothing()
    {
        AlertService service;
        QSignalSpy failures(&service, &AlertService::workerFailed);
        service.stop();
        // Runs the event loop, so that a queued failure signal would be delivered before the count
        // is read.
        QTest::qWait(20);
        QCOMPARE(failures.count(), 0);
        QVERIFY(service.recent(10).isEmpty());
    }
};

TAMBERLODE_TEST_MAIN(TestAlertService)
#include "tst_alertservice.moc"
