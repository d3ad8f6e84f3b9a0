/*
 * Drives requestConsent, the blocking client side of the consent exchange, against no peer, an
 * endpoint scripted in this process, and a helper process run under different program names. Where
 * a peer is involved, the client runs on a second thread and the test polls its future, which
 * keeps the event loop turning for the endpoint. The peers share the one name from
 * consentServerName(), so a listener left by one test has to be gone before the next. A grant is
 * expected only when a complete line with a boolean true arrives in time from an accepted program.
 */
#include "mcp/ConsentClient.h"
#include "mcp/ConsentProtocol.h"
#include "support/ConsentPeer.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <chrono>
#include <future>

using namespace tamberlode;

namespace {

// The user-facing texts are compared exactly, so a change of wording in the client has to be
// repeated here.
const QString kNotRunning = QStringLiteral("TamberLode 主程序未运行 — 写操作必须经主程序弹窗授权。请先启动 TamberLode "
                                           "桌面程序, 再让 AI 执行此操作。");
const QString kTimedOut = QStringLiteral("用户授权超时 — 已默认拒绝。");

ConsentRequest sampleRequest()
{
    // The detail holds a line break on purpose. It has to be escaped in the request, or the
    // endpoint would cut the line there and the later comparison of the detail would fail.
    return {QStringLiteral("kill_process"), QStringLiteral("结束进程"), QStringLiteral("即将结束 notepad.exe"),
            QStringLiteral("PID 42\n内存 12 MB"), QStringLiteral("它卡住了")};
}

// The client blocks its thread, so it runs beside the test's event loop.
std::future<ConsentReply> askInBackground(const ConsentClientLimits& limits = {})
{
    // The limits are captured by value because the thread outlives this call. Without
    // launch::async the call could be deferred, and polling would then never find it ready.
    return std::async(std::launch::async, [limits] { return requestConsent(sampleRequest(), limits); });
}

bool isReady(const std::future<ConsentReply>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Plays the GUI's end of the socket with a scripted answer: once the request line is in, it
// writes the chunks 50 ms apart and then, when asked to, hangs up.
class ScriptedEndpoint : public QObject {
public:
    QList<QByteArray> chunks;
    bool hangUp = false;
    // Stays empty until a whole request line is in, and so also marks whether the script has been
    // started.
    QByteArray requestLine;

    bool listen()
    {
        // A socket file left by a run that crashed would make listen() fail on Unix.
        QLocalServer::removeServer(consentServerName());
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QLocalSocket::readyRead, this, &ScriptedEndpoint::readRequest);
        });
        connect(&m_timer, &QTimer::timeout, this, &ScriptedEndpoint::writeNextChunk);
        return m_server.listen(consentServerName());
    }

private:
    void readRequest()
    {
        m_buffer += m_socket->readAll();
        // A request may arrive in pieces, so this waits for the newline. Once the line is taken,
        // later data must not restart the timer.
        if (!requestLine.isEmpty() || !m_buffer.contains('\n'))
            return;
        requestLine = m_buffer.left(m_buffer.indexOf('\n'));
        m_timer.start(50);
    }

    void writeNextChunk()
    {
        // One chunk goes out per tick: three chunks leave at about 50, 100 and 150 ms, and the
        // tick at 200 ms finds the list empty and ends the script.
        if (!chunks.isEmpty()) {
            m_socket->write(chunks.takeFirst());
            return;
        }
        // Without hangUp the socket stays open and silent, so a client still waiting has to end on
        // its own limit.
        m_timer.stop();
        if (hangUp)
            m_socket->disconnectFromServer();
    }

    QLocalServer m_server;
    QLocalSocket* m_socket = nullptr;
    QByteArray m_buffer;
    QTimer m_timer;
};

} // namespace

class TestConsentClient : public QObject {
    Q_OBJECT

private:
    test::ConsentPeer m_peer;

private slots:
    // QtTest calls this after every row, failed ones included, so a helper process does not hold
    // the socket name into the next one.
    void cleanup() { m_peer.stop(); }

    void withoutGuiRefusesAtOnce()
    {
        QLocalServer::removeServer(consentServerName());
        QElapsedTimer clock;
        clock.start();
        const ConsentReply reply = requestConsent(sampleRequest());
        QVERIFY(!reply.granted);
        QCOMPARE(reply.message, kNotRunning);
        // Well under a second shows that the refusal comes from the failed connection and not from
        // a read that timed out.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void readsTheReplyLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        QTest::newRow("granted") << QList<QByteArray>{"{\"granted\":true,\"message\":\"\"}"
                                                      "\n"}
                                 << false << true << QString();
        // The first cut falls between key and value text: "gran" and "ted" must be joined before
        // parsing. The newline comes only with the third chunk, and the refusal behind it must not
        // override the grant.
        QTest::newRow("split over packets, rest ignored")
            << QList<QByteArray>{"{\"message\":\"好\", \"gran", "ted\":true}", "\n{\"granted\":false}\n"} << false
            << true << QStringLiteral("好");
        QTest::newRow("refusal with reason") << QList<QByteArray>{"{\"granted\":false,\"message\":\"不行\"}"
                                                                  "\n"}
                                             << true << false << QStringLiteral("不行");
        QTest::newRow("no granted key") << QList<QByteArray>{"{\"message\":\"x\"}"
                                                             "\n"}
                                        << false << false << QStringLiteral("x");
        // Only a JSON boolean grants; the string "true" counts as a refusal.
        QTest::newRow("granted as text") << QList<QByteArray>{"{\"granted\":\"true\"}"
                                                              "\n"}
                                         << false << false << QString();
        QTest::newRow("not an object") << QList<QByteArray>{"[true]\n"} << false << false << QString();
        // The object is complete and says true, but without its newline it is no reply line, so
        // the outcome is the same as for silence.
        QTest::newRow("hang-up before the newline")
            << QList<QByteArray>{"{\"granted\":true}"} << true << false << kTimedOut;
        QTest::newRow("silence") << QList<QByteArray>{} << false << false << kTimedOut;
    }

    void readsTheReplyLine()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, hangUp);
        QFETCH(bool, granted);
        QFETCH(QString, message);
        ScriptedEndpoint endpoint;
        endpoint.chunks = chunks;
        endpoint.hangUp = hangUp;
        QVERIFY(endpoint.listen());
        ConsentClientLimits limits;
        // Ten times the 50 ms between chunks, so split replies get through while the silent row
        // still ends quickly.
        limits.readMs = 500;
        auto reply = askInBackground(limits);
        // Polling runs the event loop that the endpoint needs. Calling get() straight away would
        // block this thread, and the endpoint could never answer.
        QTRY_VERIFY_WITH_TIMEOUT(isReady(reply), 10000);
        const ConsentReply answer = reply.get();
        QCOMPARE(answer.granted, granted);
        QCOMPARE(answer.message, message);

        // The request went out as one compact line with all five keys.
        const QJsonObject sent = consentLineObject(endpoint.requestLine);
        QCOMPARE(sent.size(), 5);
        QCOMPARE(ConsentRequest::fromLine(endpoint.requestLine).detail, sampleRequest().detail);
        QCOMPARE(ConsentRequest::fromLine(endpoint.requestLine).reason, sampleRequest().reason);
        QVERIFY(!endpoint.requestLine.contains('\n'));
    }

    // Every further wait for data is shorter than the gap between bytes, so only the limit on
    // the whole exchange ends it.
    void tricklingPeerCannotHoldTheClient()
    {
        ScriptedEndpoint endpoint;
        // Sixty bytes 50 ms apart last about 3 s and hold no newline. The 1000 ms read limit
        // starts afresh with the data, so the 800 ms overall limit must end the call, before the
        // 2000 ms checked below.
        endpoint.chunks = QList<QByteArray>(60, QByteArrayLiteral("x"));
        QVERIFY(endpoint.listen());
        ConsentClientLimits limits;
        limits.readMs = 1000;
        limits.overallMs = 800;
        QElapsedTimer clock;
        clock.start();
        auto reply = askInBackground(limits);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(reply), 10000);
        QCOMPARE(reply.get().message, kTimedOut);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    void onlyTamberLodeProgramsMayAnswer_data()
    {
        QTest::addColumn<QString>("programName");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("another program") << QStringLiteral("consent_peer_helper") << false;
        // Begins with the GUI's program name, so a mere prefix comparison would wrongly accept it.
        QTest::newRow("look-alike name") << QStringLiteral("tamber-lode-helper") << false;
        QTest::newRow("the GUI program") << QStringLiteral("tamber-lode") << true;
        QTest::newRow("the sidecar") << QStringLiteral("tamberlode-mcp") << true;
    }

    void onlyTamberLodeProgramsMayAnswer()
    {
        QFETCH(QString, programName);
        QFETCH(bool, trusted);
        QVERIFY(m_peer.start(QStringLiteral(CONSENT_PEER_HELPER), programName));
        test::MessageRecorder messages;
        auto reply = askInBackground();
        QTRY_VERIFY_WITH_TIMEOUT(isReady(reply), 10000);
        const ConsentReply answer = reply.get();
        QCOMPARE(answer.granted, trusted);
        QByteArray peerOutput;
        if (trusted) {
            // The helper's output may come in pieces, so each retry appends to what was read
            // before. Further appending cannot undo a matching start, even if the macro evaluates
            // the expression again.
            QTRY_VERIFY((peerOutput += m_peer.output()).startsWith("request:{\"action\":\"kill_process\""));
            return;
        }
        // To the caller a rejected peer looks like a GUI that is not running; the single warning
        // is what tells the two apart.
        QCOMPARE(answer.message, kNotRunning);
        QCOMPARE(messages.count(QtWarningMsg, QStringLiteral("[ConsentClient]")), 1);
        // Gives a stray request time to reach the helper and be printed, since empty output
        // checked at once would prove little.
        QTest::qWait(300);
        QCOMPARE(m_peer.output(), QByteArray()); // not a byte of the request reached it
    }
};

TAMBERLODE_TEST_MAIN(TestConsentClient)
#include "tst_consentclient.moc"
