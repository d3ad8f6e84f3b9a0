/*
 * Tests the junk category table, the measuring of one category, the check whether a path lies
 * inside a category's folders, and the search for running blocker processes. The tests work on
 * real folders: init builds a fresh tree and points TMPDIR and the home into test folders, a test
 * then sets the Windows variables it needs and creates the folders, and junkCategories turns what
 * exists on disk into rows. Variables must be set and folders made before the table is asked for,
 * because it reads both at that moment. Measuring and the path check are also run on hand-made
 * categories, so they can be tried on links, sockets and odd names without the table.
 */
#include "scanners/JunkCategories.h"
#include "scanners/JunkMeasurement.h"
#include "services/ProcessService.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/JunkEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// One expected table row. The initialisers below fill it by position, so the order of the members
// matters.
struct ExpectedRow {
    QString id;
    qint32 group;
    qint32 safety;
    QStringList paths;
};

// Gives the first row with this id, or a default category when there is none. Tests therefore read
// an empty id in the result as "the table has no such row".
JunkCategory findRow(const QList<JunkCategory>& table, const QString& id)
{
    for (const JunkCategory& row : table) {
        if (row.id == id)
            return row;
    }
    return {};
}

// Keeps the table's order, so comparing the result checks the order of the rows as well as their
// presence.
QStringList ids(const QList<JunkCategory>& table)
{
    QStringList result;
    for (const JunkCategory& row : table)
        result.append(row.id);
    return result;
}

// Builds a category with a single base folder. Without patterns, measuring lists the direct
// entries of the folder; with patterns, it lists the matching files at any depth.
JunkCategory categoryOn(const QString& dir, const QStringList& patterns = {})
{
    JunkCategory category;
    category.id = QStringLiteral("fixture");
    category.paths = {dir};
    category.patterns = patterns;
    return category;
}

// Works on its own copy, so the caller's list keeps its order. The sort is by character code and
// case-sensitive, which is why expected lists written by hand put "back\slash" before "empty".
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestJunkCategories : public QObject {
    Q_OBJECT

private:
    // Replaced before each test. Paths kept from an earlier tree are useless afterwards, so init
    // also sets m_temp again.
    std::unique_ptr<FileTree> m_tree;
    QString m_home;
    QString m_temp;

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // see each other's folders.
    void init()
    {
        clearWindowsBases();
        resetHome();
        m_tree = std::make_unique<FileTree>();
        // Read after resetHome, since the reset decides which folder counts as home.
        m_home = QDir::homePath();
        m_temp = m_tree->dir("tmp");
        // On Unix QDir::tempPath follows TMPDIR, so the user_temp row names a folder of the tree
        // instead of the machine's real temp folder.
        qputenv("TMPDIR", QFile::encodeName(m_temp));
    }

    // Runs after a failed test too, so variables set by a test that stopped halfway do not reach
    // the next one.
    void cleanup()
    {
        clearWindowsBases();
        qunsetenv("TMPDIR");
    }

    void withoutWindowsVariablesOnlyHomeAndTempRowsAppear()
    {
        // The go_cache row has a second candidate below LOCALAPPDATA. With that variable unset,
        // the home folder made here must be enough to keep the row.
        for (const char* suffix : {"/.cache", "/.gradle/caches", "/.m2/repository", "/go/pkg/mod/cache/download"})
            QVERIFY(QDir().mkpath(m_home + suffix));
        // What a Windows suffix on an empty base would name must never become a row.
        QVERIFY(QDir().mkpath(m_home + "/Temp"));

        const QList<JunkCategory> table = junkCategories();
        // The order is part of the check: system rows come before devtools rows, and inside
        // devtools the rows with safety 0 (gradle_cache, generic_cache) come before those with
        // safety 1 (maven_repo, go_cache).
        QCOMPARE(ids(table), QStringList({"user_temp", "gradle_cache", "generic_cache", "maven_repo", "go_cache"}));
        QCOMPARE(findRow(table, "user_temp").paths, QStringList{m_temp});
        QCOMPARE(findRow(table, "go_cache").paths, QStringList{m_home + "/go/pkg/mod/cache/download"});
        for (const JunkCategory& row : table) {
            // The slash after the home path matters: without it, a sibling folder whose name
            // merely begins like the home folder would pass.
            for (const QString& path : row.paths)
                QVERIFY2(path.startsWith(m_home + "/") || path == m_temp, qPrintable(path));
        }
    }

    void windowsVariablesResolveEveryRow()
    {
        const QString local = m_tree->dir("local"), roaming = m_tree->dir("roaming");
        const QString windows = m_tree->dir("windows"), programData = m_tree->dir("programdata");
        pointVariableAt("LOCALAPPDATA", local);
        pointVariableAt("APPDATA", roaming);
        pointVariableAt("SystemRoot", windows);
        // A different folder from SystemRoot's, so a path taken from the wrong variable shows up
        // as a mismatch.
        pointVariableAt("windir", m_tree->dir("windir-ignored"));
        pointVariableAt("ProgramData", programData);

        const QString chrome = local + "/Google/Chrome/User Data/Default";
        const QString edge = local + "/Microsoft/Edge/User Data/Default";
        const QStringList browserSuffixes{"/Cache", "/Code Cache", "/GPUCache", "/Service Worker/CacheStorage"};
        QStringList chromePaths, edgePaths;
        // Both browsers share the same four suffixes, and the paths are compared as lists, so this
        // is also the order the rows must give them in.
        for (const QString& suffix : browserSuffixes) {
            chromePaths.append(chrome + suffix);
            edgePaths.append(edge + suffix);
        }
        // The profile name is arbitrary: the row has to find it by listing the Profiles folder, as
        // no fixed path could name it.
        const QString firefox = local + "/Mozilla/Firefox/Profiles/abcd.default/cache2";

        // Rows stand in table order and are compared by index. Some combine several bases, such as
        // wer_reports, which takes one folder below LOCALAPPDATA and one below ProgramData, in
        // that order. A row added to the table needs an entry here at the same position.
        const QList<ExpectedRow> expected{
            {"user_temp", 0, 0, {m_temp}},
            {"windows_temp", 0, 0, {windows + "/Temp"}},
            {"crash_dumps", 0, 0, {local + "/CrashDumps"}},
            {"wer_reports", 0, 0, {local + "/Microsoft/Windows/WER", programData + "/Microsoft/Windows/WER"}},
            {"windows_logs", 0, 0, {windows + "/Logs", windows + "/System32/LogFiles"}},
            {"inetcache", 0, 0, {local + "/Microsoft/Windows/INetCache"}},
            {"d3d_shader", 0, 0, {local + "/D3DSCache"}},
            {"nvidia_cache",
             0,
             0,
             {local + "/NVIDIA/DXCache", local + "/NVIDIA/GLCache", programData + "/NVIDIA Corporation/NV_Cache"}},
            {"delivery_optimization", 0, 0, {programData + "/Microsoft/Windows/DeliveryOptimization/Cache"}},
            {"thumbnail_cache", 0, 1, {local + "/Microsoft/Windows/Explorer"}},
            {"font_cache", 0, 1, {local + "/FontCache"}},
            {"windows_update", 0, 1, {windows + "/SoftwareDistribution/Download"}},
            {"prefetch", 0, 1, {windows + "/Prefetch"}},
            {"memory_dumps", 0, 1, {windows + "/Minidump", windows + "/LiveKernelReports"}},
            {"chrome_cache", 1, 0, chromePaths},
            {"edge_cache", 1, 0, edgePaths},
            {"firefox_cache", 1, 0, {firefox}},
            {"npm_cache", 2, 0, {local + "/npm-cache", roaming + "/npm-cache"}},
            {"pip_cache", 2, 0, {local + "/pip/cache"}},
            {"yarn_cache", 2, 0, {local + "/Yarn/Cache"}},
            {"gradle_cache", 2, 0, {m_home + "/.gradle/caches"}},
            {"cargo_cache", 2, 0, {m_home + "/.cargo/registry/cache"}},
            {"uv_cache", 2, 0, {local + "/uv/cache"}},
            {"generic_cache", 2, 0, {m_home + "/.cache"}},
            {"vscode_cache", 2, 0, {roaming + "/Code/Cache", roaming + "/Code/CachedData", roaming + "/Code/logs"}},
            {"jetbrains_cache", 2, 1, {local + "/JetBrains"}},
            {"maven_repo", 2, 1, {m_home + "/.m2/repository"}},
            {"nuget_cache", 2, 1, {m_home + "/.nuget/packages"}},
            {"conda_cache", 2, 1, {m_home + "/.conda/pkgs"}},
            {"go_cache", 2, 1, {local + "/go-build", m_home + "/go/pkg/mod/cache/download"}},
        };
        // Candidates that do not exist are dropped from a row, so each expected folder is created
        // first. Otherwise rows would come back shortened or not at all.
        for (const ExpectedRow& row : expected) {
            for (const QString& path : row.paths)
                QVERIFY(QDir().mkpath(path));
        }
        // The same folders below windir prove that SystemRoot wins when both are set.
        for (const char* suffix : {"/Temp", "/Logs", "/Prefetch"})
            QVERIFY(QDir().mkpath(qEnvironmentVariable("windir") + suffix));

        const QList<JunkCategory> table = junkCategories();
        // Checked before the loop because a failing QCOMPARE leaves the test function, which keeps
        // table.at(i) within range.
        QCOMPARE(table.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const JunkCategory& row = table.at(i);
            QCOMPARE(row.id, expected.at(i).id);
            QCOMPARE(row.group, expected.at(i).group);
            QCOMPARE(row.safety, expected.at(i).safety);
            QCOMPARE(row.paths, expected.at(i).paths);
        }

        // This row carries patterns because just some of the files in its folder count as junk;
        // the table has to hand them on for measuring to filter.
        const JunkCategory thumbnails = findRow(table, "thumbnail_cache");
        QCOMPARE(thumbnails.patterns, QStringList({"thumbcache_*.db", "iconcache_*.db"}));
        QCOMPARE(findRow(table, "chrome_cache").blockingProcesses, QStringList{"chrome.exe"});
        QCOMPARE(findRow(table, "edge_cache").blockingProcesses, QStringList{"msedge.exe"});
        QCOMPARE(findRow(table, "firefox_cache").blockingProcesses, QStringList{"firefox.exe"});
        const JunkCategory windowsTemp = findRow(table, "windows_temp");
        // Compares the displayed text literally, so it also fails if the source encoding is
        // misread. The doubled backslash in the description stands for a single one.
        QCOMPARE(windowsTemp.name, QStringLiteral("系统临时文件"));
        QCOMPARE(windowsTemp.description,
                 QStringLiteral("Windows\\Temp 系统级临时文件, 各程序/安装器的残留, 可安全清理"));
        QCOMPARE(findRow(table, "prefetch").name, QStringLiteral("预读取文件 (Prefetch)"));
    }

    // Each data row sets one variable and creates one folder, so the outcome depends on that pair
    // alone.
    void rowKeepsOnlyExistingCandidates_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");   // relative to the fixture root; may end in "/"
        QTest::addColumn<QString>("created"); // relative to the fixture root
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected"); // relative to the fixture root; empty: no row
        // Of the candidates for wer_reports only the ProgramData one exists, and it must appear
        // alone, with no gap or empty entry for the other.
        QTest::newRow("second candidate only") << "ProgramData"
                                               << "pd"
                                               << "pd/Microsoft/Windows/WER"
                                               << "wer_reports"
                                               << "pd/Microsoft/Windows/WER";
        QTest::newRow("windir when SystemRoot unset") << "windir"
                                                      << "win"
                                                      << "win/Minidump"
                                                      << "memory_dumps"
                                                      << "win/Minidump";
        // Joining "la/" and "/CrashDumps" as they stand would give "la//CrashDumps". The row must
        // hold "la/CrashDumps", a spelling that the inside check also requires, since it refuses
        // doubled separators.
        QTest::newRow("base with trailing separator is cleaned") << "LOCALAPPDATA"
                                                                 << "la/"
                                                                 << "la/CrashDumps"
                                                                 << "crash_dumps"
                                                                 << "la/CrashDumps";
        QTest::newRow("no candidate exists") << "LOCALAPPDATA"
                                             << "la"
                                             << "la/unrelated"
                                             << "crash_dumps"
                                             << "";
        // The folder holds no file that matches the patterns. The row stays all the same: the
        // table looks at the existence of the folder and leaves the files to measuring.
        QTest::newRow("pattern row keeps its folder") << "LOCALAPPDATA"
                                                      << "la"
                                                      << "la/Microsoft/Windows/Explorer"
                                                      << "thumbnail_cache"
                                                      << "la/Microsoft/Windows/Explorer";
    }

    void rowKeepsOnlyExistingCandidates()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, created);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        // The value is joined by hand so that a trailing slash in the data reaches the variable
        // unchanged. The temporary from toLatin1 lives until the end of this statement, so its
        // pointer is valid during the call.
        pointVariableAt(variable.toLatin1().constData(), m_tree->root() + "/" + value);
        QVERIFY(!m_tree->dir(created).isEmpty());

        const JunkCategory row = findRow(junkCategories(), id);
        // An empty expectation means the row must be missing altogether, not present with an empty
        // path list.
        if (expected.isEmpty())
            QVERIFY(row.id.isEmpty());
        else
            QCOMPARE(row.paths, QStringList{m_tree->path(expected)});
    }

    void firefoxProfilesWithoutCacheAreLeftOut()
    {
        const QString local = m_tree->dir("local");
        pointVariableAt("LOCALAPPDATA", local);
        const QString profiles = local + "/Mozilla/Firefox/Profiles";
        QVERIFY(QDir().mkpath(profiles + "/without.default"));
        // Has a cache2 folder but sits in a hidden directory, so it is not taken for a profile.
        QVERIFY(QDir().mkpath(profiles + "/.hidden/cache2"));
        QVERIFY(junkFirefoxCacheDirs(local).isEmpty());
        QVERIFY(findRow(junkCategories(), "firefox_cache").id.isEmpty());

        // The table is built anew on each call, so a folder made between two calls appears in the
        // second.
        QVERIFY(QDir().mkpath(profiles + "/with.default/cache2"));
        QCOMPARE(junkFirefoxCacheDirs(local), QStringList{profiles + "/with.default/cache2"});
        QCOMPARE(findRow(junkCategories(), "firefox_cache").paths, QStringList{profiles + "/with.default/cache2"});
        // An empty base has to end the search at once: with the suffix appended it would become an
        // absolute path starting at the root of the file system.
        QVERIFY(junkFirefoxCacheDirs(QString()).isEmpty());
    }

    void measureListsDirectEntriesAndCountsEveryFile()
    {
        const QString base = m_tree->dir("cache");
        m_tree->file("cache/top.bin", 10);
        m_tree->file("cache/sub/a", 1);
        m_tree->file("cache/sub/deeper/b", 2);
        m_tree->file("cache/sub/.hidden", 3);
        // Holds no file at any depth, yet "empty" must still be listed as a direct entry.
        m_tree->dir("cache/empty/nested");
        m_tree->file("cache/back\\slash", 4); // on Linux a name, not a folder

        JunkCategory category = categoryOn(base);
        // These fields play no part in the measuring. They are set to show that they are carried
        // over into the item.
        category.name = "名字";
        category.group = JunkGroupDevtools;
        category.blockingProcesses = {"tool.exe"};
        const JunkItem item = measureJunkCategory(category);
        QCOMPARE(item.id, category.id);
        QCOMPARE(item.name, category.name);
        QCOMPARE(item.group, qint32(JunkGroupDevtools));
        QCOMPARE(item.blockingProcesses, category.blockingProcesses);
        // Listing stops at the first level while counting goes all the way down: "sub" appears
        // once, although three of the counted files lie below it.
        QCOMPARE(sorted(item.samplePaths),
                 QStringList({base + "/back\\slash", base + "/empty", base + "/sub", base + "/top.bin"}));
        // The files are top.bin (10), a (1), b (2), .hidden (3) and back\slash (4), which makes 5
        // files and 20 bytes. Hidden files count.
        QCOMPARE(item.fileCount, 5);
        QCOMPARE(item.sizeBytes, qint64(20));
    }

    // A live socket or a FIFO in a temp folder is no junk: neither counted nor listed, so a
    // clean never removes another program's endpoint.
    void socketsAndFifosAreNoJunk_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QStringList>("listed"); // relative to the folder
        // Without patterns "sub" is listed as a direct entry, even though the FIFO in it is not
        // counted. With "*" just files are listed, so the folder drops out.
        QTest::newRow("direct entries") << QStringList() << QStringList({"real.tmp", "sub"});
        QTest::newRow("file patterns") << QStringList({"*"}) << QStringList({"real.tmp"});
    }

    void socketsAndFifosAreNoJunk()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, listed);
        const QString base = m_tree->dir("temp");
        m_tree->file("temp/real.tmp", QByteArray("12345"));
        m_tree->fifo("temp/pipe.tmp");
        m_tree->fifo("temp/sub/pipe.tmp");
        // Given an absolute path, listen creates a socket file there. The server must stay alive
        // until the measuring is done, because closing it removes that file and would leave
        // nothing to test.
        QLocalServer endpoint;
        QVERIFY(endpoint.listen(base + "/live.sock"));
        const JunkItem item = measureJunkCategory(categoryOn(base, patterns));
        // Built in the order of the data row, so the names there have to be given already sorted.
        QStringList expected;
        for (const QString& name : listed)
            expected.append(base + QLatin1Char('/') + name);
        QCOMPARE(sorted(item.samplePaths), expected);
        // Only real.tmp counts, with its 5 bytes, in both modes.
        QCOMPARE(item.fileCount, 1);
        QCOMPARE(item.sizeBytes, qint64(5));
    }

    void measureOfEmptyFoldersListsThemWithoutFiles()
    {
        const QString base = m_tree->dir("cache");
        m_tree->dir("cache/one");
        m_tree->dir("cache/two/three");
        const JunkItem item = measureJunkCategory(categoryOn(base));
        // "one" and "two" are listed; "three" lies one level deeper and is not. An item can
        // therefore hold paths to clean and still count no files.
        QCOMPARE(item.samplePaths.size(), 2);
        QCOMPARE(item.fileCount, 0);
        QCOMPARE(item.sizeBytes, qint64(0));
    }

    void patternRowCountsOnlyMatchingFiles()
    {
        const QString local = m_tree->dir("local");
        pointVariableAt("LOCALAPPDATA", local);
        const QString explorer = m_tree->dir("local/Microsoft/Windows/Explorer");
        // The upper-case name shows that patterns ignore case, and the nested file that they are
        // applied below the first level too.
        const QStringList matching{m_tree->file("local/Microsoft/Windows/Explorer/thumbcache_1024.db", 100),
                                   m_tree->file("local/Microsoft/Windows/Explorer/ICONCACHE_16.DB", 20),
                                   m_tree->file("local/Microsoft/Windows/Explorer/nested/thumbcache_32.db", 3)};
        // Near misses, each wrong in one respect: no underscore, another stem, something after the
        // extension, something before the stem. A pattern has to match the whole name. At 1000
        // bytes apiece, a single wrong match would stand out against the expected total of 123.
        for (const char* other : {"thumbcache.db", "other.db", "thumbcache_1.db.bak", "xthumbcache_1.db"})
            m_tree->file(QStringLiteral("local/Microsoft/Windows/Explorer/") + other, 1000);

        const JunkItem item = measureJunkCategory(findRow(junkCategories(), "thumbnail_cache"));
        QCOMPARE(sorted(item.samplePaths), sorted(matching));
        QCOMPARE(item.fileCount, 3);
        QCOMPARE(item.sizeBytes, qint64(123));
        for (const QString& path : item.samplePaths)
            QVERIFY(path.startsWith(explorer + "/"));
    }

    void linksOutOfTheBaseAreNeverCountedNorListed_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("direct entries") << QStringList();
        QTest::newRow("patterns") << QStringList{"*"};
    }

    void linksOutOfTheBaseAreNeverCountedNorListed()
    {
        QFETCH(QStringList, patterns);
        const QString outsideDir = m_tree->dir("precious");
        // Far larger than the files in the base, so following even one link to the outside would
        // be plain in the total.
        const QString outsideFile = m_tree->file("precious/data.bin", 100000);
        const QString base = m_tree->dir("cache");
        const QString kept = m_tree->file("cache/sub/kept.bin", 20);
        m_tree->file("cache/top.bin", 10);
        QVERIFY(!m_tree->symlink("cache/to-dir", outsideDir).isEmpty());
        QVERIFY(!m_tree->symlink("cache/to-file", outsideFile).isEmpty());
        // Leads to a folder that contains the base itself, so a walk that followed it would come
        // back to where it started.
        QVERIFY(!m_tree->symlink("cache/to-parent", m_tree->root()).isEmpty());
        QVERIFY(!m_tree->symlink("cache/sub/deep-to-dir", outsideDir).isEmpty());
        QVERIFY(!m_tree->symlink("cache/sub/deep-to-file", outsideFile).isEmpty());
        QVERIFY(!m_tree->symlink("cache/dangling", m_tree->path("missing")).isEmpty());
        // The one link that may be listed, since its target lies within the base.
        const QString inside = m_tree->symlink("cache/inside", kept);

        const JunkCategory category = categoryOn(base, patterns);
        const JunkItem item = measureJunkCategory(category);
        // The modes differ in one entry: the direct listing names the folder "sub", the pattern
        // listing the file kept.bin inside it.
        if (patterns.isEmpty()) {
            QCOMPARE(sorted(item.samplePaths), QStringList({inside, base + "/sub", base + "/top.bin"}));
        } else {
            QCOMPARE(sorted(item.samplePaths), QStringList({inside, kept, base + "/top.bin"}));
        }
        // top.bin gives 10, kept.bin 20, and the inside link counts as a file with the 20 bytes of
        // its target: 3 files and 50 bytes in either mode.
        QCOMPARE(item.fileCount, 3);
        QCOMPARE(item.sizeBytes, qint64(50));
        // Ties measuring to the path check: a path that measuring lists must also be accepted by
        // isInsideJunkBase, or it could be shown but not cleaned.
        for (const QString& path : item.samplePaths)
            QVERIFY2(isInsideJunkBase(path, category), qPrintable(path));
    }

    void insideJunkBase_data()
    {
        QTest::addColumn<QString>("path"); // "@" stands for the fixture root
        QTest::addColumn<bool>("inside");
        QTest::newRow("direct entry") << "@/cache/top.bin" << true;
        QTest::newRow("nested file") << "@/cache/sub/kept.bin" << true;
        QTest::newRow("folder entry") << "@/cache/sub" << true;
        QTest::newRow("link to an entry inside") << "@/cache/inside" << true;
        // A base may itself be a link. Its entries are then accepted under the link's own
        // spelling.
        QTest::newRow("entry of a linked base") << "@/linked-base/top.bin" << true;
        // Only what lies below a base is inside; the base folder is not an entry of itself.
        QTest::newRow("the base itself") << "@/cache" << false;
        QTest::newRow("outside file") << "@/precious/data.bin" << false;
        // "cache2" begins with "cache", so a prefix comparison that ignores the separator would
        // wrongly accept it.
        QTest::newRow("sibling sharing the name's start") << "@/cache2/file" << false;
        QTest::newRow("dot-dot escape") << "@/cache/../precious/data.bin" << false;
        // This path would resolve to a file inside the base, yet it is refused: a path has to be
        // in clean form, whatever it leads to.
        QTest::newRow("dot-dot back inside") << "@/cache/sub/../top.bin" << false;
        QTest::newRow("doubled separator") << "@/cache//top.bin" << false;
        QTest::newRow("relative") << "cache/top.bin" << false;
        QTest::newRow("missing") << "@/cache/gone.bin" << false;
        // By its text the path lies below the base; only resolving the link shows that it ends in
        // "precious". The check therefore needs both the text and the resolved target.
        QTest::newRow("through a link to outside") << "@/cache/to-dir/data.bin" << false;
        QTest::newRow("link to outside file") << "@/cache/to-file" << false;
        QTest::newRow("link to outside folder") << "@/cache/to-dir" << false;
        QTest::newRow("dangling link") << "@/cache/dangling" << false;
        QTest::newRow("empty") << "" << false;
    }

    void insideJunkBase()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        const QString outsideDir = m_tree->dir("precious");
        const QString outsideFile = m_tree->file("precious/data.bin", 1);
        const QString base = m_tree->dir("cache");
        m_tree->file("cache/top.bin", 1);
        m_tree->file("cache2/file", 1);
        const QString kept = m_tree->file("cache/sub/kept.bin", 1);
        m_tree->symlink("cache/to-dir", outsideDir);
        m_tree->symlink("cache/to-file", outsideFile);
        m_tree->symlink("cache/inside", kept);
        m_tree->symlink("cache/dangling", m_tree->path("missing"));
        m_tree->symlink("linked-base", base);

        JunkCategory category = categoryOn(base);
        // A second base for the same category: a path is inside when it lies below either of them.
        category.paths.append(m_tree->path("linked-base"));
        QCOMPARE(isInsideJunkBase(path.replace("@", m_tree->root()), category), inside);
    }

    void rootFolderIsNeverABase()
    {
        m_tree->file("top.bin", 1);
        const QString rootLink = m_tree->symlink("root-link", "/");
        // The link matters as much as "/" itself: the base has to be resolved before it is
        // compared with the root, or the link would open the whole file system to measuring.
        for (const QString& base : {QStringLiteral("/"), rootLink}) {
            const JunkCategory category = categoryOn(base);
            const JunkItem item = measureJunkCategory(category);
            QVERIFY(item.samplePaths.isEmpty());
            QCOMPARE(item.fileCount, 0);
            // The file really does lie below "/", so the refusal comes from the base and not from
            // the path.
            QVERIFY(!isInsideJunkBase(m_tree->path("top.bin"), category));
        }
    }

    void measureStopsWhenCancelled()
    {
        const QString base = m_tree->dir("cache");
        m_tree->file("cache/a", 1);
        m_tree->file("cache/sub/b", 1);
        // Set before the call, so the walk has to stop before it lists its first entry. Being
        // const, it also shows that measuring only reads the flag.
        const std::atomic_bool cancel{true};
        JunkCategory category = categoryOn(base);
        category.name = "名字";
        const JunkItem item = measureJunkCategory(category, &cancel);
        // The descriptive fields are filled in even for a cancelled measurement; only the results
        // stay empty.
        QCOMPARE(item.name, category.name);
        QVERIFY(item.samplePaths.isEmpty());
        QCOMPARE(item.fileCount, 0);
    }

    void runningBlockers_data()
    {
        QTest::addColumn<QStringList>("running"); // empty: the back-end's own (empty) list
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("expected");
        // "Chrome.EXE" matches the running "chrome.exe" and is returned as asked. "msedge.exe" is
        // not running, and "code.exe" runs but was not asked about, so neither appears.
        QTest::newRow("case-insensitive, spelled as asked")
            << QStringList{"chrome.exe", "code.exe"} << QStringList{"msedge.exe", "Chrome.EXE"}
            << QStringList{"Chrome.EXE"};
        QTest::newRow("argument order") << QStringList{"b.exe", "a.exe"} << QStringList{"a.exe", "b.exe"}
                                        << QStringList{"a.exe", "b.exe"};
        QTest::newRow("nothing asked") << QStringList{"chrome.exe"} << QStringList() << QStringList();
        QTest::newRow("no process list") << QStringList() << QStringList{"chrome.exe"} << QStringList();
    }

    void runningBlockers()
    {
        QFETCH(QStringList, running);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, expected);
        // Not passed to the lookup: it takes effect by existing, so it has to be created before
        // the call and outlive it.
        FakePlatform fake;
        // With no names the field is left unassigned, which is not the same as an assigned empty
        // list: the next test shows that the first leaves an error and the second does not.
        if (!running.isEmpty()) {
            QList<ProcessSnapshot> processes;
            for (const QString& name : running) {
                ProcessSnapshot process;
                process.name = name;
                processes.append(process);
            }
            fake.processes = processes;
        }
        QCOMPARE(junkRunningBlockers(asked), expected);
    }

    void runningBlockersAskTheProcessService()
    {
        // The service keeps the failure of the list it was asked for; an empty question asks nothing.
        FakePlatform fake;
        QVERIFY(junkRunningBlockers({"chrome.exe"}).isEmpty());
        QVERIFY(!ProcessService::instance().lastError().isEmpty());
        fake.processes = QList<ProcessSnapshot>();
        // The list is available by now, so asking for it would clear the error. That the error is
        // still there afterwards proves the service was not consulted.
        QVERIFY(junkRunningBlockers({}).isEmpty());
        QVERIFY(!ProcessService::instance().lastError().isEmpty());
        QVERIFY(junkRunningBlockers({"chrome.exe"}).isEmpty());
        // An empty list that was read successfully clears the earlier failure, although the
        // blockers are just as empty as in the first call.
        QVERIFY(ProcessService::instance().lastError().isEmpty());
    }
};

// The moc file included after this is needed because the Q_OBJECT class is defined in a source
// file and not in a header.
TAMBERLODE_TEST_MAIN(TestJunkCategories)
#include "tst_junkcategories.moc"
