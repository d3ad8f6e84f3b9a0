/*
 * Tests how VirusScanner and parseDefenderOutput turn the output of Defender's tools into a
 * status, a threat list or a failure message, with fake programs in place of PowerShell and
 * MpCmdRun.exe. A test puts files in the FakeDefender fixture to set what the fakes print and how
 * long they run, then calls runScanner(), which runs process() on this thread and records the
 * signals in a Run. Afterwards it reads the logs left in the fixture to see what was started. The
 * cancellation cases use cancelOnItsThread() instead, since they need a scanner busy on another
 * thread.
 */
#include "core/WorkerThread.h"
#include "scanners/VirusScanner.h"
#include "support/FakeDefender.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

using namespace tamberlode;
using tamberlode::test::FakeDefender;
using tamberlode::test::FakePlatform;
using tamberlode::test::FileTree;

namespace {

// A successful answer with an empty threat list, for tests that need the script to succeed but are
// not about threats.
const QByteArray kStatusOutput =
    R"({"ok":true,"error":"","available":true,"realtime":true,"engine":"1.1.24","sigver":"1.403.7","sigdate":"2024-05-06 07:08","threats":[]})";

// The platform double with Defender present, so the scanner drives the fake programs above.
struct DefenderPlatform : FakePlatform {
    // The flag belongs to the base class, so it is set in the body and not in an initializer list.
    // A test that leaves this double out gets the failures of a system without Defender.
    DefenderPlatform() { defenderSupported = true; }
};

struct Run {
    QList<int> heartbeats;
    // Done, total and text. The text is a file path while scanning; while files are still being
    // counted it is a message and both numbers are 0.
    QList<std::tuple<int, int, QString>> fileProgress;
    // Keeps each ending signal in order, so comparing with a one-element list also rules out a
    // second ending.
    QStringList endings;
    DefenderStatus status;
    QList<VirusThreatItem> threats;
    QString reason;
};

// The kind picks the job: 0 asks for the status, 1 scans the given path, 2 is the quick scan and 3
// the full one. The slots run directly inside process(), so the Run is complete when it returns.
Run runScanner(int kind, const QString& path, const std::function<void(VirusScanner&)>& onSignal = {})
{
    Run run;
    VirusScanner scanner(kind, path);
    QObject::connect(&scanner, &VirusScanner::heartbeat, [&](int seconds) {
        run.heartbeats << seconds;
        if (onSignal)
            onSignal(scanner);
    });
    QObject::connect(&scanner, &VirusScanner::fileProgress, [&](int done, int total, const QString& file) {
        run.fileProgress.append({done, total, file});
        if (onSignal)
            onSignal(scanner);
    });
    QObject::connect(&scanner, &VirusScanner::finished,
                     [&](const DefenderStatus& status, const QList<VirusThreatItem>& threats) {
                         run.endings << QStringLiteral("finished");
                         run.status = status;
                         run.threats = threats;
                     });
    QObject::connect(&scanner, &VirusScanner::failed, [&](const QString& reason) {
        run.endings << QStringLiteral("failed");
        run.reason = reason;
    });
    QObject::connect(&scanner, &VirusScanner::cancelled, [&] { run.endings << QStringLiteral("cancelled"); });
    scanner.process();
    return run;
}

const QStringList kFinished{QStringLiteral("finished")};
const QStringList kCancelled{QStringLiteral("cancelled")};
const QString kNoCommandLineScanner = QStringLiteral("未找到 Windows Defender 命令行工具(MpCmdRun.exe),无法逐文件扫描");

} // namespace

class TestVirusScanner : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each test function and each data row, so every row
    // starts with a new fixture and no logs from the row before.
    void init() { m_defender = std::make_unique<FakeDefender>(); }
    // Before the next test's stand-ins: each puts back the PATH it found.
    void cleanup() { m_defender.reset(); }

    // Each row gives both output streams, the expected return value, the failure text and the
    // number of threats. Successful rows expect an empty reason and failing rows expect no
    // threats.
    void parsesTheScriptOutput_data()
    {
        QTest::addColumn<QByteArray>("standardOutput");
        QTest::addColumn<QByteArray>("standardError");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("threats");
        QTest::newRow("status only") << kStatusOutput << QByteArray() << true << QString() << 0;
        // The second threat has nothing but a name and still counts: missing fields do not drop an
        // entry.
        QTest::newRow("threat array") << QByteArray(
            R"({"ok":true,"available":true,"threats":[{"file":"C:\\a.exe; C:\\b.dll","name":"Trojan:X","severity":"高","action":"已隔离","time":"2024-05-06 07:08:09"},{"name":"ThreatID 7"}]})")
                                      << QByteArray() << true << QString() << 2;
        // A lone threat may come as a bare object instead of an array of one, and must count as 1.
        QTest::newRow("one threat as an object")
            << QByteArray(R"({"ok":true,"available":true,"threats":{"name":"Eicar","severity":"级别3"}})")
            << QByteArray() << true << QString() << 1;
        // A threats value that is neither array nor object means no threats, not a failure. The
        // missing available field does not spoil the result either, since ok is true.
        QTest::newRow("threats of another type")
            << QByteArray(R"({"ok":true,"threats":"none"})") << QByteArray() << true << QString() << 0;
        QTest::newRow("error while available") << QByteArray(R"({"ok":false,"error":"扫描被中止","available":true})")
                                               << QByteArray() << false << QStringLiteral("扫描被中止") << 0;
        // An empty error text would leave the user without a message, so a general one takes its
        // place.
        QTest::newRow("empty error while available")
            << QByteArray(R"({"ok":false,"error":"","available":true})") << QByteArray() << false
            << QStringLiteral("Defender 扫描失败") << 0;
        // With available false the fixed explanation comes first and the script's own error is
        // appended to it.
        QTest::newRow("unavailable") << QByteArray(R"({"ok":false,"error":"0x800106ba","available":false})")
                                     << QByteArray() << false
                                     << QStringLiteral(
                                            "系统 Defender 未激活或不可用(可能已被第三方杀软接管)。0x800106ba")
                                     << 0;
        // A missing ok counts as false, and the explanation stands without anything appended.
        QTest::newRow("unavailable without error")
            << QByteArray(R"({"available":false})") << QByteArray() << false
            << QStringLiteral("系统 Defender 未激活或不可用(可能已被第三方杀软接管)。") << 0;
        // When standard output cannot be parsed, standard error becomes the reason, stripped of
        // its leading spaces and its line ending.
        QTest::newRow("not JSON, with standard error")
            << QByteArray("garbage") << QByteArray("  无法识别 Get-MpComputerStatus\r\n") << false
            << QStringLiteral("Defender 调用失败: 无法识别 Get-MpComputerStatus") << 0;
        // Standard error holding nothing but white space counts as empty, so the general parse
        // message is used.
        QTest::newRow("not JSON, silent")
            << QByteArray() << QByteArray(" \n") << false << QStringLiteral("无法解析 Defender 输出") << 0;
        // This is valid JSON, but the root must be an object, so it is treated like unreadable
        // output.
        QTest::newRow("array, not object")
            << QByteArray("[1]") << QByteArray() << false << QStringLiteral("无法解析 Defender 输出") << 0;
    }

    void parsesTheScriptOutput()
    {
        QFETCH(QByteArray, standardOutput);
        QFETCH(QByteArray, standardError);
        QFETCH(bool, ok);
        QFETCH(QString, reason);
        QFETCH(int, threats);
        DefenderStatus status;
        QList<VirusThreatItem> found;
        QString why;
        // The added white space around each output must make no difference. For the silent row it
        // is all the parser gets.
        QCOMPARE(parseDefenderOutput("\n " + standardOutput + "\r\n", standardError, status, found, why), ok);
        QCOMPARE(why, reason);
        QCOMPARE(found.size(), threats);
    }

    void parsesEveryField()
    {
        DefenderStatus status;
        QList<VirusThreatItem> found;
        QString why;
        // The second threat is an empty object: it stays in the list as an item with blank fields,
        // which the last check of this test relies on.
        QVERIFY(parseDefenderOutput(
            R"({"ok":true,"available":true,"realtime":false,"engine":"e","sigver":"s","sigdate":"2024-01-02 03:04","threats":[{"file":"C:\\x; C:\\y","name":"Virus:Z","severity":"严重","action":"状态7","time":"2024-01-02 03:04:05"},{}]})",
            {}, status, found, why));
        QVERIFY(status.available);
        QVERIFY(!status.realtime);
        QCOMPARE(status.engine, QStringLiteral("e"));
        QCOMPARE(status.sigver, QStringLiteral("s"));
        QCOMPARE(status.sigdate, QStringLiteral("2024-01-02 03:04"));
        QCOMPARE(found[0].file, QStringLiteral("C:\\x; C:\\y"));
        QCOMPARE(found[0].name, QStringLiteral("Virus:Z"));
        QCOMPARE(found[0].severity, QStringLiteral("严重"));
        QCOMPARE(found[0].action, QStringLiteral("状态7"));
        QCOMPARE(found[0].time, QStringLiteral("2024-01-02 03:04:05"));
        QVERIFY(found[1].file.isEmpty() && found[1].name.isEmpty() && found[1].time.isEmpty());
    }

    void failsAtOnceWithoutDefender_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString noPowerShell = QStringLiteral("无法启动 PowerShell(系统缺少 PowerShell?)");
        QTest::newRow("status") << 0 << QString() << noPowerShell;
        QTest::newRow("quick") << 2 << QString() << noPowerShell;
        QTest::newRow("full") << 3 << QString() << noPowerShell;
        // A custom scan looks for the command-line scanner first, so without Defender it fails
        // with that message and not the PowerShell one.
        QTest::newRow("custom") << 1 << QStringLiteral("/tmp") << kNoCommandLineScanner;
        // The path is trimmed before the test for emptiness, and that test comes before the search
        // for the scanner, or the reason would be the one of the row above.
        QTest::newRow("custom, empty path") << 1 << QStringLiteral("  ") << QStringLiteral("扫描路径为空");
    }

    void failsAtOnceWithoutDefender()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // The Linux answer holds even with a program called powershell on the path.
        installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        // No DefenderPlatform is created in this test, so the installed program must be ignored.
        const Run run = runScanner(kind, path);
        QCOMPARE(run.endings, QStringList{QStringLiteral("failed")});
        QCOMPARE(run.reason, reason);
        // The fakes log each start, so missing log files prove that neither program was run.
        QVERIFY(!QFile::exists(fixture().path(QStringLiteral("runs"))));
        QVERIFY(!QFile::exists(fixture().path(QStringLiteral("mpcmdrun"))));
    }

    void statusProbeRunsTheScript_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        // A kind outside the known ones falls back to the status probe and expects the same
        // results as 0.
        QTest::newRow("unknown kind") << 42;
    }

    void statusProbeRunsTheScript()
    {
        QFETCH(int, kind);
        // Nothing refers to this object again; it has to stay alive for the whole run, since the
        // scanner is not handed a platform.
        DefenderPlatform platform;
        fixture().file(QStringLiteral("stdout"), kStatusOutput);
        const Run run = runScanner(kind, QString());
        QCOMPARE(run.endings, kFinished);
        // Unlike the quick scan, a status probe sends no heartbeat, not even the one for second 0.
        QVERIFY(run.heartbeats.isEmpty());
        QVERIFY(run.threats.isEmpty());
        QVERIFY(run.status.available && run.status.realtime);
        QCOMPARE(run.status.sigdate, QStringLiteral("2024-05-06 07:08"));
        // A log line is the mode, a bar and an argument that is empty here. A custom scan's
        // collecting run puts a time after the bar.
        QCOMPARE(fixtureLines(QStringLiteral("runs")), QStringList{QStringLiteral("status|")});

        const QStringList arguments = fixtureLines(QStringLiteral("args"));
        QCOMPARE(arguments.mid(0, 5),
                 (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                              QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                              QStringLiteral("-EncodedCommand")}));
        // Five fixed arguments and the script. Checking the size first keeps the access to
        // arguments[5] within bounds.
        QCOMPARE(arguments.size(), 6);
        // PowerShell takes -EncodedCommand as Base64 over UTF-16LE text, so decoding goes through
        // bytes first and then pairs them up.
        const QByteArray utf16 = QByteArray::fromBase64(arguments[5].toLatin1());
        // An odd number of bytes would mean half a code unit, and the division by 2 below would
        // hide it.
        QCOMPARE(utf16.size() % 2, 0);
        const QString script =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
        QVERIFY(script.contains(QStringLiteral("Get-MpComputerStatus")));
        // A Chinese literal shows that text outside ASCII survives the encoding.
        QVERIFY(script.contains(QStringLiteral("'已隔离'")));
        QVERIFY(script.contains(QStringLiteral("ConvertTo-Json -Compress -Depth 5")));
    }

    void scriptFailureIsReported()
    {
        DefenderPlatform platform;
        // No stdout file is set up, so there is no JSON to parse and the error stream becomes the
        // reason, without its line break.
        fixture().file(QStringLiteral("stderr"), "Get-MpComputerStatus : 拒绝访问\n");
        const Run run = runScanner(0, QString());
        QCOMPARE(run.endings, QStringList{QStringLiteral("failed")});
        QCOMPARE(run.reason, QStringLiteral("Defender 调用失败: Get-MpComputerStatus : 拒绝访问"));
    }

    void quickScanBeatsEverySecond()
    {
        DefenderPlatform platform;
        fixture().file(QStringLiteral("stdout"), kStatusOutput);
        fixture().file(QStringLiteral("sleep-quick"), "2.5");
        const Run run = runScanner(2, QString());
        QCOMPARE(run.endings, kFinished);
        // 2.5 seconds give beats at 0, 1 and 2. Comparing just the first three leaves room for
        // another beat on a slow machine.
        QCOMPARE(run.heartbeats.mid(0, 3), (QList<int>{0, 1, 2}));
        QCOMPARE(fixtureLines(QStringLiteral("runs")), QStringList{QStringLiteral("quick|")});
    }

    void cancellingAFullScanKillsPowerShell()
    {
        DefenderPlatform platform;
        fixture().file(QStringLiteral("stdout"), kStatusOutput);
        // Far longer than the scan should last once cancelled, so the process has to be killed and
        // not waited for.
        fixture().file(QStringLiteral("sleep-full"), "30");
        QStringList endings;
        cancelOnItsThread(new VirusScanner(3, QString()), QStringLiteral("pid"), endings);
        QCOMPARE(endings, kCancelled);
        QVERIFY(!m_defender->running(QStringLiteral("pid")));
    }

    void customScanGoesFileByFileThenCollects()
    {
        DefenderPlatform platform;
        installCommandLineScanner(
            QStringLiteral("ProgramData/Microsoft/Windows Defender/Platform/4.10.1/MpCmdRun.exe"));
        installCommandLineScanner(
            QStringLiteral("ProgramData/Microsoft/Windows Defender/Platform/4.18.2/X86/MpCmdRun.exe"));
        // A decoy: with platform folders present this copy must not be picked, which the
        // mpcmdrun-which log checks.
        installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        fixture().file(
            QStringLiteral("stdout"),
            R"({"ok":true,"available":true,"threats":{"file":"x","name":"ThreatID 9","severity":"","action":"已检测","time":""}})");
        FileTree target;
        target.file(QStringLiteral("a.exe"), "a");
        // Files in hidden folders must be scanned too; leaving this one out would make the total
        // 2.
        target.file(QStringLiteral(".hidden/b.dll"), "b");
        target.file(QStringLiteral("c/d.txt"), "d");

        // The spaces around the path must be trimmed, or the folder would not be found.
        const Run run = runScanner(1, QStringLiteral("  ") + target.root() + QStringLiteral(" "));
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.threats.size(), 1);
        QCOMPARE(run.threats[0].name, QStringLiteral("ThreatID 9"));
        QCOMPARE(run.fileProgress.size(), 3);
        // The walk order is not fixed, so the names are taken from the progress reports and the
        // scanner's calls are compared with them one by one.
        QStringList scanned;
        for (int i = 0; i < 3; ++i) {
            const auto& [done, total, file] = run.fileProgress[i];
            QCOMPARE(done, i + 1);
            QCOMPARE(total, 3);
            scanned << file;
        }
        // The newest platform folder wins; each file is scanned by its own run.
        QCOMPARE(fixtureLines(QStringLiteral("mpcmdrun-which")), QStringList(3, QStringLiteral("4.18.2/X86")));
        QStringList calls = fixtureLines(QStringLiteral("mpcmdrun"));
        QCOMPARE(calls.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(calls[i], QStringLiteral("-Scan -ScanType 3 -File ") + scanned[i]);
        // However many files were scanned, PowerShell runs once, to collect the threats.
        const QStringList runs = fixtureLines(QStringLiteral("runs"));
        QCOMPARE(runs.size(), 1);
        // The argument is a time to the second without a zone, as in
        // custom-collect|2024-05-06T07:08:09. It changes with each run, so its form is checked and
        // not its value.
        QVERIFY2(QRegularExpression(QStringLiteral("^custom-collect\\|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                     .match(runs[0])
                     .hasMatch(),
                 qPrintable(runs[0]));
    }

    void customScanOfOneFileOrAnEmptyFolder_data()
    {
        QTest::addColumn<bool>("singleFile");
        QTest::newRow("single file") << true;
        QTest::newRow("empty folder") << false;
    }

    void customScanOfOneFileOrAnEmptyFolder()
    {
        QFETCH(bool, singleFile);
        DefenderPlatform platform;
        installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        fixture().file(QStringLiteral("stdout"), kStatusOutput);
        FileTree target;
        const QString path = singleFile ? target.file(QStringLiteral("one.bin"), "1") : target.root();
        const Run run = runScanner(1, path);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.fileProgress.size(), singleFile ? 1 : 0);
        // A single file is its own list of one, so the report is 1 of 1 with the path as given.
        if (singleFile)
            QCOMPARE(run.fileProgress[0], std::make_tuple(1, 1, path));
        QCOMPARE(fixtureLines(QStringLiteral("mpcmdrun")).size(), singleFile ? 1 : 0);
        // Even with nothing to scan the collecting run takes place, since the status comes from
        // it.
        QCOMPARE(fixtureLines(QStringLiteral("runs")).size(), 1);
    }

    void customScanCountsWhileCollecting()
    {
        DefenderPlatform platform;
        installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        fixture().file(QStringLiteral("stdout"), kStatusOutput);
        FileTree target;
        // One file more than 500, so the report at 500 found files is sent and it is clear that
        // the count itself does not end there.
        for (int i = 0; i < 501; ++i)
            target.file(QStringLiteral("d%1/f%2").arg(i % 9).arg(i), "x");
        const Run run = runScanner(1, target.root());
        QCOMPARE(run.endings, kFinished);
        // One report from the counting and one for each scanned file, 502 in all.
        QCOMPARE(run.fileProgress.size(), 1 + 501);
        QCOMPARE(run.fileProgress[0], std::make_tuple(0, 0, QStringLiteral("正在统计文件… 已发现 500 个")));
        QCOMPARE(std::get<0>(run.fileProgress.last()), 501);
    }

    void cancellingACustomScanKillsTheScanner()
    {
        DefenderPlatform platform;
        installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        fixture().file(QStringLiteral("sleep-mpcmdrun"), "30");
        FileTree target;
        // Two files, so that a scanner going on after the cancel would leave a second line in the
        // log.
        target.file(QStringLiteral("a"), "a");
        target.file(QStringLiteral("b"), "b");
        QStringList endings;
        cancelOnItsThread(new VirusScanner(1, target.root()), QStringLiteral("mpcmdrun-pid"), endings);
        QCOMPARE(endings, kCancelled);
        QVERIFY(!m_defender->running(QStringLiteral("mpcmdrun-pid")));
        QCOMPARE(fixtureLines(QStringLiteral("mpcmdrun")).size(), 1);
        // A cancelled scan must also skip the collecting run, so PowerShell was never started.
        QVERIFY(!QFile::exists(fixture().path(QStringLiteral("runs"))));
    }

    void customScanWithoutTheCommandLineScanner()
    {
        DefenderPlatform platform;
        // A version folder without the program in it: the search ends there with nothing found.
        fixture().dir(QStringLiteral("ProgramData/Microsoft/Windows Defender/Platform/4.18.2"));
        installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        // The platform folder exists, so Program Files is not consulted.
        const Run run = runScanner(1, fixture().root());
        QCOMPARE(run.endings, QStringList{QStringLiteral("failed")});
        QCOMPARE(run.reason, kNoCommandLineScanner);
    }

private:
    // Runs the scanner on its own thread, cancels it from this one (as the panel does) once
    // the child process has written `pidFile`, and collects the ending signals.
    void cancelOnItsThread(VirusScanner* scanner, const QString& pidFile, QStringList& endings)
    {
        // With this as context object the slots run on the test's thread, while the waits below
        // process its events.
        connect(scanner, &VirusScanner::finished, this, [&] { endings << QStringLiteral("finished"); });
        connect(scanner, &VirusScanner::failed, this, [&] { endings << QStringLiteral("failed"); });
        connect(scanner, &VirusScanner::cancelled, this, [&] { endings << QStringLiteral("cancelled"); });
        QPointer<VirusScanner> alive(scanner);
        startWorkerThread(scanner, &VirusScanner::finished, &VirusScanner::failed, &VirusScanner::cancelled);
        // The result is kept and checked at the very end. Failing here would return while the
        // scanner still runs and the caller's endings list goes out of scope.
        const bool childStarted = QTest::qWaitFor([&] { return QFile::exists(fixture().path(pidFile)); }, 10000);
        // A direct call from another thread, not a queued one: the scanner's thread is busy in
        // process() and would not get to a queued event.
        scanner->cancel();
        // Wait whatever happened: the worker writes into `endings` until it is gone.
        QVERIFY(QTest::qWaitFor([&] { return alive.isNull(); }, 30000));
        // Delivers ending signals that may still be queued for this thread after the scanner is
        // gone.
        QCoreApplication::processEvents();
        QVERIFY(childStarted);
    }

    const FileTree& fixture() const { return m_defender->fixture(); }
    void installCommandLineScanner(const QString& relative) const { m_defender->installCommandLineScanner(relative); }
    QStringList fixtureLines(const QString& name) const { return m_defender->lines(name); }

    // cleanup() empties this before init() fills it again. Assigning over a live object would
    // build the new fake first and destroy the old one after, and the old PATH would then replace
    // the new one.
    std::unique_ptr<FakeDefender> m_defender;
};

// The class carries Q_OBJECT in a source file, so its moc output has to be included here, after
// the definition.
TAMBERLODE_TEST_MAIN(TestVirusScanner)
#include "tst_virusscanner.moc"
