#include "app/Application.h"
#include "guiservices/ConsentService.h"
#include "guiservices/MonitorService.h"
#include "mcp/ConsentProtocol.h"
#include "platform/LocalEndpoint.h"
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
        bool consentAnsweredWhileRunning = false;
        QTimer::singleShot(0, this, [&] {
            // The alert watches end on their own on this platform, maybe before anyone counts
            // their threads; the consent endpoint stays until it is stopped.
            AlertService::instance().start();
            consentAnsweredWhileRunning = platform::localEndpointAnswers(consentServerName());
            QCoreApplication::quit();
        });
        QCoreApplication::exec();

        QVERIFY(consentAnsweredWhileRunning);
        QVERIFY(!platform::localEndpointAnswers(consentServerName()));
        // A joined thread can linger in /proc for a moment after its QThread reported the end.
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore, 1000);
        QVERIFY(!monitor.isRunning());
    }
};

TAMBERLODE_TEST_MAIN_WITH_APP(Application, TestApplication)
#include "tst_application.moc"
