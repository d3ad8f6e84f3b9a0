#include "core/ServiceLifetime.h"
#include "core/Singleton.h"
#include "core/WorkerThread.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace tamberlode;

namespace {

// What the services below saw as they ended, in order.
QStringList endings;
bool applicationGoneAtAnEnd = false;

void noteEnd(const char* name)
{
    endings.append(QString::fromLatin1(name));
    applicationGoneAtAnEnd = applicationGoneAtAnEnd || !QCoreApplication::instance();
}

class BaseService : public QObject, public Singleton<BaseService> {
    Q_OBJECT
public:
    ~BaseService() override { noteEnd("base"); }
};

class ReportService : public QObject, public Singleton<ReportService> {
    Q_OBJECT
public:
    ~ReportService() override { noteEnd("report"); }
};

// Reaches BaseService while it is made, and ReportService, not made yet, while it ends.
class DependentService : public QObject, public Singleton<DependentService> {
    Q_OBJECT
public:
    DependentService() { BaseService::instance(); }
    ~DependentService() override
    {
        noteEnd("dependent");
        ReportService::instance();
    }
};

// First asked for on a worker thread; its timer is a child made in the constructor.
class WorkerMadeService : public QObject, public Singleton<WorkerMadeService> {
    Q_OBJECT
public:
    WorkerMadeService()
        : timer(new QTimer(this))
    {
        timer->setSingleShot(true);
        timer->setInterval(0);
    }
    QTimer* timer;
};

} // namespace

class TestServiceLifetime : public QObject {
    Q_OBJECT

private slots:
    void aServiceFirstAskedForOnAWorkerBelongsToTheApplicationThread()
    {
        QThread* worker = QThread::create([] { WorkerMadeService::instance(); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;

        WorkerMadeService& service = WorkerMadeService::instance();
        QCOMPARE(service.thread(), QCoreApplication::instance()->thread());
        QCOMPARE(service.timer->thread(), QCoreApplication::instance()->thread());
        // Its timer runs in this thread's event loop.
        QSignalSpy fired(service.timer, &QTimer::timeout);
        service.timer->start();
        QVERIFY(fired.wait(2000));
    }

    void servicesEndNewestFirstWhileTheApplicationLives()
    {
        endings.clear();
        DependentService::instance();
        QTest::ignoreMessage(QtWarningMsg, "ReportService was made after the services began to end");
        ServiceLifetime::endAll();
        // The dependent one first; the one its end reached, before the base both relied on.
        QCOMPARE(endings, (QStringList{"dependent", "report", "base"}));
        QVERIFY(!applicationGoneAtAnEnd);

        // An ended service is made afresh when asked for again, and ended by the next end.
        endings.clear();
        QTest::ignoreMessage(QtWarningMsg, "BaseService was made after the services began to end");
        BaseService::instance();
        ServiceLifetime::endAll();
        QCOMPARE(endings, QStringList{"base"});
    }

    void aWorkerThatOutlivesItsStopIsReportedAtTheEnd()
    {
        QSemaphore release;
        QThread* stuck = QThread::create([&release] { release.acquire(); });
        stuck->start();
        QTest::ignoreMessage(QtWarningMsg, "Stuck: thread did not stop within 3s");
        QVERIFY(!stopWorkerThread(stuck, "Stuck"));
        QTest::ignoreMessage(QtWarningMsg, "Stuck: thread still running at the end");
        ServiceLifetime::endAll();

        release.release();
        QVERIFY(stuck->wait(5000));
        // Reported once: a thread that has ended by the next end is not named again.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still running")));
        ServiceLifetime::endAll();
        delete stuck;
    }
};

TAMBERLODE_TEST_MAIN(TestServiceLifetime)
#include "tst_servicelifetime.moc"
