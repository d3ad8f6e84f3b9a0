/*
 * Tests the broker that listens on a per-user local socket, tells a connected host where the drop
 * zone lies and hands the file paths the host sends on to the page. Each test starts a broker with
 * shortened intervals, usually over a FakePlatform that decides whether a peer counts as the host
 * and records launches instead of making them. A DropHostClient then plays the host, and the
 * results are read from its received lines, the pathsReceived signal and the recorded log
 * messages. The fake and the recorder are set up before the broker starts, so that its first steps
 * already meet them.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "platform/LocalEndpoint.h"
#include "support/ChildProcess.h"
#include "support/DropHostClient.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"
#include "support/ScopedEnvironmentVariable.h"
#include "ui/panels/unlocker/DropBrokerService.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace tamberlode;

namespace {

const QString kSocketName = QStringLiteral("tamberlode-drop-v1");
const QString kRejected = QStringLiteral("[DropBroker] 拒绝非受信客户端 (镜像非 tamberlode-drophost)");
// Lines are compared byte for byte, so the keys stand in alphabetical order, as QJsonObject writes
// them.
const QByteArray kHiddenLine = "{\"bg\":\"\",\"h\":0,\"type\":\"geometry\",\"visible\":false,\"w\":0,\"x\":0,\"y\":0}";
constexpr int kQuiet = 150; // several geometry ticks of the shortened interval

// The broker looks for the host beside the running program, which here is the test binary. Tests
// create an empty file at this path to make the host "present".
QString hostPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tamberlode-drophost.exe");
}

// The line expected for a visible zone, with its corner in screen coordinates. A zone at (40, 30)
// in a window whose contents start at (120, 90) gives x 160 and y 120, with its own size as w and
// h.
QByteArray shownLine(const QWidget& zone)
{
    const QPoint corner = zone.mapToGlobal(QPoint(0, 0));
    return QStringLiteral("{\"bg\":\"%1\",\"h\":%2,\"type\":\"geometry\",\"visible\":true,\"w\":%3,\"x\":%4,\"y\":%5}")
        .arg(QLatin1String(themeColorBackground()))
        .arg(zone.height())
        .arg(zone.width())
        .arg(corner.x())
        .arg(corner.y())
        .toUtf8();
}

using HostClient = test::DropHostClient;
const auto hostLine = &test::DropHostClient::hostLine;
const auto pathsLine = &test::DropHostClient::pathsLine;

// A shown window with the drop zone away from its corner.
struct ZoneWindow {
    ZoneWindow()
    {
        window.setGeometry(120, 90, 600, 400);
        zone = new QWidget(&window);
        zone->setGeometry(40, 30, 360, 140);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    // Owned by the window through its parent, so it goes with the window and is not deleted
    // separately.
    QWidget* zone = nullptr;
};

} // namespace

class TestDropBrokerService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_items; // the files and folders a host may relay
    // A member and not a local, so cleanup() also ends the broker of a test that a failed check
    // left early.
    std::unique_ptr<DropBrokerService> m_broker;

    // Sets intervals and zone before start(), so the first tick already uses them. A failed start
    // is only warned about here; the caller's own checks then fail.
    DropBrokerService& startBroker(QWidget* zone = nullptr)
    {
        m_broker = std::make_unique<DropBrokerService>(nullptr);
        // Milliseconds. The last value is the least gap between two launches of the host, which
        // the watchdog test raises to 600.
        m_broker->setIntervalsForTest(10, 20, 300);
        m_broker->setDropZone(zone);
        if (!m_broker->start())
            qWarning("the broker does not listen");
        return *m_broker;
    }

    QString item(const QString& name) const { return m_items.filePath(name); }

    // Whether a host that connects now gets a paths line through to `broker`.
    bool hostGetsThrough(DropBrokerService& broker)
    {
        // The spy comes first, so a line relayed quickly is not missed. The caller must have the
        // fake accept the peer, and "locked.log" must exist, since missing paths are not handed
        // on.
        QSignalSpy received(&broker, &DropBrokerService::pathsReceived);
        HostClient client;
        if (!client.connected())
            return false;
        client.send(pathsLine({item(QStringLiteral("locked.log"))}) + '\n');
        return QTest::qWaitFor([&received] { return received.size() == 1; });
    }

private slots:
    void initTestCase()
    {
        // Fixes the theme, because the geometry line carries the background colour.
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        QFile file(item(QStringLiteral("locked.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(item(QStringLiteral("folder"))));
        // So that a relative name of a relayed item would name an existing file.
        QVERIFY(QDir::setCurrent(m_items.path()));
    }

    // A host file left by an interrupted run would make the broker launch it where a test expects
    // it to be missing.
    void init() { QFile::remove(hostPath()); }

    // Runs after a failed test as well. The broker goes first, so its watchdog is no longer
    // running when the host file disappears.
    void cleanup()
    {
        m_broker.reset();
        QFile::remove(hostPath());
    }

    // On the Linux back-end no peer is ever the host.
    void listensForThisUserAloneAndRejectsStrangers()
    {
        test::MessageRecorder recorder;
        startBroker();
        // The name resolves to the path of a socket file, so its permissions can be read like
        // those of a file.
        const QString endpoint = platform::localServerName(kSocketName);
        QCOMPARE(recorder.count(QtInfoMsg, QStringLiteral("[DropBroker] 已监听 ") + endpoint), 1);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFileInfo(endpoint).exists());
        // Masks out the owner's bits; what remains must be empty, so neither the group nor others
        // have access. The folder around it is held to the same rule.
        QCOMPARE(QFileInfo(endpoint).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(endpoint).path()).permissions() & others, QFileDevice::Permissions());

        // No FakePlatform here: the platform's real check turns the client away.
        HostClient client;
        QTRY_VERIFY(!client.connected());
        QCOMPARE(recorder.count(QtWarningMsg, kRejected), 1);
        // A rejected connection must not stay behind as a child of the broker.
        QTRY_COMPARE(m_broker->findChildren<QLocalSocket*>().size(), 0);
    }

    // A second GUI of the same user finds this one's endpoint answering and leaves it alone;
    // hosts still reach this one after the second has come and gone.
    void aSecondProgramLeavesALiveEndpointAlone()
    {
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        startBroker();

        // Starts the real program as a separate process, so two processes compete for the one
        // name.
        test::ChildProcess second;
        QVERIFY2(second.start(QStringLiteral("tamber-lode"), {QStringLiteral("--shot"), item("second.png")}),
                 qPrintable(second.errorString()));
        // Its end must be over before the last check, because the danger includes what it might
        // remove on the way out.
        QVERIFY(second.waitForExit(30000));
        const QString messages = QString::fromUtf8(second.standardError());
        QVERIFY2(messages.contains(QStringLiteral("[DropBroker] 监听失败: 该名称已有程序在监听 — 拖放接力将不可用")),
                 qPrintable(messages));

        QVERIFY(hostGetsThrough(*m_broker));
    }

    // Nobody tells a server that its socket file is gone. The broker notices, and listens
    // again once the name is free, never over a program that answers there.
    void lostEndpointIsListenedOnAgain_data()
    {
        QTest::addColumn<bool>("takenMeanwhile");
        QTest::newRow("socket file removed") << false;
        QTest::newRow("name taken, then let go") << true;
    }

    void lostEndpointIsListenedOnAgain()
    {
        QFETCH(bool, takenMeanwhile);
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        test::MessageRecorder recorder;
        startBroker();
        const QString endpoint = platform::localServerName(kSocketName);
        const QString listensAgain = QStringLiteral("[DropBroker] 已重新监听 ") + endpoint;

        // The server object does not notice this by itself; new clients simply no longer find it.
        QVERIFY(QFile::remove(endpoint));
        if (takenMeanwhile) {
            QLocalServer taker;
            QVERIFY(taker.listen(endpoint));
            // Remembers which file stands at the path. The same value after the wait shows that
            // the broker did not replace the taker's socket, which the name alone could not show.
            const auto takersFile = platform::localEndpointFile(endpoint);
            QTest::qWait(kQuiet);
            QCOMPARE(platform::localEndpointFile(endpoint), takersFile);
            QCOMPARE(recorder.count(QtInfoMsg, listensAgain), 0);
        } // closing, the taker removes its socket file

        QTRY_COMPARE(recorder.count(QtInfoMsg, listensAgain), 1);
        // The loss is reported once, although many ticks may pass before the name is free again.
        QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("[DropBroker] 监听端点已失效")), 1);
        QVERIFY(hostGetsThrough(*m_broker));
    }

    // A theme change builds a new unlocker page before the old one is deleted: the new page's
    // broker takes this program's endpoint over, and the old one's end leaves it intact.
    void aNewerBrokerOfThisProgramTakesTheEndpointOver()
    {
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        startBroker();
        // Built while the first broker still listens, in the order a page change has. Both have
        // the same endpoint path, so the older one's end must not remove the newer one's socket
        // file.
        DropBrokerService newer(nullptr);
        newer.setIntervalsForTest(10, 20, 300);
        QVERIFY(newer.start());
        m_broker.reset();

        QVERIFY(hostGetsThrough(newer));
    }

    void missingHostIsLoggedOnceAndLaunchedWhenItAppears()
    {
        test::FakePlatform fake;
        fake.launchSucceeds = true;
        test::MessageRecorder recorder;
        DropBrokerService& broker = startBroker();
        // Asks for the host once. The broker keeps the wish and acts on it later without another
        // call.
        broker.ensureHostRunning();
        const QString missing = QStringLiteral("[DropBroker] 找不到 drophost: ") + hostPath();
        QCOMPARE(recorder.count(QtWarningMsg, missing), 1);
        // Several relaunch gaps go by without a word while the file is missing.
        QTest::qWait(1000);
        // Counts each warning that mentions the host. The 1000 ms cover three gaps of 300 ms, and
        // still the first message stays the only one.
        QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("drophost")), 1);
        QCOMPARE(recorder.count(QtInfoMsg, QStringLiteral("drophost")), 0);
        QVERIFY(fake.calls().isEmpty());

        QFile host(hostPath());
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.close();
        // No host ever connects here, so another launch would follow after 300 ms. The check polls
        // often enough to see the list while it holds one entry.
        QTRY_COMPARE(fake.calls(), QStringList{QStringLiteral("launchUnelevated:") + hostPath()});
        QCOMPARE(recorder.count(QtInfoMsg, QStringLiteral("[DropBroker] drophost 不在线, 重拉")), 1);
    }

    // A start that cannot listen launches nothing and runs no ticks; the broker listens once
    // it can, and still launches no host the page did not ask for.
    void failedStartListensOnceItCan()
    {
        test::MessageRecorder recorder;
        DropBrokerService broker(nullptr);
        // With a gap of 0, nothing would hold back an unwanted launch, so it would show within the
        // short wait below.
        broker.setIntervalsForTest(10, 10, 0);
        {
            // Points the runtime folder at a place that does not exist, so listening fails. The
            // brace restores the variable, and the retry can succeed.
            const test::ScopedEnvironmentVariable runtime(
                "XDG_RUNTIME_DIR", QFile::encodeName(m_items.filePath(QStringLiteral("no-such-folder"))));
            QVERIFY(!broker.start());
            QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("[DropBroker] 监听失败:")), 1);
            QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("— 拖放接力将不可用")), 1);
            QVERIFY(broker.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        }
        QTRY_COMPARE(recorder.count(QtInfoMsg, QStringLiteral("[DropBroker] 已重新监听")), 1);
        QVERIFY(QFileInfo::exists(platform::localServerName(kSocketName)));
        QTest::qWait(50);
        // The host file is absent, so even an attempt to launch would log a message with its name.
        // No such message means no attempt.
        QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("drophost")), 0);
        QCOMPARE(recorder.count(QtInfoMsg, QStringLiteral("drophost")), 0);
    }

    // Three conditions have to hold together; each of the other rows breaks at least one of them
    // and is turned away.
    void peersMustBeThisUsersHostImage_data()
    {
        QTest::addColumn<bool>("imageVerified");
        QTest::addColumn<bool>("identified");
        QTest::addColumn<bool>("sameUser");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("host of this user") << true << true << true << true;
        QTest::newRow("host image of another user") << true << true << false << false;
        QTest::newRow("peer the system cannot name") << true << false << false << false;
        QTest::newRow("other program of this user") << false << true << true << false;
    }

    void peersMustBeThisUsersHostImage()
    {
        QFETCH(bool, imageVerified);
        QFETCH(bool, identified);
        QFETCH(bool, sameUser);
        QFETCH(bool, accepted);
        test::FakePlatform fake;
        fake.peerImageVerified = imageVerified;
        // A peer that cannot be identified has neither process id nor image path, so those fields
        // stay 0 and empty.
        fake.localPeer =
            platform::LocalPeer{identified, sameUser, identified ? 4242 : 0, identified ? hostPath() : QString()};
        test::MessageRecorder recorder;
        ZoneWindow shown;
        // The window goes at the end of the test while the broker lives until cleanup(), so the
        // broker has to bear losing its zone first.
        startBroker(shown.zone);
        QSignalSpy received(m_broker.get(), &DropBrokerService::pathsReceived);

        HostClient client;
        client.send(pathsLine({item("locked.log")}) + '\n');
        QTest::qWait(kQuiet);
        QCOMPARE(client.connected(), accepted);
        QCOMPARE(received.size(), accepted ? 1 : 0);
        // An accepted host is sent the zone's place once; a rejected one learns nothing, although
        // the zone is visible.
        QCOMPARE(client.lines().size(), accepted ? 1 : 0);
        QCOMPARE(recorder.count(QtWarningMsg, kRejected), accepted ? 0 : 1);
    }

    void geometryIsSentWhenItChanges()
    {
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        ZoneWindow shown;
        startBroker(shown.zone);

        HostClient first;
        QTRY_COMPARE(first.lines(), QList<QByteArray>{shownLine(*shown.zone)});
        // Many ticks pass with the zone in place, and no second line may come of them.
        QTest::qWait(kQuiet);
        QCOMPARE(first.lines().size(), 1);

        // A new host gets the place at once although nothing moved.
        HostClient second;
        QTRY_COMPARE(second.lines(), QList<QByteArray>{shownLine(*shown.zone)});

        shown.zone->move(60, 50);
        QTRY_COMPARE(second.lines().size(), 2);
        QCOMPARE(second.lines().last(), shownLine(*shown.zone));

        // A minimized window has no place to drop on, so the host is told once to hide and then
        // left alone.
        shown.window.showMinimized();
        QTRY_COMPARE(second.lines().size(), 3);
        QCOMPARE(second.lines().last(), kHiddenLine);
        QTest::qWait(kQuiet);
        QCOMPARE(second.lines().size(), 3);
        QCOMPARE(first.lines().size(), 1); // only the current host hears of it
    }

    void cursorNearTheZoneKeepsTheTargetDuringADrag_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<QPoint>("cursorFromZoneCorner"); // zone is 360 x 140
        QTest::addColumn<bool>("overHostWindow");
        QTest::addColumn<bool>("visible");
        QTest::newRow("no drag") << false << QPoint(100, 50) << true << false;
        QTest::newRow("30 px left") << true << QPoint(-30, 50) << true << true;
        QTest::newRow("40 px above") << true << QPoint(100, -40) << true << true;
        QTest::newRow("41 px above") << true << QPoint(100, -41) << true << false;
        // The zone's last column is 359, so the margin of 40 px ends at offset 399. Offset 400 is
        // outside, just as -41 is above the top while -40 still counts.
        QTest::newRow("40 px past the right edge") << true << QPoint(359 + 40, 50) << true << true;
        QTest::newRow("41 px past the right edge") << true << QPoint(359 + 41, 50) << true << false;
        QTest::newRow("not over the host") << true << QPoint(100, 50) << false << false;
    }

    void cursorNearTheZoneKeepsTheTargetDuringADrag()
    {
        QFETCH(bool, dragging);
        QFETCH(QPoint, cursorFromZoneCorner);
        QFETCH(bool, overHostWindow);
        QFETCH(bool, visible);
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        fake.peerPid = 4242;
        // The window is not in front, so nothing but the rule for a running drag can keep the
        // target visible.
        fake.foregroundWindow = false;
        fake.dragInProgress = dragging;
        fake.windowUnderCursorOwned = overHostWindow;
        ZoneWindow shown;
        // Placed before the broker starts, so the first line sent already reflects the cursor.
        QCursor::setPos(shown.zone->mapToGlobal(cursorFromZoneCorner));
        startBroker(shown.zone);

        HostClient client;
        // The first line alone carries the decision, which each row then compares with the shown
        // or the hidden form.
        QTRY_COMPARE(client.lines().size(), 1);
        QCOMPARE(client.lines().first(), visible ? shownLine(*shown.zone) : kHiddenLine);
    }

    void pathsLinesReachThePage_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QList<QStringList>>("emitted");
        const QString file = item("locked.log");
        const QString folder = item("folder");

        QTest::newRow("two lines in one write")
            << QList<QByteArray>{pathsLine({file}) + '\n' + pathsLine({folder, file}) + '\n'}
            << QList<QStringList>{{file}, {folder, file}};
        // The first 20 bytes contain no line feed, so they must be kept until the rest arrives.
        const QByteArray line = pathsLine({file, folder});
        QTest::newRow("line split across writes")
            << QList<QByteArray>{line.left(20), line.mid(20) + '\n'} << QList<QStringList>{{file, folder}};
        // Of six entries one survives. The relative name is dropped although it would resolve to
        // an existing file from the current folder.
        QTest::newRow("empty entries, non-strings, relative and missing paths skipped") << QList<QByteArray>{
            hostLine(QStringLiteral("paths"),
                     {QString(), 7, QJsonValue(), QStringLiteral("locked.log"), item("gone"), file})
            + '\n'} << QList<QStringList>{{file}};
        // A line whose list ends up empty gives no signal at all, not a signal with an empty list.
        QTest::newRow("nothing left to hand on")
            << QList<QByteArray>{pathsLine({}) + '\n' + pathsLine({QString(), QString()}) + '\n'}
            << QList<QStringList>{};
        // The type is matched with its case, and "[1,2]" is valid JSON but no object. A good line
        // after them must still get through.
        QTest::newRow("other types and garbage ignored")
            << QList<QByteArray>{hostLine(QStringLiteral("PATHS"), {file}) + "\nnot json\n[1,2]\n\n"
                                 + pathsLine({folder}) + '\n'}
            << QList<QStringList>{{folder}};
    }

    void pathsLinesReachThePage()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<QStringList>, emitted);
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        startBroker();
        QSignalSpy received(m_broker.get(), &DropBrokerService::pathsReceived);

        HostClient client;
        for (const QByteArray& bytes : writes) {
            // Each write but the last is incomplete, so nothing may have been emitted before the
            // next one goes out.
            QVERIFY(received.isEmpty());
            client.send(bytes);
            // The pause lets the broker read each write by itself, and it gives the row that
            // expects no signal time to produce a wrong one.
            QTest::qWait(50);
        }
        QTRY_COMPARE(received.size(), emitted.size());
        for (int i = 0; i < emitted.size(); ++i)
            QCOMPARE(received.at(i).first().toStringList(), emitted.at(i));
        // Bad content costs a line, not the connection.
        QVERIFY(client.connected());
    }

    void endlessLineAbortsTheConnection_data()
    {
        QTest::addColumn<int>("bytesWithoutLineFeed");
        QTest::addColumn<bool>("kept");
        // The limit is 256 x 1024 = 262,144 bytes without a line feed; reaching it is allowed, one
        // byte more is not.
        QTest::newRow("262,144 bytes") << 262144 << true;
        QTest::newRow("262,145 bytes") << 262145 << false;
    }

    void endlessLineAbortsTheConnection()
    {
        QFETCH(int, bytesWithoutLineFeed);
        QFETCH(bool, kept);
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        startBroker();
        QSignalSpy received(m_broker.get(), &DropBrokerService::pathsReceived);

        // A valid line padded with blanks, so a kept one still counts once it ends.
        QByteArray line = pathsLine({item("locked.log")});
        // Puts the blanks after the opening brace, where JSON allows them. The padding is the
        // target minus the line's own size, so the total is exactly the number in the row.
        line.insert(1, QByteArray(bytesWithoutLineFeed - line.size(), ' '));
        HostClient client;
        client.send(line);
        if (!kept) {
            QTRY_VERIFY(!client.connected());
            return;
        }
        QTest::qWait(kQuiet);
        QVERIFY(client.connected());
        // The line feed completes the padded line, which shows that it was kept whole up to the
        // limit.
        client.send("\n");
        QTRY_COMPARE(received.size(), 1);
    }

    void watchdogRelaunchesOnlyPastTheGap()
    {
        test::FakePlatform fake;
        fake.peerImageVerified = true;
        fake.launchSucceeds = true;
        QFile host(hostPath());
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.close();
        const QString launch = QStringLiteral("launchUnelevated:") + hostPath();
        test::MessageRecorder recorder;
        DropBrokerService& broker = startBroker();
        // A longer gap than usual leaves room for the second request below to fall well inside it.
        broker.setIntervalsForTest(10, 20, 600);

        QElapsedTimer sinceLaunch;
        broker.ensureHostRunning();
        sinceLaunch.start();
        // Comes straight after a launch, so the gap holds it back and the call list keeps one
        // entry.
        broker.ensureHostRunning();
        QCOMPARE(fake.calls(), QStringList{launch});
        QCOMPARE(recorder.count(QtInfoMsg, QStringLiteral("[DropBroker] 已降权启动 drophost: ") + hostPath()), 1);

        // The watchdog's next attempt will fail. The fake still records the call, so both the
        // retry and its failure message can be checked.
        fake.launchSucceeds = false;
        QTRY_COMPARE(fake.calls().size(), 2);
        QVERIFY(sinceLaunch.elapsed() > 600);
        QCOMPARE(recorder.count(QtInfoMsg, QStringLiteral("[DropBroker] drophost 不在线, 重拉")), 1);
        QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("[DropBroker] 降权启动 drophost 失败")), 1);

        // A connected host is never relaunched.
        HostClient client;
        // Longer than the 600 ms gap, so the gap cannot be the reason that no third launch
        // follows; the connection is.
        QTest::qWait(900);
        QVERIFY(client.connected());
        QCOMPARE(fake.calls().size(), 2);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestDropBrokerService)
#include "tst_dropbrokerservice.moc"
