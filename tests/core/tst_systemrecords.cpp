/*
 * Pins down the plain records that carry system data: their default values, the label and
 * suspicion flag for a signature status, their registration under a text name, and delivery
 * through queued signals. The table-driven tests pair a _data function, which fills rows, with a
 * function of the same name that QtTest runs once per row. The queued test emits on a worker
 * thread and receives in the main thread's event loop.
 */
#include "core/records/SystemRecords.h"
#include "support/TestMain.h"

#include <QThread>

using namespace tamberlode;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    // moc keeps parameter types as they are spelled, so the namespace makes the signature text
    // agree with names such as tamberlode::ProcessSnapshot.
    void processes(const QList<tamberlode::ProcessSnapshot>& list);
    void sample(const tamberlode::SystemMetrics& metrics);
    void startup(const tamberlode::StartupEnumResult& result);
};

} // namespace

class TestSystemRecords : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        QCOMPARE(ProcessSnapshot{}.cpuPercent, -1.0);
        QCOMPARE(StartupItem{}.scope, int(StartupScopeUser));
        QCOMPARE(StartupItem{}.enabled, true);
        QCOMPARE(ServiceItem{}.state, int(ServiceState::Unknown));
        QCOMPARE(ServiceItem{}.startType, int(ServiceStartType::Unknown));
        QCOMPARE(NetConnection{}.state, int(TcpUnknown));
        QCOMPARE(NetConnection{}.signatureStatus, int(SignatureStatus::NotQueried));
        QCOMPARE(ToolResult{}.ok, false);
        // Twelve slots of eight bytes, 96 in all; a changed member that alters the size of the
        // struct fails here.
        QCOMPARE(sizeof(SystemMetrics), size_t(12 * 8));
    }

    void signatureLabels_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("suspicious");
        // Only a negative verdict counts as suspicious: 2 and 3 do, while 0 and 4, where there is
        // no verdict, do not.
        QTest::newRow("not queried") << 0 << "—" << false;
        QTest::newRow("signed") << 1 << "已签名 ✓" << false;
        QTest::newRow("invalid") << 2 << "签名无效" << true;
        QTest::newRow("unsigned") << 3 << "未签名" << true;
        QTest::newRow("unknown") << 4 << "未知" << false;
    }

    void signatureLabels()
    {
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(bool, suspicious);
        QCOMPARE(signatureStatusLabel(status), label);
        QCOMPARE(isSuspiciousSignature(status), suspicious);
    }

    // Queued connections made by signature text find the records and lists of them by name;
    // the program identity, set first in every entry (and in this test's main), registers them.
    void recordsAndTheirListsAreRegistered_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char* record : {"ProcessSnapshot", "StartupItem", "StartupEnumResult", "ServiceItem",
                                   "NetConnection", "UninstallEntry", "SystemMetrics"}) {
            const QByteArray type = QByteArray("tamberlode::") + record;
            // "ServiceItem" yields two rows, tamberlode::ServiceItem and
            // QList<tamberlode::ServiceItem>.
            QTest::newRow(record) << type;
            QTest::newRow(QByteArray("list of " + QByteArray(record)).constData()) << "QList<" + type + ">";
        }
    }

    void recordsAndTheirListsAreRegistered()
    {
        QFETCH(QByteArray, name);
        QVERIFY2(QMetaType::fromName(name).isValid(), name.constData());
    }

    // The records travel from worker threads to the GUI thread through queued signals.
    void recordsCrossQueuedConnections()
    {
        Emitter emitter;
        QThread worker;
        emitter.moveToThread(&worker);
        worker.start();
        QList<ProcessSnapshot> received;
        SystemMetrics metrics;
        QString startupError;
        connect(
            &emitter, &Emitter::processes, this, [&](const QList<ProcessSnapshot>& l) { received = l; },
            Qt::QueuedConnection);
        connect(
            &emitter, &Emitter::sample, this, [&](const SystemMetrics& m) { metrics = m; }, Qt::QueuedConnection);
        connect(
            &emitter, &Emitter::startup, this, [&](const StartupEnumResult& r) { startupError = r.error; },
            Qt::QueuedConnection);
        // The emitter lives in the worker thread, so the functor is posted there and the signals
        // are emitted from that thread.
        QMetaObject::invokeMethod(&emitter, [&] {
            ProcessSnapshot p;
            p.pid = 42;
            p.name = "x";
            emit emitter.processes({p});
            SystemMetrics m;
            m.commitLimitBytes = 7;
            emit emitter.sample(m);
            emit emitter.startup({{}, "boom"});
        });
        // Queued events from one thread to one receiver arrive in the order they were posted. The
        // startup signal is emitted last, so once "boom" is here the other two records have been
        // delivered as well.
        QTRY_COMPARE(startupError, QStringLiteral("boom"));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().pid, 42u);
        QCOMPARE(metrics.commitLimitBytes, 7ull);
        // A QThread must not be destroyed while it runs, so its loop is ended and joined before
        // the locals go out of scope.
        worker.quit();
        worker.wait();
    }
};

TAMBERLODE_TEST_MAIN(TestSystemRecords)
#include "tst_systemrecords.moc"
