/*
 * Feeds one hand-written list of services through servicereports::count and compares six totals,
 * so a change in how states or start types are grouped shows up as a wrong number.
 */
#include "support/ServiceRecords.h"
#include "support/TestMain.h"
#include "ui/panels/services/ServiceReports.h"

using namespace tamberlode;
using test::service;

class TestServiceReports : public QObject {
    Q_OBJECT

private slots:
    // Every state and start type lands in the count the cards and the snapshot show, and
    // values the service manager may add later land in none.
    void countSortsEveryStateAndStartType()
    {
        const QList<ServiceItem> services{
            service(ServiceState::Running, ServiceStartType::Automatic),
            service(ServiceState::Running, ServiceStartType::AutomaticDelayed),
            service(ServiceState::Stopped, ServiceStartType::Disabled),
            service(ServiceState::StartPending, ServiceStartType::Manual),
            service(ServiceState::StopPending, ServiceStartType::Boot),
            service(ServiceState::ContinuePending, ServiceStartType::System),
            service(ServiceState::PausePending, ServiceStartType::Unknown),
            service(ServiceState::Paused, ServiceStartType::Manual),
            service(ServiceState::Unknown, ServiceStartType::Unknown),
            service(ServiceState(42), ServiceStartType(42)),
        };
        const servicereports::Counts counts = servicereports::count(services);
        // State and start type are tallied independently: the first service adds one to running
        // and one to automatic.
        QCOMPARE(counts.running, 2);
        QCOMPARE(counts.stopped, 1);
        // The four pending states share one total, while Paused belongs to none of the three state
        // totals.
        QCOMPARE(counts.pending, 4);
        QCOMPARE(counts.disabled, 1);
        // AutomaticDelayed counts as automatic; Boot and System do not.
        QCOMPARE(counts.automatic, 2);
        QCOMPARE(counts.manual, 2);
    }
};

TAMBERLODE_TEST_MAIN(TestServiceReports)
#include "tst_servicereports.moc"
