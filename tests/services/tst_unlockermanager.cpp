/*
 * Tests two layers on a platform that cannot unlock files: the service that does the work and the
 * manager that relays its results to a page and to a log file. Requests go down from manager to
 * service; lines and results come back as signals, which the spies compare in order. The manager
 * listens to the shared service instance once initialize() has run. Successes are reached by
 * overriding the kill step or by emitting the service's signals directly. The log file is shared
 * by the tests, so init() removes it before each one.
 */
#include "services/FileUnlockService.h"
#include "services/UnlockerManager.h"
#include "support/FifoWatchdog.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tamberlode;

namespace {

using Level = FileUnlockService::OpLevel;
using Line = QPair<QString, int>;

// Works for both operationLog and logEmitted, since both carry the text first and the level
// second. The level becomes an int so that it can be compared as part of a pair.
QList<Line> linesOf(const QSignalSpy& spy)
{
    QList<Line> lines;
    for (const QList<QVariant>& args : spy)
        lines.append({args.at(0).toString(), int(args.at(1).value<Level>())});
    return lines;
}

// A missing log file reads as an empty string; the test that needs to know whether the file was
// created asks for its existence instead.
QString logFileText()
{
    QFile file(UnlockerManager::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Stands in for a system where only the listed processes can be killed.
class KillingService : public FileUnlockService {
public:
    QList<quint32> killable;
    // The batch function goes through this virtual call for each PID, so counting and log levels
    // can be tested without ending a real process.
    ToolResult killProcess(quint32 pid) override
    {
        if (killable.contains(pid))
            return ToolResult::success(QStringLiteral("已结束 PID %1").arg(pid));
        return ToolResult::failure(QStringLiteral("无法结束 PID %1").arg(pid));
    }
};

} // namespace

class TestUnlockerManager : public QObject {
    Q_OBJECT

private slots:
    // Line counts below start from an absent file. This call cannot remove a folder, which is why
    // the test that puts one there tidies up itself.
    void init() { QFile::remove(UnlockerManager::logFilePath()); }

    void linuxServiceFailsEveryOperation()
    {
        FileUnlockService service;
        QSignalSpy logSpy(&service, &FileUnlockService::operationLog);
        QSignalSpy failedSpy(&service, &FileUnlockService::queryFailed);
        QSignalSpy finishedSpy(&service, &FileUnlockService::queryFinished);

        // The synchronous calls hand their failure back in the result and log nothing; the full
        // list of log lines further down holds none from them.
        const ToolResult kill = service.killProcess(1234);
        QVERIFY(!kill.ok);
        QCOMPARE(kill.message, QStringLiteral("killProcess 仅支持 Windows"));
        const UnlockQueryResult query = service.querySync({"/tmp/a.txt"});
        QVERIFY(!query.ok);
        QCOMPARE(query.error, QStringLiteral("FileUnlockService 仅支持 Windows 10+"));
        QVERIFY(query.processes.isEmpty());
        QCOMPARE(service.closeHandlesSync().message, QStringLiteral("closeHandlesSync 仅支持 Windows"));

        service.query({"/tmp/a.txt"});
        // Failure is reported by queryFailed alone, and it has arrived by the time query()
        // returns, since the test doesn't wait.
        QCOMPARE(finishedSpy.size(), 0);
        QCOMPARE(failedSpy.size(), 1);
        QCOMPARE(failedSpy[0][0].toString(), QStringLiteral("FileUnlockService 仅支持 Windows 10+"));

        service.closeHandles();
        service.scheduleDeleteOnReboot({"/tmp/a.txt"});
        QCOMPARE(linesOf(logSpy),
                 (QList<Line>{{"closeHandlesSync 仅支持 Windows", Level::Error},
                              {"scheduleDeleteOnReboot 仅支持 Windows", Level::Error}}));
    }

    void batchKillCountsSuccessesAndFailures_data()
    {
        QTest::addColumn<QList<quint32>>("killable");
        QTest::addColumn<QList<Line>>("lines");
        // With 10 killable and 20 not, the batch logs one Info line, one Warning line and a total
        // of 1 to 1. A single failure is enough to raise the total to Warning; with both killable
        // it stays Info.
        QTest::newRow("one each") << QList<quint32>{10}
                                  << QList<Line>{{"已结束 PID 10", Level::Info},
                                                 {"无法结束 PID 20", Level::Warning},
                                                 {"批量杀进程完成:成功 1 / 失败 1", Level::Warning}};
        QTest::newRow("all succeed") << QList<quint32>{10, 20}
                                     << QList<Line>{{"已结束 PID 10", Level::Info},
                                                    {"已结束 PID 20", Level::Info},
                                                    {"批量杀进程完成:成功 2 / 失败 0", Level::Info}};
    }

    void batchKillCountsSuccessesAndFailures()
    {
        QFETCH(QList<quint32>, killable);
        QFETCH(QList<Line>, lines);
        KillingService service;
        service.killable = killable;
        QSignalSpy logSpy(&service, &FileUnlockService::operationLog);
        service.killProcesses({10, 20});
        QCOMPARE(linesOf(logSpy), lines);
        // An empty batch adds nothing, not even a total of 0 and 0.
        service.killProcesses({});
        QCOMPARE(logSpy.size(), lines.size());
    }

    void linuxQueryIsLoggedAndFails()
    {
        UnlockerManager manager(nullptr);
        manager.initialize();
        QSignalSpy logSpy(&manager, &UnlockerManager::logEmitted);
        QSignalSpy failedSpy(&manager, &UnlockerManager::queryFailed);
        manager.query({"/tmp/locked.docx"});
        QCOMPARE(linesOf(logSpy),
                 (QList<Line>{{"查询 1 个路径的占用进程...", Level::Info},
                              {"查询失败: FileUnlockService 仅支持 Windows 10+", Level::Error}}));
        QCOMPARE(failedSpy.size(), 1); // before query returned
        QCOMPARE(failedSpy[0][0].toString(), QStringLiteral("FileUnlockService 仅支持 Windows 10+"));

        // Two lines that each end in a newline split into three parts, the last one empty. That
        // proves both the final newline and that no further line was written.
        const QStringList fileLines = logFileText().split('\n');
        QCOMPARE(fileLines.size(), 3);
        QCOMPARE(fileLines[2], QString());
        // A line in the file starts with local-style date and time to the second, followed by a
        // space and the level name; the signal carries the text without either.
        const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d ");
        QVERIFY(stamp.match(fileLines[0]).hasMatch());
        QVERIFY(fileLines[0].endsWith(" INFO 查询 1 个路径的占用进程..."));
        QVERIFY(fileLines[1].endsWith(" ERROR 查询失败: FileUnlockService 仅支持 Windows 10+"));
    }

    void linuxBatchKillAndDeleteOnReboot()
    {
        UnlockerManager manager(nullptr);
        manager.initialize();
        QSignalSpy logSpy(&manager, &UnlockerManager::logEmitted);
        manager.killProcesses({100, 200});
        manager.deleteOnReboot({"/tmp/a", "/tmp/b", "/tmp/c"});
        manager.closeHandles();
        // Eight lines in the order of the calls: four for the kill batch (announcement, two PIDs,
        // total), two for the deletion and two for the handles. The announcement comes before the
        // service's answer, so the log shows what was asked for even when it fails.
        QCOMPARE(linesOf(logSpy),
                 (QList<Line>{{"→ 结束进程: 用户已确认,执行 2 个 PID", Level::Warning},
                              {"killProcess 仅支持 Windows", Level::Warning},
                              {"killProcess 仅支持 Windows", Level::Warning},
                              {"批量杀进程完成:成功 0 / 失败 2", Level::Warning},
                              {"→ 重启后删除: 用户已确认,标记 3 个文件", Level::Warning},
                              {"scheduleDeleteOnReboot 仅支持 Windows", Level::Error},
                              {"→ 关闭句柄: 请求已勾选进程保存退出", Level::Info},
                              {"closeHandlesSync 仅支持 Windows", Level::Error}}));
        QCOMPARE(logFileText().count('\n'), 8);
        QVERIFY(logFileText().contains(" WARN 批量杀进程完成:成功 0 / 失败 2\n"));
    }

    void emptyRequestsDoNothing()
    {
        UnlockerManager manager(nullptr);
        manager.initialize();
        QSignalSpy logSpy(&manager, &UnlockerManager::logEmitted);
        QSignalSpy failedSpy(&manager, &UnlockerManager::queryFailed);
        manager.query({});
        manager.killProcesses({});
        manager.deleteOnReboot({});
        QCOMPARE(logSpy.size(), 0);
        QCOMPARE(failedSpy.size(), 0);
        // The file is created by the first line written, so requests without content must not
        // leave an empty one behind.
        QVERIFY(!QFile::exists(UnlockerManager::logFilePath()));
    }

    void queryResultsAreRelayed()
    {
        UnlockerManager manager(nullptr);
        manager.initialize();
        QSignalSpy logSpy(&manager, &UnlockerManager::logEmitted);
        QSignalSpy updatedSpy(&manager, &UnlockerManager::processesUpdated);
        ProcessInfo word;
        word.pid = 4242;
        word.name = "WINWORD.EXE";
        // Emitted on the shared instance, because a successful query cannot happen on this
        // platform. The second entry is a default ProcessInfo and still counts, hence 2 in the
        // message.
        emit FileUnlockService::instance().queryFinished({word, ProcessInfo{}});
        emit FileUnlockService::instance().queryFinished({});
        QCOMPARE(linesOf(logSpy),
                 (QList<Line>{{"查询完成: 发现 2 个占用进程,默认全选", Level::Info},
                              {"查询完成: 这些路径当前没有被占用", Level::Info}}));
        QCOMPARE(updatedSpy.size(), 2);
        const auto relayed = updatedSpy[0][0].value<QList<ProcessInfo>>();
        QCOMPARE(relayed.size(), 2);
        QCOMPARE(relayed[0].name, QStringLiteral("WINWORD.EXE"));
        // An empty result is passed on as well, so a listener learns that its earlier list no
        // longer holds.
        QVERIFY(updatedSpy[1][0].value<QList<ProcessInfo>>().isEmpty());
    }

    void logLinesAreWrittenUnchanged()
    {
        // log() works without initialize(), which is needed for the service's signals and not for
        // writing lines.
        UnlockerManager manager(nullptr);
        manager.log("first\nsecond", Level::Warning);
        // A value outside the known levels falls back to INFO, and the line is still written.
        manager.log("odd level", Level(7));
        const QString text = logFileText();
        QVERIFY(text.contains(" WARN first\nsecond\n"));
        QVERIFY(text.contains(" INFO odd level\n"));
    }

    // Whatever stands in the log file's place, the lines still reach the page, and the GUI
    // thread never waits for a reader of a FIFO there.
    void unwritableLogFileKeepsTheSignal_data()
    {
        QTest::addColumn<QString>("place"); // "folder", "fifo" or "fifo with a reader"
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("fifo with a reader") << "fifo with a reader";
    }

    void unwritableLogFileKeepsTheSignal()
    {
        QFETCH(QString, place);
        const QString path = UnlockerManager::logFilePath();
        const QByteArray encoded = QFile::encodeName(path);
        if (place == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(::mkfifo(encoded.constData(), 0600) == 0);
        // Opening for reading with O_NONBLOCK succeeds at once although nobody writes. With a
        // reader present a non-blocking open for writing succeeds too, so the service can't count
        // on that open failing and has to recognise the FIFO in another way.
        const int reader = place == "fifo with a reader" ? ::open(encoded.constData(), O_RDONLY | O_NONBLOCK) : -1;
        {
            // Needed just where no reader exists, as that is where a plain open for writing would
            // hang.
            const test::FifoWatchdog watchdog(place == "fifo" ? QStringList{path} : QStringList{});
            UnlockerManager manager(nullptr);
            manager.initialize();
            QSignalSpy logSpy(&manager, &UnlockerManager::logEmitted);
            manager.query({"/tmp/x"});
            // The announcement and the failure, the same two signals as with a writable log file.
            QCOMPARE(logSpy.size(), 2);
            QVERIFY2(!watchdog.fired(), "writing the log waited for a reader");
        }
        if (reader >= 0) {
            char byte = 0;
            // Runs after the manager is gone. A result of 0 is end of file: no writer is left and
            // nothing is buffered. A written log line would give 1 instead.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // nothing was written into the FIFO
            ::close(reader);
        }
        // Clears whatever stands in the log file's place, so that the next row can put its own
        // obstacle there.
        QFileInfo(path).isDir() ? void(QDir(path).removeRecursively()) : void(QFile::remove(path));
    }
};

TAMBERLODE_TEST_MAIN(TestUnlockerManager)
#include "tst_unlockermanager.moc"
