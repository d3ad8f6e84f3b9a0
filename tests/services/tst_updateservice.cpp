/*
 * Drives the update service against a loopback HTTP server, from reading the manifest through the
 * download to starting the installer. Tests follow its phases: Idle, Checking, Available,
 * Downloading, Ready and Installing, with failed downloads falling back to Available and failed
 * checks to Idle. The helpers reachAvailable() and download() bring a service to the point a test
 * starts from. State outside the object, namely the time of the last check in QSettings and the
 * temporary folder, is reset before each test. Signature answers come from FakePlatform, and
 * installers are handed to a recorder instead of being run.
 */
#include "guiservices/UpdateService.h"
#include "support/FakePlatform.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <limits>

using namespace tamberlode;
using Server = test::LoopbackHttpServer;
using Phase = UpdateService::Phase;

namespace {

const QByteArray kManifestPath = "/tamberlode/update.json";
// Holds the time of the last check in milliseconds since the epoch; the throttle tests read and
// write it directly.
const QString kLastCheckKey = QStringLiteral("update/lastCheckAt");
// A marker for the data table, not an age: the test that meets it leaves the setting unwritten.
constexpr qint64 kNeverChecked = std::numeric_limits<qint64>::min();

// Both values go in with one arg() call, so a "%3" or "%2" inside the version is left alone. They
// are not escaped for JSON, so quotes and backslashes must not be passed.
QByteArray manifest(const QString& version, const QString& downloadUrl)
{
    return QStringLiteral(R"({"version":"%1","notes":"修复若干问题","download_url":"%2","pub_date":"2025-03-01"})")
        .arg(version, downloadUrl)
        .toUtf8();
}

// 307200 bytes in a pattern that repeats after 256: byte 1 is 7, byte 37 is 259 and wraps to 3.
// Unlike a block of zeros, it shows pieces that are missing or out of place when the saved file is
// compared.
QByteArray installerBytes()
{
    QByteArray bytes(300 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    return bytes;
}

// Every (phase, pct) the service announced, in order.
QList<std::pair<int, int>> phases(const QSignalSpy& spy)
{
    QList<std::pair<int, int>> out;
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).value<Phase>(), args.at(1).toInt()});
    return out;
}

// Gives -1 while nothing has been announced, so a waiting loop can call it on an empty spy.
int lastPhase(const QSignalSpy& spy)
{
    return spy.isEmpty() ? -1 : int(spy.last().at(0).value<Phase>());
}

} // namespace

// Stands in for the desktop's handler of local files and notes what it was asked to open.
class FileUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given as a string, so it has to remain a slot called
    // open that takes a URL.
    void open(const QUrl& url) { opened << url; }
};

class TestUpdateService : public QObject {
    Q_OBJECT

    QString m_tempDir;

    // A service over `server` that has found the update `version` and holds its download URL.
    void reachAvailable(UpdateService& service, Server& server, const QString& version, const QString& url)
    {
        server.setJson(kManifestPath, manifest(version, url));
        service.setServerForTesting(server.url());
        // The spy sees just what comes after it, so it has to exist before the check starts.
        QSignalSpy available(&service, &UpdateService::updateAvailable);
        service.checkNow();
        // On a timeout this leaves the helper and not the calling test, which then carries on with
        // a service that isn't Available.
        QVERIFY(available.wait());
    }

    // Waits for either end of a download, Ready on success and Available on failure, and leaves it
    // to the caller to check which one came. The spy is new, so the Available from the check
    // before isn't mistaken for a failure.
    void download(UpdateService& service)
    {
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        service.downloadUpdate();
        QTRY_VERIFY(lastPhase(phase) == UpdateService::Ready || lastPhase(phase) == UpdateService::Available);
    }

private slots:
    void initTestCase()
    {
        // Downloads go to the system's temporary folder, which Qt takes from TMPDIR on Unix.
        // Redirecting it keeps the installers inside the sandbox; the comparison stops the run's
        // setup if Qt doesn't follow.
        m_tempDir = test::TestSandbox::current()->root() + QStringLiteral("/tmp");
        QDir().mkpath(m_tempDir);
        qputenv("TMPDIR", QFile::encodeName(m_tempDir));
        QCOMPARE(QDir::tempPath(), m_tempDir);
    }

    void init()
    {
        // Without this, a check made in one test would throttle the automatic check in the next.
        QSettings().remove(kLastCheckKey);
        QDir(m_tempDir).removeRecursively();
        QDir().mkpath(m_tempDir);
    }

    // The result is 1 when the remote version is newer, -1 when it is older and 0 when they are
    // equal or one of them holds no three-part version. Since just 1 means an update, unreadable
    // text never offers one.
    void versionsCompareByTheirNumbers_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("cmp");
        QTest::newRow("prefix and suffix ignored") << "v1.2.3-beta"
                                                   << "1.2.3" << 0;
        // As text "0.10.0" would sort before "0.9.9"; as numbers the middle part decides, 10
        // against 9.
        QTest::newRow("numbers not text") << "0.10.0"
                                          << "0.9.9" << 1;
        QTest::newRow("older") << "0.2.9"
                               << "0.3.0" << -1;
        QTest::newRow("patch decides") << "0.3.1"
                                       << "0.3.0" << 1;
        QTest::newRow("surrounding blanks") << "  2.0.0 \n"
                                            << "0.3.0" << 1;
        // "1.0" has no third number and therefore doesn't match at all. The result is 0, although
        // its first number is larger than the local one.
        QTest::newRow("two parts never newer") << "1.0"
                                               << "0.3.0" << 0;
        QTest::newRow("empty") << ""
                               << "0.3.0" << 0;
        QTest::newRow("local invalid") << "9.9.9"
                                       << "dev" << 0;
        // 99999999999 doesn't fit into 32 bits and is read as 0, so 0.0.0 is compared with 0.3.0
        // and counts as older.
        QTest::newRow("overlong number counts as 0") << "99999999999.0.0"
                                                     << "0.3.0" << -1;
        // The lone 7 is passed over because no second and third number follow it; 1.4.0 is the
        // first full match, and the path behind it is ignored.
        QTest::newRow("first match counts") << "build 7 of 1.4.0/../../x"
                                            << "0.3.0" << 1;
    }

    void versionsCompareByTheirNumbers()
    {
        QFETCH(QString, remote);
        QFETCH(QString, local);
        QFETCH(int, cmp);
        QCOMPARE(UpdateService::compareVersions(remote, local), cmp);
    }

    // Follows one update from start to finish and compares signals, getters, log lines, the saved
    // file and the requests the server saw.
    void walksFromCheckToReadyWithProgress()
    {
        test::MessageRecorder log;
        Server server;
        const QByteArray installer = installerBytes();
        server.setBody("/setup.exe", installer);
        UpdateService service;
        QCOMPARE(service.phase(), UpdateService::Idle);
        QCOMPARE(service.progressPercent(), -1);
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        // What the service answers when asked is what it announced last.
        QList<std::pair<int, int>> asked;
        // Asks the getters from inside the signal. Phase and percentage must be stored before the
        // signal goes out, or a page that refreshes itself on it would show the step before.
        connect(&service, &UpdateService::phaseChanged, this, [&] {
            asked.append({service.phase(), service.progressPercent()});
        });
        QSignalSpy available(&service, &UpdateService::updateAvailable);
        const QString url = server.url("/setup.exe").toString();
        reachAvailable(service, server, "v9.1.2-beta", url);

        QCOMPARE(available.count(), 1);
        // The signal hands on the manifest's texts as sent, prefix and suffix of the version
        // included; the numbers matter for the comparison and the file name alone.
        QCOMPARE(available.first(), (QList<QVariant>{"v9.1.2-beta", "修复若干问题", url, "2025-03-01"}));
        QCOMPARE(service.latestVersion(), QStringLiteral("v9.1.2-beta"));
        QCOMPARE(service.notes(), QStringLiteral("修复若干问题"));
        QVERIFY(QSettings().value(kLastCheckKey).toLongLong() > 0);

        download(service);
        const auto seen = phases(phase);
        QCOMPARE(seen.first(), std::make_pair(int(UpdateService::Checking), -1));
        QCOMPARE(seen.at(1), std::make_pair(int(UpdateService::Available), -1));
        // The download is announced at 0 percent before data arrives. Outside Downloading the
        // percentage is -1, meaning that there is none.
        QCOMPARE(seen.at(2), std::make_pair(int(UpdateService::Downloading), 0));
        QCOMPARE(seen.last(), std::make_pair(int(UpdateService::Ready), -1));
        // Cuts off the first three steps and the final Ready. With 10 steps, mid(3, 6) leaves
        // those at index 3 to 8.
        const auto progress = seen.mid(3, seen.size() - 4);
        QVERIFY(!progress.isEmpty());
        int previous = 0;
        for (const auto& [p, pct] : progress) {
            QCOMPARE(p, int(UpdateService::Downloading));
            // Equal values in a row are allowed, a step backwards is not.
            QVERIFY(pct >= previous && pct <= 100);
            previous = pct;
        }
        // The last progress step has to reach 100 before Ready is announced.
        QCOMPARE(previous, 100);
        QCOMPARE(asked, seen);

        // The name is built from the three numbers, so the "-beta" of the version doesn't appear
        // in it.
        const QString target = m_tempDir + "/TamberLode-Setup-v9.1.2.exe";
        const QString manifestUrl = server.url(kManifestPath).toString();
        QCOMPARE(log.count(QtInfoMsg, "[Update] GET " + manifestUrl + " · manual=true"), 1);
        QCOMPARE(log.count(QtInfoMsg, "[Update] local=0.3.0 remote=v9.1.2-beta cmp=1"), 1);
        QCOMPARE(log.count(QtInfoMsg, "[Update] download GET " + url + " → " + target), 1);
        QCOMPARE(log.count(QtInfoMsg,
                           QStringLiteral("[Update] downloaded · %1 (%2 bytes)").arg(target).arg(installer.size())),
                 1);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), installer);

        const QList<Server::Request> requests = server.requests();
        // One request for the manifest and one for the installer. Their user agents differ, so the
        // server can tell a check from a download.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).headers.value("user-agent"), QByteArray("TamberLode/0.3.0 (UpdateChecker)"));
        QCOMPARE(requests.at(1).headers.value("user-agent"), QByteArray("TamberLode/0.3.0 (Updater)"));
    }

    void manifestProblemsAreReportedOnManualChecks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reasonStart");
        QTest::addColumn<QString>("logLine");
        // An empty log line in a row means that no log entry is checked for it; a missing version
        // is tested by the message to the user alone.
        QTest::newRow("server error") << 500 << QByteArray("{}") << "网络异常, 无法连接更新服务器: "
                                      << "[Update] check failed:";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "更新清单格式错误: "
                                  << "[Update] manifest parse failed:";
        QTest::newRow("not an object") << 200 << QByteArray("[\"1.0.0\"]") << "更新清单格式错误: "
                                       << "[Update] manifest parse failed:";
        QTest::newRow("no version") << 200 << QByteArray(R"({"notes":"x"})") << "更新清单缺少 version 字段"
                                    << "";
        QTest::newRow("version not a string") << 200 << QByteArray(R"({"version":100})") << "更新清单缺少 version 字段"
                                              << "";
    }

    void manifestProblemsAreReportedOnManualChecks()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reasonStart);
        QFETCH(QString, logLine);
        Server server;
        server.setJson(kManifestPath, body, status);
        // The same fault is tried as a manual and as an automatic check. Both return to Idle and
        // both log it, but checkFailed is emitted for the manual one alone, as nobody asked for
        // the other.
        for (const bool manual : {true, false}) {
            test::MessageRecorder log;
            UpdateService service;
            service.setServerForTesting(server.url());
            QSignalSpy failed(&service, &UpdateService::checkFailed);
            QSignalSpy phase(&service, &UpdateService::phaseChanged);
            service.check(manual);
            QTRY_COMPARE(lastPhase(phase), int(UpdateService::Idle));
            QCOMPARE(failed.count(), manual ? 1 : 0);
            if (manual)
                QVERIFY2(failed.first().at(0).toString().startsWith(reasonStart),
                         qPrintable(failed.first().at(0).toString()));
            if (!logLine.isEmpty())
                QCOMPARE(log.count(QtWarningMsg, logLine), 1);
            QVERIFY(QSettings().value(kLastCheckKey).toLongLong() > 0); // a failure still counts as a check
            // Cleared so that the second pass has to write the time itself and can't pass on the
            // value of the first.
            QSettings().remove(kLastCheckKey);
        }
    }

    void sameVersionIsNoUpdate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << "0.3.0";
        // The manifest's text is logged as sent, a placeholder in it included.
        QTest::newRow("placeholder in the text") << "0.3.0 (%3)";
    }

    // Both rows compare as 0, since the text behind the three numbers is ignored. As with
    // failures, noUpdate is emitted for a manual check alone; it carries the local version, so the
    // "(%3)" of the second row doesn't show up in it.
    void sameVersionIsNoUpdate()
    {
        QFETCH(QString, version);
        Server server;
        server.setJson(kManifestPath, manifest(version, "https://example.invalid/x.exe"));
        for (const bool manual : {true, false}) {
            test::MessageRecorder log;
            UpdateService service;
            service.setServerForTesting(server.url());
            QSignalSpy none(&service, &UpdateService::noUpdate);
            QSignalSpy phase(&service, &UpdateService::phaseChanged);
            service.check(manual);
            QTRY_COMPARE(lastPhase(phase), int(UpdateService::Idle));
            QCOMPARE(none.count(), manual ? 1 : 0);
            if (manual)
                QCOMPARE(none.first().at(0).toString(), QStringLiteral("0.3.0"));
            // The expected line is joined with plus signs, because arg() would treat a "%3" in the
            // version as a place to fill.
            QCOMPARE(log.count(QtInfoMsg,
                               QStringLiteral("[Update] local=0.3.0 remote=") + version + QStringLiteral(" cmp=0")),
                     1);
        }
    }

    void downloadOnlyOverHttps_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http") << "http://downloads.example.invalid/setup.exe";
        QTest::newRow("ftp") << "ftp://downloads.example.invalid/setup.exe";
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("no scheme") << "setup.exe";
    }

    void downloadOnlyOverHttps()
    {
        QFETCH(QString, url);
        Server server;
        UpdateService service;
        // The check itself accepts the address and announces the update; the refusal comes when
        // the download is asked for.
        reachAvailable(service, server, "1.0.0", url);
        QSignalSpy failed(&service, &UpdateService::downloadFailed);
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        service.downloadUpdate();
        // Counted without waiting: the address is refused inside downloadUpdate(), before any
        // request is made.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("更新下载地址不是 HTTPS, 已拒绝下载"));
        QCOMPARE(phase.count(), 0); // still Available: the user may check again later
        // The single request is the one for the manifest.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(QDir(m_tempDir).isEmpty());
    }

    // The version comes from the server and ends up in a file name. With "1.0.0/../../evil" the
    // three numbers alone are used, so the file stays in the temporary folder.
    void pathLikeVersionNamesTheFileByItsNumbers()
    {
        Server server;
        server.setBody("/setup.exe", "MZ");
        UpdateService service;
        reachAvailable(service, server, "1.0.0/../../evil", server.url("/setup.exe").toString());
        download(service);
        QCOMPARE(QDir(m_tempDir).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{"TamberLode-Setup-v1.0.0.exe"});
        QVERIFY(!QFile::exists(m_tempDir + "/../evil"));
        QVERIFY(!QFile::exists(m_tempDir + "/../../evil"));
    }

    void downloadWithoutSizeStaysAtZero()
    {
        Server server;
        Server::Response unsized;
        unsized.body = installerBytes();
        // Without a length the total is unknown and no percentage can be worked out, so the
        // service stays at 0 and doesn't guess.
        unsized.sendContentLength = false;
        server.setResponse("/setup.exe", unsized);
        UpdateService service;
        reachAvailable(service, server, "1.0.0", server.url("/setup.exe").toString());
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        download(service);
        auto seen = phases(phase);
        // Ready is taken off first, so that the optional step to 100 becomes the last entry and
        // can be removed in turn.
        QCOMPARE(seen.takeLast(), std::make_pair(int(UpdateService::Ready), -1));
        // The network layer reports the size it finally knows once the body is complete.
        if (seen.last() == std::make_pair(int(UpdateService::Downloading), 100))
            seen.removeLast();
        // At least the opening step at 0 has to be left, otherwise the loop below would check
        // nothing.
        QVERIFY(!seen.isEmpty());
        for (const auto& step : std::as_const(seen))
            QCOMPARE(step, std::make_pair(int(UpdateService::Downloading), 0));
    }

    void failedDownloadReturnsToAvailable_data()
    {
        QTest::addColumn<bool>("blockTarget");
        QTest::newRow("not found") << false;
        QTest::newRow("target not writable") << true;
    }

    void failedDownloadReturnsToAvailable()
    {
        QFETCH(bool, blockTarget);
        Server server;
        server.setBody("/setup.exe", "MZ");
        const QString target = m_tempDir + "/TamberLode-Setup-v1.0.0.exe";
        // A folder under the target's name makes opening the file fail even for root.
        if (blockTarget)
            QVERIFY(QDir().mkpath(target)); // a folder where the file should go
        UpdateService service;
        // One row asks for a path that the server doesn't have, the other for a real file that
        // can't be saved. That covers a failure in the network and one on the disk.
        reachAvailable(service, server, "1.0.0", server.url(blockTarget ? "/setup.exe" : "/missing.exe").toString());
        QSignalSpy failed(&service, &UpdateService::downloadFailed);
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        download(service);
        // The service falls back to Available and not to Idle, so the download can be tried again
        // without another check.
        QCOMPARE(lastPhase(phase), int(UpdateService::Available));
        QCOMPARE(failed.count(), 1);
        if (blockTarget)
            QCOMPARE(failed.first().at(0).toString(), QStringLiteral("无法写入临时文件: %1").arg(target));
        else
            QVERIFY(failed.first().at(0).toString().contains("Not Found"));
    }

    void installStartsOnlyASignedInstaller()
    {
        test::FakePlatform fake;
        Server server;
        server.setBody("/setup.exe", "MZ");
        UpdateService service;
        QStringList opened;
        // Takes the place of the step that would start the installer and reports success; the list
        // shows whether and with which path it was called.
        service.setInstallerOpener([&opened](const QString& path) {
            opened << path;
            return true;
        });
        reachAvailable(service, server, "1.0.0", server.url("/setup.exe").toString());
        download(service);
        const QString path = m_tempDir + "/TamberLode-Setup-v1.0.0.exe";

        // No verdict (what this platform answers): not started, the download is offered again.
        QSignalSpy failed(&service, &UpdateService::downloadFailed);
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        service.installAndRestart();
        // Available comes without Installing before it: the signature is checked first, and a file
        // without a good verdict doesn't get as far as being started.
        QCOMPARE(phases(phase), (QList<std::pair<int, int>>{{UpdateService::Available, -1}}));
        QCOMPARE(failed.count(), 1);
        QVERIFY(opened.isEmpty());
        service.installAndRestart(); // the path is gone: nothing to start
        QCOMPARE(failed.count(), 1);

        // A fresh download is needed because the refused one was given up. No new check is needed,
        // since the service still holds the address.
        download(service);
        fake.signatureStatuses.insert(path, SignatureStatus::Signed);
        // Drops the phases of the download just made, so that the comparison below sees the
        // install attempt alone.
        phase.clear();
        service.installAndRestart();
        QCOMPARE(opened, QStringList{path});
        // After the opener reports success the service goes back to Ready, so it isn't stuck in
        // Installing while it still runs.
        QCOMPARE(phases(phase),
                 (QList<std::pair<int, int>>{{UpdateService::Installing, -1}, {UpdateService::Ready, -1}}));
        // Each attempt asked the platform about the file itself.
        QCOMPARE(fake.calls().count("verifySignature:" + path), 2);
    }

    // No opener is set here, so the default one is tested. It passes a local file URL to
    // QDesktopServices, where the catcher takes it before the desktop could start anything.
    void signedInstallerGoesToTheDesktopFileHandler()
    {
        test::FakePlatform fake;
        FileUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        Server server;
        server.setBody("/setup.exe", "MZ");
        UpdateService service;
        reachAvailable(service, server, "1.0.0", server.url("/setup.exe").toString());
        download(service);
        const QString path = m_tempDir + "/TamberLode-Setup-v1.0.0.exe";
        fake.signatureStatuses.insert(path, SignatureStatus::Signed);
        service.installAndRestart();
        // Done before the comparison, because a failing QCOMPARE leaves the function and the
        // handler would then point to a catcher that no longer exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    // Calls both steps on a service that is still Idle. Each logs its own warning and returns,
    // with no phase change and no question to the platform.
    void installOutsideReadyOnlyWarns()
    {
        test::FakePlatform fake;
        test::MessageRecorder log;
        UpdateService service;
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        service.installAndRestart();
        service.downloadUpdate();
        QCOMPARE(phase.count(), 0);
        QCOMPARE(log.count(QtWarningMsg, "[Update] installAndRestart called but not Ready"), 1);
        QCOMPARE(log.count(QtWarningMsg, "[Update] downloadUpdate called with no pending url"), 1);
        QVERIFY(fake.calls().isEmpty());
    }

    void busyPhasesRefuseChecks()
    {
        Server server;
        server.setBody("/setup.exe", "MZ");
        UpdateService service;
        reachAvailable(service, server, "1.0.0", server.url("/setup.exe").toString());
        download(service);
        test::MessageRecorder log;
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        // Ready counts as busy too: a new check at this point could replace the update whose
        // installer has already been downloaded.
        service.checkNow();
        service.downloadUpdate();
        QCOMPARE(phase.count(), 0);
        QCOMPARE(log.count(QtInfoMsg, "[Update] check skipped · phase busy"), 1);
        // The one request is from reachAvailable(), so the refused check didn't reach the server.
        QCOMPARE(server.requestCount(kManifestPath), 1);
    }

    void automaticCheckAtMostOnceADay_data()
    {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<bool>("checks");
        // The age is subtracted from the current time. 23 hours are 82800000 ms and still
        // throttled; 24 hours are 86400000 ms and already enough, so the limit itself counts as
        // passed. A negative age puts the stored time into the future, and that must not block
        // checks until the clock catches up.
        QTest::newRow("never checked") << kNeverChecked << true;
        QTest::newRow("23 hours ago") << qint64(23) * 3600000 << false;
        QTest::newRow("24 hours ago") << qint64(24) * 3600000 << true;
        // Written while the clock ran ahead: no check ever happened in the last 24 hours.
        QTest::newRow("a year ahead") << qint64(-365) * 24 * 3600000 << true;
    }

    void automaticCheckAtMostOnceADay()
    {
        QFETCH(qint64, agoMs);
        QFETCH(bool, checks);
        if (agoMs != kNeverChecked)
            QSettings().setValue(kLastCheckKey, QDateTime::currentMSecsSinceEpoch() - agoMs);
        Server server;
        // The version equals the local one, so the check ends in Idle without an update and the
        // empty address isn't used.
        server.setJson(kManifestPath, manifest("0.3.0", ""));
        test::MessageRecorder log;
        UpdateService service;
        service.setServerForTesting(server.url());
        QSignalSpy phase(&service, &UpdateService::phaseChanged);
        service.autoCheck();
        if (checks) {
            QTRY_COMPARE(lastPhase(phase), int(UpdateService::Idle));
            QCOMPARE(server.requestCount(kManifestPath), 1);
        } else {
            // Counted at once, as a throttled check returns before it announces a phase. The log
            // gives the age in hours with one decimal.
            QCOMPARE(phase.count(), 0);
            QCOMPARE(log.count(QtInfoMsg, "[Update] check throttled · last 23.0h ago"), 1);
        }
    }

    void throttleHoldsAcrossARestart()
    {
        Server server;
        server.setJson(kManifestPath, "{}", 500); // even a failed check counts
        {
            // The first service is gone before the second one starts, so the time of the check can
            // reach it through the settings alone.
            UpdateService first;
            first.setServerForTesting(server.url());
            QSignalSpy failed(&first, &UpdateService::checkFailed);
            first.checkNow();
            QVERIFY(failed.wait());
        }
        test::MessageRecorder log;
        UpdateService second;
        second.setServerForTesting(server.url());
        second.autoCheck();
        // Leaves time for a request that was sent by mistake to reach the server before the count
        // is taken.
        QTest::qWait(50);
        QCOMPARE(server.requestCount(kManifestPath), 1);
        QCOMPARE(log.count(QtInfoMsg, "[Update] check throttled · last 0.0h ago"), 1);
    }

    void unreachableServerFailsTheCheck()
    {
        // The port belonged to a server that has just been closed, so very likely nobody listens
        // there and the connection is refused quickly, with no need for an outside address.
        quint16 closedPort;
        {
            Server gone;
            closedPort = gone.port();
        }
        UpdateService service;
        service.setServerForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
        QSignalSpy failed(&service, &UpdateService::checkFailed);
        service.checkNow();
        QVERIFY(failed.wait());
        // The reason starts with the same words as for a server error, so the user sees one kind
        // of message for both; the detail follows after it.
        QVERIFY(failed.first().at(0).toString().startsWith("网络异常, 无法连接更新服务器: "));
    }
};

TAMBERLODE_TEST_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
