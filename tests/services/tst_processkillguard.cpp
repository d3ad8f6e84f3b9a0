/*
 * Gives both kill functions a table of what the process list looks like at the moment of ending,
 * and checks the message, the ok flag and whether a kill reached the platform. The agreed process
 * is PID 500, node.exe at C:/node.exe, and the rows vary what now holds that PID.
 */
#include "services/ProcessKillGuard.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

using namespace tamberlode;

namespace {

// Sets just the fields the rows vary; the rest of the snapshot keeps its defaults.
ProcessSnapshot process(quint32 pid, const QString& name, const QString& exePath)
{
    ProcessSnapshot snapshot;
    snapshot.pid = pid;
    snapshot.name = name;
    snapshot.exePath = exePath;
    return snapshot;
}

} // namespace

// Ending a process after consent: the pid is looked up again and ended only while it still
// names the process the user agreed to.
class TestProcessKillGuard : public QObject {
    Q_OBJECT

private slots:
    void endsOnlyTheAgreedProcess_data()
    {
        QTest::addColumn<QList<ProcessSnapshot>>("now");
        QTest::addColumn<bool>("ownerOnly"); // a connection's owner: only the known name is compared
        QTest::addColumn<QString>("message");
        const ProcessSnapshot agreed = process(500, "node.exe", "C:/node.exe");
        QTest::newRow("still there") << QList<ProcessSnapshot>{agreed} << false << "已结束";
        QTest::newRow("exited") << QList<ProcessSnapshot>{} << false << "找不到 PID 500 对应的进程 — 可能已退出";
        QTest::newRow("reused") << QList<ProcessSnapshot>{process(500, "miner.exe", "C:/node.exe")} << false
                                << "PID 500 在授权期间已变为另一进程「miner.exe」— 未结束";
        QTest::newRow("moved binary") << QList<ProcessSnapshot>{process(500, "node.exe", "D:/node.exe")} << false
                                      << "PID 500 在授权期间已变为另一进程「node.exe」— 未结束";
        // Same current process as in "moved binary", yet it is ended: endAgreedOwner gets an empty
        // path here, so D:/node.exe is no mismatch.
        QTest::newRow("owner, path unknown")
            << QList<ProcessSnapshot>{process(500, "node.exe", "D:/node.exe")} << true << "已结束";
        QTest::newRow("owner reused") << QList<ProcessSnapshot>{process(500, "miner.exe", "D:/miner.exe")} << true
                                      << "PID 500 在授权期间已变为另一进程「miner.exe」— 未结束";
    }

    void endsOnlyTheAgreedProcess()
    {
        QFETCH(QList<ProcessSnapshot>, now);
        QFETCH(bool, ownerOnly);
        QFETCH(QString, message);
        test::FakePlatform fake;
        fake.processes = now;
        // The fake's answer to the kill. A row can show this text only if the call went through to
        // the platform.
        fake.changeResult = ToolResult::success(QStringLiteral("已结束"));
        const ToolResult result = ownerOnly ? processkill::endAgreedOwner(500, QStringLiteral("node.exe"), QString())
                                            : processkill::endAgreed(process(500, "node.exe", "C:/node.exe"));
        QCOMPARE(result.message, message);
        // The expected outcome follows from the message, so every refusal row also demands that no
        // killProcess:500 was logged.
        const bool ended = message == QStringLiteral("已结束");
        QCOMPARE(result.ok, ended);
        QCOMPARE(fake.calls().contains(QStringLiteral("killProcess:500")), ended);
    }
};

TAMBERLODE_TEST_MAIN(TestProcessKillGuard)
#include "tst_processkillguard.moc"
