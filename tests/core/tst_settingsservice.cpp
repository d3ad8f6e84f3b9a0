/*
 * Checks SettingsService against the application's default QSettings store. One group puts raw
 * values in the store, makes a service and compares what its getters return; another calls setters
 * and looks at the signals and the stored values. The store is shared by all tests, so init()
 * empties it before each one. For failing writes, one of two process-wide limits is held for the
 * length of a block, and the file is examined after the limit has ended.
 */
#include "core/SettingsService.h"
#include "support/FileSizeLimit.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

using namespace tamberlode;

namespace {

// While it lives, this process can open no further descriptor: a write fails before it has
// replaced anything (QSettings cannot take its lock file), as for a file the user cannot write
// (which root, running these tests, always can).
class NoFreeDescriptors {
public:
    // Relies on descriptor 0 being open, since that is the one duplicated to find the next free
    // number.
    NoFreeDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_previous);
        // dup() returns the lowest free number, which is closed again at once; just the number is
        // needed.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        // RLIMIT_NOFILE is one above the highest number a new descriptor may get. With 0 to 6
        // open, dup() gives 7, and a limit of 7 leaves no number to hand out, while open
        // descriptors keep working. The hard limit is left as it was, so the destructor may raise
        // the soft one again.
        const rlimit limit{rlim_t(lowestFree), m_previous.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_previous); }
    // A copy would put the old limit back when it ended, while the first object still counts on
    // the lowered one.
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit m_previous{};
};

// Opening follows symbolic links, so a link gives the bytes of its target. A file that cannot be
// opened gives an empty result.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists leftovers of a write by their name patterns. Hidden adds names that begin with a dot, and
// System adds broken links and special files, which QDir would otherwise leave out.
QStringList keptNames(const QString& folder)
{
    return QDir(folder).entryList({"*.keep", "*.check-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

class TestSettingsService : public QObject {
    Q_OBJECT

private:
    // sync() writes the cleared state out at once, so the next test does not find old values in
    // the file.
    static void resetStore()
    {
        QSettings store;
        store.clear();
        store.sync();
    }

    // Reads past the service. A missing key gives an invalid QVariant, whose toInt() is 0 and
    // toString() is empty.
    static QVariant storedValue(const QString& key) { return QSettings().value(key); }

private slots:
    void init() { resetStore(); }

    // These defaults matter to other tests: setters called with the same values must not emit.
    void emptyStoreGivesDefaults()
    {
        SettingsService settings;
        QCOMPARE(settings.monitorIntervalMs(), 1000);
        QCOMPARE(settings.alertRingBufferSize(), 1000);
        QCOMPARE(settings.cpuThresholdPercent(), 80);
        QCOMPARE(settings.memThresholdPercent(), 90);
        QCOMPARE(settings.mcpHttpToken(), QString());
        QCOMPARE(settings.themeMode(), QStringLiteral("light"));
        QCOMPARE(settings.startMinimized(), false);
    }

    void storedValuesAreNormalised_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("interval too small") << "monitor/intervalMs" << QVariant(100) << QVariant(500);
        QTest::newRow("interval too large") << "monitor/intervalMs" << QVariant(99999) << QVariant(5000);
        // A word turns into 0 as a number. For the interval that lies below the range and gives
        // 500; for a threshold, as in the "mem word" row, 0 means off.
        QTest::newRow("interval not a number") << "monitor/intervalMs" << QVariant("fast") << QVariant(500);
        QTest::newRow("ring too small") << "alert/ringBufferSize" << QVariant(5) << QVariant(100);
        QTest::newRow("ring too large") << "alert/ringBufferSize" << QVariant(20000) << QVariant(10000);
        // A threshold of zero or less is off and stays apart from the range 50 to 100: -5 becomes
        // 0, not 50, while 30 is raised to 50.
        QTest::newRow("cpu negative is off") << "monitor/cpuThresholdPercent" << QVariant(-5) << QVariant(0);
        QTest::newRow("cpu zero is off") << "monitor/cpuThresholdPercent" << QVariant(0) << QVariant(0);
        QTest::newRow("cpu raised to 50") << "monitor/cpuThresholdPercent" << QVariant(30) << QVariant(50);
        QTest::newRow("cpu limited to 100") << "monitor/cpuThresholdPercent" << QVariant(150) << QVariant(100);
        QTest::newRow("mem word is off") << "monitor/memThresholdPercent" << QVariant("high") << QVariant(0);
        QTest::newRow("mem kept") << "monitor/memThresholdPercent" << QVariant(75) << QVariant(75);
        QTest::newRow("theme capital") << "ui/themeMode" << QVariant("Dark") << QVariant("dark");
        QTest::newRow("theme unknown") << "ui/themeMode" << QVariant("blue") << QVariant("light");
        QTest::newRow("start minimised") << "app/startMinimized" << QVariant(true) << QVariant(true);
        // A token stored as plain text is still read as it stands, although the setter stores it
        // in another form.
        QTest::newRow("legacy plain token") << "mcp/httpToken" << QVariant("abc123") << QVariant("abc123");
    }

    void storedValuesAreNormalised()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        // The value must be in the store before the service is made.
        QSettings().setValue(key, stored);
        SettingsService settings;
        // All getters are read and the row's key picks one. A row with a new key needs an entry
        // here, or the lookup gives an invalid QVariant and the comparison fails.
        const QHash<QString, QVariant> read{
            {"monitor/intervalMs", settings.monitorIntervalMs()},
            {"alert/ringBufferSize", settings.alertRingBufferSize()},
            {"monitor/cpuThresholdPercent", settings.cpuThresholdPercent()},
            {"monitor/memThresholdPercent", settings.memThresholdPercent()},
            {"ui/themeMode", settings.themeMode()},
            {"app/startMinimized", settings.startMinimized()},
            {"mcp/httpToken", settings.mcpHttpToken()},
        };
        QCOMPARE(read.value(key), expected);
        QCOMPARE(storedValue(key), stored); // reading never rewrites the store
    }

    void settersNormaliseWriteThenEmit()
    {
        SettingsService settings;
        QSignalSpy spy(&settings, &SettingsService::cpuThresholdPercentChanged);
        // The slot already finds the new value in the getter and on disk.
        connect(&settings, &SettingsService::cpuThresholdPercentChanged, this, [&](int pct) {
            // The slot runs inside the setter call, so these checks see the state at the moment of
            // the signal. A failure leaves the lambda, and still marks the test as failed.
            QCOMPARE(settings.cpuThresholdPercent(), pct);
            QCOMPARE(storedValue("monitor/cpuThresholdPercent").toInt(), pct);
        });
        settings.setCpuThresholdPercent(20);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 50);
        settings.setCpuThresholdPercent(20); // normalises to 50 again: unchanged
        settings.setCpuThresholdPercent(50);
        QCOMPARE(spy.count(), 1);
        // From 50 to 0 is a change, so a second signal is due.
        settings.setCpuThresholdPercent(-1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(settings.cpuThresholdPercent(), 0);
    }

    void numericSettersClamp()
    {
        SettingsService settings;
        QSignalSpy interval(&settings, &SettingsService::monitorIntervalMsChanged);
        QSignalSpy ring(&settings, &SettingsService::alertRingBufferSizeChanged);
        QSignalSpy mem(&settings, &SettingsService::memThresholdPercentChanged);
        // These three are the defaults of an empty store, so no signal may come.
        settings.setMonitorIntervalMs(1000);
        settings.setAlertRingBufferSize(1000);
        settings.setMemThresholdPercent(90);
        QCOMPARE(interval.count() + ring.count() + mem.count(), 0);
        settings.setMonitorIntervalMs(10);
        // 1 << 20 is 1048576, far above the upper bound of 10000.
        settings.setAlertRingBufferSize(1 << 20);
        settings.setMemThresholdPercent(101);
        QCOMPARE(interval.takeFirst().at(0).toInt(), 500);
        QCOMPARE(ring.takeFirst().at(0).toInt(), 10000);
        QCOMPARE(mem.takeFirst().at(0).toInt(), 100);
        QCOMPARE(storedValue("monitor/intervalMs").toInt(), 500);
        QCOMPARE(storedValue("alert/ringBufferSize").toInt(), 10000);
        QCOMPARE(storedValue("monitor/memThresholdPercent").toInt(), 100);
    }

    void themeModeSetter()
    {
        SettingsService settings;
        QSignalSpy spy(&settings, &SettingsService::themeModeChanged);
        // The mode is light at this point, and an unknown word must not be announced as a change.
        settings.setThemeMode("auto");
        QCOMPARE(spy.count(), 0);
        // Case is folded before the value is stored and sent, so "system" afterwards counts as
        // unchanged.
        settings.setThemeMode("SYSTEM");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("system"));
        QCOMPARE(storedValue("ui/themeMode").toString(), QStringLiteral("system"));
        settings.setThemeMode("system");
        QCOMPARE(spy.count(), 1);
    }

    void startMinimizedSetter()
    {
        SettingsService settings;
        QSignalSpy spy(&settings, &SettingsService::startMinimizedChanged);
        // False is already the default, so of the three calls just the middle one changes
        // anything.
        settings.setStartMinimized(false);
        settings.setStartMinimized(true);
        settings.setStartMinimized(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(storedValue("app/startMinimized").toBool(), true);
    }

    void tokenIsStoredProtectedAndReadBack()
    {
        const QString token = SettingsService::generateToken();
        {
            SettingsService settings;
            QSignalSpy spy(&settings, &SettingsService::mcpHttpTokenChanged);
            settings.setMcpHttpToken(token);
            // The same token again must not emit. The comparison has to be made on the token
            // itself, not on its stored form.
            settings.setMcpHttpToken(token);
            QCOMPARE(spy.count(), 1);
        }
        const QString stored = storedValue("mcp/httpToken").toString();
        // Without this check an empty stored value would pass the next one, as it does not contain
        // the token either.
        QVERIFY(!stored.isEmpty());
        QVERIFY2(!stored.contains(token), "the token must not be stored in the clear");
        // A new service has nothing but the store to go by, so the stored form must be reversible.
        SettingsService reread;
        QCOMPARE(reread.mcpHttpToken(), token);
    }

    void systemThemeChangeReachesListenersOnlyInSystemMode()
    {
        SettingsService settings;
        QSignalSpy spy(&settings, &SettingsService::themeModeChanged);
        settings.onSystemThemeChanged(true);
        QCOMPARE(spy.count(), 0);
        settings.setThemeMode("system");
        // Drops the signal that setThemeMode() sent, so the count below belongs to the system's
        // change alone.
        spy.clear();
        settings.onSystemThemeChanged(false);
        // The signal comes although the mode is still "system": it tells listeners to work out the
        // colours again.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("system"));
    }

    void autoStartIsUnsupportedOnLinux()
    {
        SettingsService settings;
        QSignalSpy spy(&settings, &SettingsService::autoStartChanged);
        // A refused request returns a message and changes nothing: no signal, and the getter stays
        // false.
        const ToolResult result = settings.setAutoStart(true);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("当前平台暂不支持开机自启"));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(settings.autoStart(), false);
    }

    // A write that fails leaves the settings as they were, also when the file is a symbolic link
    // to a file in a dotfiles folder (the link stays a link), and leaves no second name behind.
    void failedWriteKeepsTheStoredBytes_data()
    {
        // Two switches, four rows: each way of failing is tried on a plain file and through a
        // link.
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("fullDisk"); // else: the write fails before it replaces the file
        QTest::newRow("full disk") << false << true;
        QTest::newRow("full disk, linked file") << true << true;
        QTest::newRow("unwritable") << false << false;
        QTest::newRow("unwritable, linked file") << true << false;
    }

    void failedWriteKeepsTheStoredBytes()
    {
        QFETCH(bool, linked);
        QFETCH(bool, fullDisk);
        const QString path = QSettings().fileName();
        // Larger than QSettings' lock file, which must still fit under the file-size limit.
        const QByteArray original = "[monitor]\nintervalMs=2000\n\n[ui]\nthemeMode=" + QByteArray(200, 'x') + "\n";
        test::FileTree dotfiles;
        // QFile::link() does not replace an existing name, so the path must be free first.
        QFile::remove(path);
        // With a link the content lives in the temporary folder and the settings path points to
        // it; otherwise the content lies at the settings path itself.
        const QString file = linked ? dotfiles.file("TamberLode.conf", original) : dotfiles.file(path, original);
        if (linked)
            QVERIFY(QFile::link(file, path));
        // Removes the link on every way out, a failed check included, so later tests do not find
        // one with no target. Declared after the folder, it runs before the folder goes.
        // QFile::remove() takes away the link and not its target.
        const auto unlink = qScopeGuard([&] {
            if (linked)
                QFile::remove(path);
        });

        // Made before the limit starts, as it must still open the file. Reading 2000 proves that
        // the content was found, through the link too.
        SettingsService settings;
        QCOMPARE(settings.monitorIntervalMs(), 2000);
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^\\[SettingsService\\] 设置写入失败, 原设置文件保持不变: app/startMinimized"));
        if (fullDisk) {
            // The old content fits with 2 bytes to spare; the added startMinimized line does not.
            const test::FileSizeLimit limit(rlim_t(original.size()) + 2);
            settings.setStartMinimized(true);
        } else {
            // The object needs a name: an unnamed one would end with its own statement, before the
            // setter runs.
            const NoFreeDescriptors limit;
            settings.setStartMinimized(true);
        }
        // Checked after the limit has ended, because bytesOf() needs a descriptor of its own.
        QCOMPARE(bytesOf(file), original);
        QCOMPARE(QFileInfo(path).isSymLink(), linked);
        // Both folders are searched, as a helper name could be left next to the link or next to
        // its target. Without a link they are the same folder.
        QCOMPARE(keptNames(QFileInfo(path).absolutePath()), QStringList());
        QCOMPARE(keptNames(QFileInfo(file).absolutePath()), QStringList());
    }

    void generatedTokensAreFreshHex()
    {
        const QString a = SettingsService::generateToken();
        const QString b = SettingsService::generateToken();
        QVERIFY(a != b);
        // 64 lower-case hex digits stand for 32 bytes. The anchors reject a longer text that
        // merely contains such a run.
        static const QRegularExpression hex("^[0-9a-f]{64}$");
        QVERIFY(hex.match(a).hasMatch());
        QVERIFY(hex.match(b).hasMatch());
    }
};

TAMBERLODE_TEST_MAIN(TestSettingsService)
#include "tst_settingsservice.moc"
