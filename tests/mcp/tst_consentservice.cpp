/*
 * Tests the consent service end to end over its local socket: a request line goes in, a modal
 * dialog opens, and one reply line comes back. Service, dialog and raw test connections share the
 * test's thread and need its event loop, so the checks poll instead of blocking; the real client
 * does block and runs on a thread of its own. Handlers queued on the dialog driver act for the
 * user from inside the dialog's loop and must be queued before the request is sent. What they
 * observe is copied into locals and checked once the dialog is gone.
 */
#include "gui/ConsentDialog.h"
#include "guiservices/ConsentService.h"
#include "mcp/ConsentClient.h"
#include "mcp/ConsentProtocol.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"
#include "support/ModalDialogDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <chrono>
#include <future>
#include <memory>

using namespace tamberlode;

namespace {

// The same text stands for a refusal by button or by Enter and for a dialog nobody answers in
// time.
const QString kRefused = QStringLiteral("用户拒绝了此操作");
const QByteArray kInvalidReply = QByteArrayLiteral("{\"granted\":false,\"message\":\"授权请求格式无效\"}\n");

ConsentRequest requestFor(const QString& summary)
{
    return {QStringLiteral("kill_process"), QStringLiteral("结束进程"), summary, QStringLiteral("PID 42"), {}};
}

// The client blocks its thread, so it runs beside the GUI's event loop.
std::future<ConsentReply> askInBackground(const ConsentRequest& request)
{
    // The request is captured by value because the caller's temporary may be gone before the
    // thread needs it. The async policy is needed too: a deferred call would start only at get(),
    // and isReady() would stay false.
    return std::async(std::launch::async, [request] { return requestConsent(request); });
}

bool isReady(const std::future<ConsentReply>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A bare connection to the service, for what the real client never sends.
class RawClient {
public:
    RawClient()
    {
        m_socket.connectToServer(consentServerName());
        m_socket.waitForConnected(3000);
    }
    QLocalSocket& socket() { return m_socket; }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        // flush() sends what the socket takes now without blocking; a large rest stays in the
        // client's buffer and needs the event loop.
        m_socket.flush();
    }
    QByteArray received()
    {
        // readAll() empties the socket, so the bytes are added to what came before; a reply
        // arriving in pieces is still seen whole by a polling check.
        m_received += m_socket.readAll();
        return m_received;
    }
    bool connected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

private:
    QLocalSocket m_socket;
    QByteArray m_received;
};

} // namespace

class TestConsentService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ConsentService> m_service;

    // Counts at any depth below the service, so it works as long as each accepted socket stays a
    // descendant of it.
    int openConnections() const { return int(m_service->findChildren<QLocalSocket*>().size()); }

private slots:
    void init()
    {
        m_service = std::make_unique<ConsentService>();
        // The first time limits the wait for a request line, the second the wait for the user,
        // both in milliseconds.
        m_service->setTimeoutsForTest(5000, 5000);
        QVERIFY(m_service->start());
    }

    void cleanup() { m_service.reset(); }

    void answers_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        QTest::newRow("allowed") << "allow" << true << QString();
        QTest::newRow("Enter refuses") << "enter" << false << kRefused;
        // No branch of the handler matches "wait", so the dialog stays untouched until its 400 ms
        // are over.
        QTest::newRow("nobody answers") << "wait" << false << kRefused;
    }

    void answers()
    {
        QFETCH(QString, ending);
        QFETCH(bool, granted);
        QFETCH(QString, message);
        // With the dialog open for 400 ms, the unanswered row also shows that the 300 ms line
        // limit stops counting once the line is in.
        m_service->setTimeoutsForTest(300, 400); // the request line arrives at once; the dialog waits longer
        test::ModalDialogDriver driver;
        QStringList shownTexts;
        driver.then([ending, &shownTexts](QDialog* dialog) {
            const auto labels = dialog->findChildren<QLabel*>();
            for (const QLabel* label : labels)
                shownTexts.append(label->text());
            if (ending == QLatin1String("allow"))
                test::ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
            else if (ending == QLatin1String("enter"))
                test::ModalDialogDriver::pressKey(dialog, Qt::Key_Return);
        });
        auto reply = askInBackground(requestFor(QStringLiteral("即将结束 notepad.exe")));
        QTRY_VERIFY_WITH_TIMEOUT(isReady(reply), 10000);
        const ConsentReply answer = reply.get();
        QCOMPARE(answer.granted, granted);
        QCOMPARE(answer.message, message);
        QCOMPARE(driver.dialogsSeen(), 1);
        QVERIFY(shownTexts.contains(QStringLiteral("即将结束 notepad.exe")));
        QTRY_COMPARE(openConnections(), 0); // released after the reply
    }

    void invalidRequestsAreAnsweredWithoutDialog_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("not JSON") << QByteArray("kill everything");
        QTest::newRow("not an object") << QByteArray("[\"kill_process\"]");
        QTest::newRow("no action") << QByteArray("{\"title\":\"t\",\"summary\":\"s\",\"detail\":\"\",\"reason\":\"\"}");
        // toLine() ends with a newline, cut off here because the test adds its own.
        QTest::newRow("empty action")
            << ConsentRequest{{}, QStringLiteral("t"), QStringLiteral("s"), {}, {}}.toLine().chopped(1);
        QTest::newRow("action not a text") << QByteArray("{\"action\":7,\"title\":\"t\"}");
    }

    void invalidRequestsAreAnsweredWithoutDialog()
    {
        QFETCH(QByteArray, line);
        test::ModalDialogDriver driver;
        // Only a way out: a dialog opened by mistake is closed rather than left to block, and the
        // count below reports it.
        driver.then([](QDialog* dialog) { dialog->reject(); });
        RawClient client;
        client.send(line + '\n');
        QTRY_COMPARE(client.received(), kInvalidReply);
        QTRY_VERIFY(!client.connected());
        QCOMPARE(driver.dialogsSeen(), 0);
    }

    void bytesAfterTheFirstLineAreIgnored()
    {
        test::ModalDialogDriver driver;
        driver.then([](QDialog* dialog) { test::ModalDialogDriver::pressKey(dialog, Qt::Key_Return); });
        RawClient client;
        client.send(requestFor(QStringLiteral("第一行")).toLine() + requestFor(QStringLiteral("第二行")).toLine());
        QTRY_VERIFY(client.received().endsWith('\n'));
        QCOMPARE(ConsentReply::fromLine(client.received().chopped(1)).message, kRefused);
        QTest::qWait(200);
        QCOMPARE(driver.dialogsSeen(), 1);
    }

    // A client that keeps sending while the user decides must not fill the GUI's memory.
    void bytesSentWhileTheDialogIsOpenAreNotKept()
    {
        test::ModalDialogDriver driver;
        RawClient client;
        // Stays -1 if the measurement is never reached, which the last check tells apart from zero
        // bytes kept.
        qint64 keptBytes = -1;
        driver.then([this, &client, &keptBytes](QDialog* dialog) {
            client.send(QByteArray(4 << 20, 'z'));
            // An empty client buffer shows that the 4 MiB were taken off the connection; if the
            // service stopped reading instead, the buffer would stay filled and this would time
            // out.
            QTRY_COMPARE_WITH_TIMEOUT(client.socket().bytesToWrite(), qint64(0), 10000);
            QTest::qWait(200);
            keptBytes = 0;
            for (const QLocalSocket* socket : m_service->findChildren<QLocalSocket*>())
                keptBytes += socket->bytesAvailable();
            test::ModalDialogDriver::pressKey(dialog, Qt::Key_Return);
        });
        client.send(requestFor(QStringLiteral("不停发送")).toLine());
        QTRY_VERIFY_WITH_TIMEOUT(client.received().endsWith('\n'), 15000);
        QCOMPARE(ConsentReply::fromLine(client.received().chopped(1)).message, kRefused);
        // 65536 is one sixty-fourth of the 4194304 bytes sent, so buffering the flood would show
        // clearly.
        QVERIFY2(keptBytes >= 0 && keptBytes < 65536, qPrintable(QString::number(keptBytes)));
    }

    void silentConnectionIsCutOff()
    {
        m_service->setTimeoutsForTest(300, 5000);
        RawClient client;
        // Without this check a connection that never came up would pass for one that was cut off.
        QVERIFY(client.connected());
        QTRY_VERIFY_WITH_TIMEOUT(!client.connected(), 3000);
        QCOMPARE(client.received(), QByteArray());
    }

    void requestLineLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("waitsForMore");
        QTest::newRow("exactly 64 KiB") << 65536 << true;
        QTest::newRow("one byte more") << 65537 << false;
    }

    void requestLineLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, waitsForMore);
        m_service->setTimeoutsForTest(10000, 5000); // the deadline must not be what cuts it off
        RawClient client;
        client.send(QByteArray(size, 'x'));
        if (!waitsForMore) {
            QTRY_VERIFY_WITH_TIMEOUT(!client.connected(), 3000);
            QCOMPARE(client.received(), QByteArray());
            return;
        }
        QTest::qWait(500);
        QVERIFY(client.connected());
        // The newline does not count towards the limit: the full 65536 bytes are taken as a line
        // and refused as invalid.
        client.send("\n");
        QTRY_COMPARE(client.received(), kInvalidReply);
    }

    void clientHangsUpWhileTheDialogIsOpen()
    {
        test::MessageRecorder messages;
        test::ModalDialogDriver driver;
        auto client = std::make_unique<RawClient>();
        bool goneDuringDialog = false;
        driver.then([this, &client, &goneDuringDialog](QDialog* dialog) {
            client.reset();
            // The service's end of the connection goes away inside the dialog's loop.
            QTRY_COMPARE(openConnections(), 0);
            // Read before the click: it shows that the hang-up alone leaves the dialog open.
            goneDuringDialog = dialog->isVisible();
            test::ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
        });
        client->send(requestFor(QStringLiteral("挂断")).toLine());
        QTRY_COMPARE(driver.dialogsSeen(), 1);
        QTRY_VERIFY(!driver.dialog(0)); // the dialog closed and was destroyed
        QVERIFY(goneDuringDialog);
        // Answering a dialog whose connection is gone must not touch the dead socket, which Qt
        // would report as a warning.
        QCOMPARE(messages.count(QtWarningMsg, QStringLiteral("QIODevice")), 0);
        QCOMPARE(messages.count(QtWarningMsg, QStringLiteral("QLocalSocket")), 0);

        // The service still answers the next request.
        driver.then([](QDialog* dialog) { test::ModalDialogDriver::clickButton(dialog, QStringLiteral("允许")); });
        auto reply = askInBackground(requestFor(QStringLiteral("之后")));
        QTRY_VERIFY_WITH_TIMEOUT(isReady(reply), 10000);
        QVERIFY(reply.get().granted);
    }

    // Nothing is queued: the later request opens its own dialog on top and is answered first.
    void secondRequestOpensItsOwnDialogOnTop()
    {
        test::ModalDialogDriver driver;
        std::future<ConsentReply> second;
        bool firstOpenBelowSecond = false;
        bool secondAnsweredFirst = false;
        // Returns without answering, so the first dialog is still open when the second request
        // arrives.
        driver.then([&second](QDialog*) { second = askInBackground(requestFor(QStringLiteral("第二个"))); });
        driver.then([&](QDialog* dialog) {
            QDialog* first = driver.dialog(0);
            firstOpenBelowSecond = first && first->isVisible() && first != dialog
                && QApplication::activeModalWidget() == dialog
                && dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            test::ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
            // Once this handler returns the second dialog can finish, and 300 ms give its reply
            // time to arrive while the first is still open. With the first dialog as context, the
            // timer is dropped if that dialog is destroyed early.
            QTimer::singleShot(300, first, [&second, &secondAnsweredFirst, first] {
                secondAnsweredFirst = isReady(second);
                test::ModalDialogDriver::clickButton(first, QStringLiteral("拒绝"));
            });
        });
        auto first = askInBackground(requestFor(QStringLiteral("第一个")));
        QTRY_VERIFY_WITH_TIMEOUT(isReady(first), 10000);
        QCOMPARE(driver.dialogsSeen(), 2);
        QVERIFY(firstOpenBelowSecond);
        QVERIFY(secondAnsweredFirst);
        QVERIFY(second.get().granted);
        QCOMPARE(first.get().message, kRefused);
    }

    void startKeepsALiveEndpointAndReplacesADeadOne()
    {
        const QString endpoint = consentServerName();
        // Only this user may connect.
        QCOMPARE(QFileInfo(endpoint).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        // A second GUI must not take the name from the one that answers on it.
        test::MessageRecorder messages;
        ConsentService second;
        QVERIFY(!second.start());
        QCOMPARE(messages.count(QtWarningMsg, QStringLiteral("[ConsentService] 监听失败:")), 1);
        QVERIFY(m_service->start()); // already listening

        // A leftover of a process that died without closing is removed.
        m_service.reset();
        // The test's own service had to go first, or it would hold the name. The helper is killed,
        // so it cannot remove its socket file; its first output is the sign to go on.
        QProcess crashed;
        crashed.start(QStringLiteral(CONSENT_PEER_HELPER), {});
        QVERIFY(crashed.waitForReadyRead(5000));
        crashed.kill();
        QVERIFY(crashed.waitForFinished());
        // Confirms there is a leftover at all; without it the start below would prove nothing.
        QVERIFY(QFile::exists(endpoint));
        ConsentService restarted;
        QVERIFY(restarted.start());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestConsentService)
#include "tst_consentservice.moc"
