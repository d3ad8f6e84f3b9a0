#include "app/Application.h"
#include "guiservices/ConsentService.h"
#include "guiservices/MonitorService.h"
#include "services/AlertService.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTimer>

using namespace tamberlode;

namespace {

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void quitStopsTheRunningServicesBeforeTheLoopReturns()
    {
        const int threadsBefore = threadCount();
        MonitorService& monitor = MonitorService::instance();
        monitor.acquire();
        QVERIFY(monitor.isRunning());
        QVERIFY(ConsentService::instance().start());
        int threadsWhileRunning = 0;
        QTimer::singleShot(0, this, [&] {
            AlertService::instance().start();
            threadsWhileRunning = threadCount();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();

        QVERIFY(threadsWhileRunning > threadsBefore);
        // A joined thread can linger in /proc for a moment after its QThread reported the end.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, 1000);
        QVERIFY(!monitor.isRunning());
    }
};

TAMBERLODE_TEST_MAIN_WITH_APP(Application, TestApplication)
#include "tst_application.moc"
