/*
 * Runs the system tools service on a platform other than Windows and holds it to two promises.
 * Actions it cannot carry out there answer with their own message and change nothing, and a hosts
 * file is either read or replaced in full or left as it was. init() gives a test an empty folder
 * and an unset SystemRoot; the test then points SystemRoot at that folder or passes a path inside
 * it to the static functions. Failures come from real obstacles: a folder or FIFO in the file's
 * place, a taken backup name, a limit on file size.
 */
#include "services/SystemToolsService.h"
#include "support/FakePlatform.h"
#include "support/FifoWatchdog.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QSignalSpy>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tamberlode;

namespace {

using Action = std::function<ToolResult(SystemToolsService&)>;

// A file that cannot be opened reads as empty, the same as a file without content. Tests that care
// about the difference ask QFile::exists as well.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, since the hosts path below a fresh SystemRoot lies several
// folders deep. A failing QVERIFY marks the test as failed but returns from this helper alone, so
// the caller runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// While it lives, no file of this process may grow past `bytes`: a write beyond fails as on a
// full disk (with EFBIG instead of ENOSPC), and the signal that would end the process is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit drops, because its default action ends the
        // process at the first write that is too long.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Lowers just the soft limit. The hard limit stays as it was, so the destructor can raise
        // the soft one again without special rights.
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in reverse: while the low limit is in force the signal has to stay ignored.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit when the first of the two dies, while the other still counts
    // on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Tests check this first; without the limit the save would succeed and the failure under test
    // would not occur.
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace

class TestSystemToolsService : public QObject {
    Q_OBJECT

    QString m_dir;

private slots:
    // Qt calls this before each test function and each data row, so files and a SystemRoot left by
    // one row don't reach the next. The "unset" row of the path test depends on that.
    void init()
    {
        m_dir = test::TestSandbox::current()->root() + QStringLiteral("/win");
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        qunsetenv("SystemRoot");
    }

    void linuxAnswersEachActionWithItsMessage_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("keep awake") << Action([](auto& s) { return s.setKeepAwake(true); })
                                    << "防睡眠仅在 Windows 平台可用";
        QTest::newRow("restore point") << Action([](auto& s) { return s.createRestorePoint("x"); })
                                       << "系统还原点仅在 Windows 平台可用";
        QTest::newRow("recycle bin") << Action([](auto& s) { return s.emptyRecycleBin(); })
                                     << "清空回收站仅在 Windows 平台可用";
        QTest::newRow("explorer") << Action([](auto& s) { return s.restartExplorer(); })
                                  << "重启资源管理器仅在 Windows 平台可用";
        QTest::newRow("topmost") << Action([](auto& s) { return s.toggleTopmost(); })
                                 << "置顶窗口仅在 Windows 平台可用";
        // The empty path shows that the platform answer comes before any complaint about the
        // argument.
        QTest::newRow("unblock, even an empty path")
            << Action([](auto& s) { return s.unblockFile(""); }) << "解除阻止标记仅在 Windows 平台可用";
        QTest::newRow("hosts") << Action([](auto& s) { return s.saveHosts("127.0.0.1 a\n"); })
                               << "hosts 编辑仅在 Windows 平台可用";
        QTest::newRow("flush dns") << Action([](auto& s) { return s.flushDns(); }) << "刷新 DNS 仅在 Windows 平台可用";
        QTest::newRow("dns servers") << Action([](auto& s) { return s.setDnsServers("1.1.1.1", ""); })
                                     << "DNS 切换仅在 Windows 平台可用";
    }

    void linuxAnswersEachActionWithItsMessage()
    {
        QFETCH(Action, action);
        QFETCH(QString, message);
        test::FakePlatform fake;
        // Puts a real hosts file where the service looks for it, so that a save which wrongly went
        // through would show in the content or in a new .bak file.
        qputenv("SystemRoot", QFile::encodeName(m_dir));
        writeFile(SystemToolsService::hostsFilePath(), "old\n");
        SystemToolsService service;
        // Watches for a refused setKeepAwake(true) that still announces a change; the getter is
        // checked below for the same reason.
        QSignalSpy awake(&service, &SystemToolsService::keepAwakeChanged);
        const ToolResult result = action(service);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, message);
        QCOMPARE(awake.count(), 0);
        QVERIFY(!service.keepAwake());
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(contentOf(SystemToolsService::hostsFilePath()), QByteArray("old\n"));
        QVERIFY(!QFile::exists(SystemToolsService::hostsFilePath() + ".bak"));
    }

    void hostsPathFollowsSystemRoot_data()
    {
        QTest::addColumn<QByteArray>("systemRoot"); // empty: unset
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("path");
        QTest::newRow("unset") << QByteArray() << false << "C:/Windows/System32/drivers/etc/hosts";
        // A variable that is set but empty counts as unset and gives the default root.
        QTest::newRow("empty") << QByteArray() << true << "C:/Windows/System32/drivers/etc/hosts";
        // The root is taken over as it stands, backslashes included, and the rest is appended with
        // forward slashes.
        QTest::newRow("set") << QByteArray("D:\\WINNT") << true << "D:\\WINNT/System32/drivers/etc/hosts";
    }

    void hostsPathFollowsSystemRoot()
    {
        QFETCH(QByteArray, systemRoot);
        QFETCH(bool, set);
        QFETCH(QString, path);
        if (set)
            qputenv("SystemRoot", systemRoot);
        QCOMPARE(SystemToolsService::hostsFilePath(), path);
    }

    void readHostsDecodesTextWithPlainLineEnds()
    {
        // Built before SystemRoot is set: the path has to be worked out at the time of the call,
        // not kept from construction.
        SystemToolsService service;
        qputenv("SystemRoot", QFile::encodeName(m_dir));
        QCOMPARE(service.readHosts(), QString()); // no file
        writeFile(SystemToolsService::hostsFilePath(), "# 本机\r\n127.0.0.1 localhost\r\n");
        // The bytes are decoded as UTF-8 and both CRLF pairs become a single LF, so an editor sees
        // plain line ends.
        QCOMPARE(service.readHosts(), QStringLiteral("# 本机\n127.0.0.1 localhost\n"));
    }

    void readingReportsWhatCannotBeRead_data()
    {
        QTest::addColumn<QString>("place"); // "file", "folder", "fifo" or "missing"
        QTest::addColumn<bool>("ok");
        QTest::newRow("ordinary file") << "file" << true;
        QTest::newRow("folder at the path") << "folder" << false;
        QTest::newRow("fifo at the path") << "fifo" << false; // opening it to read would wait for a writer
        QTest::newRow("nothing at the path") << "missing" << false;
    }

    void readingReportsWhatCannotBeRead()
    {
        QFETCH(QString, place);
        QFETCH(bool, ok);
        const QString hosts = m_dir + "/hosts";
        if (place == "file")
            writeFile(hosts, "# 本机\r\n127.0.0.1 localhost\r\n");
        else if (place == "folder")
            QVERIFY(QDir().mkpath(hosts));
        else if (place == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(hosts).constData(), 0600) == 0);
        // Gets the path in the FIFO row alone and has to live across the read, since fired() is
        // what tells a blocked read from a quick refusal.
        const test::FifoWatchdog watchdog(place == "fifo" ? QStringList{hosts} : QStringList{});
        // A marker for the failure rows: when reading fails, the caller's text must stay untouched
        // rather than be emptied.
        QString text = QStringLiteral("stale");
        QString error;
        QCOMPARE(SystemToolsService::readHostsFile(hosts, &text, &error), ok);
        QVERIFY2(!watchdog.fired(), "reading waited for a writer");
        if (ok) {
            QCOMPARE(text, QStringLiteral("# 本机\n127.0.0.1 localhost\n"));
            QVERIFY(error.isEmpty());
        } else {
            QVERIFY2(!error.isEmpty(), "a failure carries its reason");
            QCOMPARE(text, QStringLiteral("stale"));
        }
    }

    // The backup moves along with each save. After the first one .bak holds "first", after the
    // next it holds "second 第二" and "first" is gone. The folder listing shows that no numbered
    // backups or temporary files pile up.
    void replacingKeepsOneBackupOfThePreviousFile()
    {
        const QString hosts = m_dir + "/hosts";
        writeFile(hosts, "first\n");
        QVERIFY(SystemToolsService::replaceHostsFile(hosts, "second 第二\n").ok);
        QVERIFY(SystemToolsService::replaceHostsFile(hosts, "third\n").ok);
        QCOMPARE(contentOf(hosts), QByteArray("third\n"));
        QCOMPARE(contentOf(hosts + ".bak"), QString("second 第二\n").toUtf8());
        QCOMPARE(QDir(m_dir).entryList(QDir::Files), (QStringList{"hosts", "hosts.bak"}));
    }

    // Having nothing to back up is not a backup failure: the save goes ahead and no empty .bak
    // appears.
    void missingFileIsCreatedWithoutBackup()
    {
        const QString hosts = m_dir + "/hosts";
        QVERIFY(SystemToolsService::replaceHostsFile(hosts, "new\n").ok);
        QCOMPARE(contentOf(hosts), QByteArray("new\n"));
        QVERIFY(!QFile::exists(hosts + ".bak"));
    }

    void fileIsKeptWhenNoBackupCanBeMade_data()
    {
        QTest::addColumn<QString>("place"); // what stands at the hosts path: "file", "folder" or "fifo"
        QTest::newRow("backup place taken") << "file";
        QTest::newRow("current file unreadable") << "folder";
        QTest::newRow("fifo in the file's place") << "fifo"; // reading it would wait for a writer
    }

    void fileIsKeptWhenNoBackupCanBeMade()
    {
        QFETCH(QString, place);
        const QString hosts = m_dir + "/hosts";
        if (place == "folder") {
            QVERIFY(QDir().mkpath(hosts));
        } else if (place == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(hosts).constData(), 0600) == 0);
        } else {
            writeFile(hosts, "keep me\n");
            // A folder under the backup's name keeps the copy from being written, although the
            // hosts file itself is readable and writable.
            QVERIFY(QDir().mkpath(hosts + ".bak"));
        }
        const test::FifoWatchdog watchdog(place == "fifo" ? QStringList{hosts} : QStringList{});
        const ToolResult result = SystemToolsService::replaceHostsFile(hosts, "replaced\n");
        QVERIFY2(!watchdog.fired(), "the backup waited for a writer");
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith("备份 hosts 失败,未修改原文件:"), qPrintable(result.message));
        if (place == "file")
            QCOMPARE(contentOf(hosts), QByteArray("keep me\n"));
        // The two checks together cover the three rows. A FIFO is neither folder nor regular file,
        // so both sides are false for it, and a FIFO replaced by a regular file would fail the
        // second check.
        QVERIFY(QFileInfo(hosts).isDir() == (place == "folder"));
        QVERIFY(QFileInfo(hosts).isFile() == (place == "file"));
    }

    // A save that runs out of room keeps the old file and names the system's reason, not a
    // missing right: Qt itself reports a short write as "Unknown error".
    void fullDiskNamesItsCause_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        // One row sends 262144 bytes against a limit of 65536, the other 12288 against 8192. The
        // smaller size is meant to fail at the flush instead of the write, and both ways must
        // report the same cause. The old content is 4 bytes, so its backup fits under either
        // limit.
        QTest::newRow("written past the limit") << 64 * 1024 << 256 * 1024;
        QTest::newRow("flushed past the limit") << 8 * 1024 << 12 * 1024;
    }

    void fullDiskNamesItsCause()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        const QString hosts = m_dir + "/hosts";
        writeFile(hosts, "old\n");
        // Declared outside the block so that the limit is lifted before the checks; it holds for
        // the whole process and would also hit test output that goes to a file.
        ToolResult result;
        {
            const FileSizeLimit full{rlim_t(limit)};
            QVERIFY(full.isSet());
            result = SystemToolsService::replaceHostsFile(hosts, QString(size, QLatin1Char('x')));
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("写入 hosts 失败:%1").arg(qt_error_string(EFBIG)));
        QCOMPARE(contentOf(hosts), QByteArray("old\n"));
        QCOMPARE(contentOf(hosts + ".bak"), QByteArray("old\n"));
        // Hidden files are listed too, so a temporary file left behind by the failed save would be
        // seen.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"hosts", "hosts.bak"}));
    }

    void unwritableFolderAsksForRights()
    {
        // A regular file in the parent's place blocks the path even for root, which plain
        // permission bits would not do.
        writeFile(m_dir + "/taken", "a file where a folder should be");
        const ToolResult result = SystemToolsService::replaceHostsFile(m_dir + "/taken/hosts", "new\n");
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith("写入 hosts 失败(需管理员权限):"), qPrintable(result.message));
    }

    void activeInterfacesLeaveOutLoopback()
    {
        // Checks just what must be absent. Which other names appear depends on the machine, so
        // nothing is asserted about them.
        const QStringList names = SystemToolsService::activeInterfaceNames();
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
                QVERIFY(!names.contains(interface.humanReadableName()));
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
TAMBERLODE_TEST_MAIN(TestSystemToolsService)
#include "tst_systemtoolsservice.moc"
