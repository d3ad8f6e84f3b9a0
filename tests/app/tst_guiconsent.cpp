// The consent road across processes: a running GUI (offscreen) holds an MCP write request in
// its consent dialog, and a GUI that goes away meanwhile leaves the request refused, not hung.

#include "mcp/ConsentClient.h"
#include "mcp/ConsentProtocol.h"
#include "platform/LocalEndpoint.h"
#include "support/ChildProcess.h"
#include "support/GuiConsentProbe.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestMain.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <future>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tamberlode;

namespace {

const QString kConnectionLost = QStringLiteral("用户授权超时 — 已默认拒绝。");
const QString kGuiNotRunning = QStringLiteral(
    "TamberLode 主程序未运行 — 写操作必须经主程序弹窗授权。请先启动 TamberLode 桌面程序, 再让 AI 执行此操作。");
// How the server words a refusal that ends clean_junk.
const QString kCleanFailed = QStringLiteral("Tool 'clean_junk' failed: ");
constexpr int kStillWaitingMs = 1500;
constexpr int kPromptMs = 5000;
// A GUI that lost an endpoint listens on it again within this time.
constexpr int kRelistenMs = 5000;

QString dropServerName()
{
    return platform::localServerName(QStringLiteral("tamberlode-drop-v1"));
}

bool dropEndpointListens()
{
    return platform::localEndpointAnswers(dropServerName());
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestGuiConsent : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ChildProcess> m_gui;
    QString m_junkFile;

    void startGui()
    {
        m_gui = std::make_unique<test::ChildProcess>();
        QVERIFY2(m_gui->start(QStringLiteral("tamber-lode"), {"--minimized"}), qPrintable(m_gui->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::listens(), 20000);
    }

    // The MCP sidecar driven over its stdin/stdout as an AI client would.
    struct Sidecar {
        test::ChildProcess process;
        bool start()
        {
            if (!process.start(QStringLiteral("tamberlode-mcp")))
                return false;
            process.writeLine(compact({{"jsonrpc", "2.0"},
                                       {"id", 1},
                                       {"method", "initialize"},
                                       {"params", QJsonObject{{"protocolVersion", "2024-11-05"}}}}));
            return process.readLine().has_value();
        }
        bool offers(const QString& tool)
        {
            process.writeLine(compact({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}}));
            const auto line = process.readLine();
            const QJsonArray tools =
                QJsonDocument::fromJson(line.value_or(QByteArray())).object()["result"].toObject()["tools"].toArray();
            for (const QJsonValue& entry : tools) {
                if (entry.toObject()["name"].toString() == tool)
                    return true;
            }
            return false;
        }
        void askToCleanCrashDumps()
        {
            process.writeLine(compact({{"jsonrpc", "2.0"},
                                       {"id", 3},
                                       {"method", "tools/call"},
                                       {"params",
                                        QJsonObject{{"name", "clean_junk"},
                                                    {"arguments",
                                                     QJsonObject{{"category_ids", QJsonArray{"crash_dumps"}},
                                                                 {"reason", "cross-process consent test"}}}}}}));
        }
        // The tool's text and whether it is an error, once the answer is in.
        std::optional<std::pair<QString, bool>> answer(int timeoutMs)
        {
            const auto line = process.readLine(timeoutMs);
            if (!line)
                return std::nullopt;
            const QJsonObject result = QJsonDocument::fromJson(*line).object()["result"].toObject();
            return std::pair{result["content"].toArray().at(0).toObject()["text"].toString(),
                             result["isError"].toBool()};
        }
    };

private slots:
    void initTestCase()
    {
        test::TestSandbox::markUpdateCheckedNow();
        // One crash dump for clean_junk to find, in a Windows-style local folder of the sandbox.
        const QString localAppData = test::TestSandbox::current()->root() + QStringLiteral("/LocalAppData");
        QDir().mkpath(localAppData + QStringLiteral("/CrashDumps"));
        qputenv("LOCALAPPDATA", QFile::encodeName(localAppData));
        m_junkFile = localAppData + QStringLiteral("/CrashDumps/app.dmp");
        QFile dump(m_junkFile);
        QVERIFY(dump.open(QIODevice::WriteOnly));
        dump.write(QByteArray(4096, 'x'));
    }

    void cleanup() { m_gui.reset(); }

    void consentWaitsForTheDialogAndEndsWithTheGui()
    {
        startGui();
        auto asked = std::async(std::launch::async, [] {
            return requestConsent({QStringLiteral("kill_process"), QStringLiteral("结束进程"),
                                   QStringLiteral("AI 请求结束一个进程"), QString(), QStringLiteral("test")});
        });
        QCOMPARE(asked.wait_for(std::chrono::milliseconds(kStillWaitingMs)), std::future_status::timeout);

        QElapsedTimer clock;
        clock.start();
        m_gui->terminate();
        QCOMPARE(asked.wait_for(std::chrono::milliseconds(kPromptMs)), std::future_status::ready);
        const ConsentReply reply = asked.get();
        QVERIFY(!reply.granted);
        QCOMPARE(reply.message, kConnectionLost);
    }

    void cleanJunkWaitsOnTheGuiAndChangesNothing()
    {
        Sidecar sidecar;
        QVERIFY(sidecar.start());
        QVERIFY2(sidecar.offers(QStringLiteral("clean_junk")), "the sidecar does not offer clean_junk");

        startGui();
        sidecar.askToCleanCrashDumps();
        QVERIFY2(!sidecar.answer(kStillWaitingMs), "the tool must wait for the user's answer");

        m_gui->terminate();
        const auto answer = sidecar.answer(kPromptMs);
        QVERIFY(answer);
        QVERIFY(answer->second);
        QCOMPARE(answer->first, kCleanFailed + kConnectionLost);
        QVERIFY(QFile::exists(m_junkFile));
    }

    // Idle connections beyond what the GUI may have open must not cost it its endpoint: once
    // the burst is over, a request is answered again.
    void burstOfIdleConnectionsLeavesTheEndpointAnswering()
    {
        m_gui = std::make_unique<test::ChildProcess>();
        m_gui->limitResource(RLIMIT_NOFILE, 256);
        QVERIFY2(m_gui->start(QStringLiteral("tamber-lode"), {"--minimized"}), qPrintable(m_gui->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::listens(), 20000);
        {
            std::vector<std::unique_ptr<QLocalSocket>> burst;
            for (int i = 0; i < 400; ++i) {
                burst.push_back(std::make_unique<QLocalSocket>());
                burst.back()->connectToServer(consentServerName());
            }
            QTest::qWait(2000); // the GUI takes in what it can
        }
        QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::eventLoopAnswers(), 10000);
    }

    // A temp cleaner or another program removes the socket files: within a few seconds the
    // GUI listens on both endpoints again.
    void removedEndpointsAreListenedOnAgain()
    {
        m_gui = std::make_unique<test::ChildProcess>();
        QVERIFY2(m_gui->start(QStringLiteral("tamber-lode")), qPrintable(m_gui->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::listens() && dropEndpointListens(), 20000);
        QVERIFY(QFile::remove(consentServerName()));
        QVERIFY(QFile::remove(dropServerName()));
        QVERIFY(!test::GuiConsentProbe::listens());
        QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::eventLoopAnswers() && dropEndpointListens(), kRelistenMs);
    }

    // Two GUIs started at the same moment: exactly one takes each name, and the one that
    // stays serves both once the other has ended cleanly (its end removes nothing of ours).
    void twoGuisStartedTogetherKeepOneOwnerEach()
    {
        for (int round = 0; round < 2; ++round) {
            test::ChildProcess staying;
            test::ChildProcess leaving;
            const QString picture = test::TestSandbox::current()->root() + QStringLiteral("/leaving.png");
            QVERIFY(staying.start(QStringLiteral("tamber-lode")));
            QVERIFY(leaving.start(QStringLiteral("tamber-lode"), {QStringLiteral("--shot"), picture}));
            QVERIFY(leaving.waitForExit(60000));
            QCOMPARE(leaving.exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::eventLoopAnswers() && dropEndpointListens(), 20000);
            const QString left = QString::fromUtf8(leaving.standardError());
            QString stays;
            const auto staysSaid = [&](const QString& text) {
                stays += QString::fromUtf8(staying.standardError());
                return stays.contains(text);
            };
            for (const QString& tag : {QStringLiteral("[ConsentService] "), QStringLiteral("[DropBroker] ")}) {
                const QString listened = tag + QStringLiteral("已监听 ");
                const QString listenedAgain = tag + QStringLiteral("已重新监听 ");
                // The one that stays either listened from the start or took over at the other's end.
                QTRY_VERIFY2(staysSaid(left.contains(listened) ? listenedAgain : listened), qPrintable(stays));
                QCOMPARE(left.count(listened) + stays.count(listened), 1);
            }
            staying.terminate();
        }
    }

    // An MCP client that starts the sidecar with a bare environment (no XDG_RUNTIME_DIR) still
    // reaches the GUI: the write tool waits for the user instead of calling the GUI absent.
    void sidecarWithABareEnvironmentFindsTheGui()
    {
        if (!platform::localEndpointFolder({}, QStringLiteral("/run/user/%1").arg(::geteuid()))
                 .startsWith(QDir::tempPath()))
            QSKIP("this machine's runtime folder would hold the real desktop program's endpoints");
        const test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
        startGui();
        const QProcessEnvironment full = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment bare;
        // What the usual stdio client passes on, and what the test run itself needs (the
        // sandbox's temporary and junk folders, the sanitizers' options).
        for (const char* name : {"HOME", "LOGNAME", "PATH", "SHELL", "TERM", "USER", "TMPDIR", "LOCALAPPDATA",
                                 "TAMBERLODE_DEV", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (full.contains(QString::fromLatin1(name)))
                bare.insert(QString::fromLatin1(name), full.value(QString::fromLatin1(name)));
        }
        Sidecar sidecar;
        sidecar.process.setEnvironment(bare);
        QVERIFY(sidecar.start());
        sidecar.askToCleanCrashDumps();
        QVERIFY2(!sidecar.answer(kStillWaitingMs), "the tool must wait for the user's answer");
        m_gui->terminate();
        const auto answer = sidecar.answer(kPromptMs);
        QVERIFY(answer);
        QCOMPARE(answer->first, kCleanFailed + kConnectionLost);
        QVERIFY(QFile::exists(m_junkFile));
    }

    void cleanJunkWithoutGuiSaysItIsNotRunning()
    {
        Sidecar sidecar;
        QVERIFY(sidecar.start());
        QVERIFY2(sidecar.offers(QStringLiteral("clean_junk")), "the sidecar does not offer clean_junk");
        QVERIFY(!test::GuiConsentProbe::listens());
        sidecar.askToCleanCrashDumps();
        const auto answer = sidecar.answer(kPromptMs);
        QVERIFY(answer);
        QCOMPARE(*answer, std::pair(kCleanFailed + kGuiNotRunning, true));
        QVERIFY(QFile::exists(m_junkFile));
    }
};

TAMBERLODE_TEST_MAIN(TestGuiConsent)
#include "tst_guiconsent.moc"
