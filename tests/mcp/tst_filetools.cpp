// The file tools' handlers called directly, over real files, with the platform test double
// where the answer depends on Windows and a consent responder on the real consent socket.

#include "FileToolsFixture.h"
#include "ToolCall.h"
#include "mcp/tools/FileTools.h"
#include "support/ConsentResponder.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/TestMain.h"
#include "support/UnprivilegedScope.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

using namespace tamberlode;
using test::fieldOf;

namespace {

// 50 times 1048576 bytes: the threshold the tool falls back to, and one it includes, so a file of
// exactly this size is a hit.
constexpr qint64 kFiftyMegabytes = 52428800;

// The failure text a handler throws, or empty when it answered.
QString failureOf(const McpToolHandler& handler, const QJsonObject& arguments)
{
    // An empty result means either no exception or one without text, so callers compare with a
    // non-empty message to prove that the handler threw.
    try {
        handler(arguments, {});
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The large-file answer as a client reads it: the object of its indented text.
QJsonObject largeFiles(const QJsonObject& arguments, const McpProgressCallback& progress = {})
{
    // Goes through the indented text and back, so the checks see the numbers as a client would
    // parse them. Text that is not a JSON object comes out as an empty object.
    return QJsonDocument::fromJson(toolFindLargeFiles(arguments, progress).indentedText()).object();
}

QStringList texts(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list.append(value.toString());
    return list;
}

QJsonObject categoryEntry(const QJsonObject& scan, const QString& id)
{
    for (const QJsonValue& entry : scan["categories"].toArray()) {
        if (entry["category_id"].toString() == id)
            return entry.toObject();
    }
    return {};
}

// The paths the clean handed to the recycle bin, one list per call.
QList<QStringList> recycled(const test::FakePlatform& platform)
{
    QList<QStringList> moves;
    for (const QString& call : platform.calls()) {
        // The platform double logs a move as one text with the paths joined by a bar:
        // "moveToRecycleBin:/a|/b" becomes the list /a, /b. A path holding a bar itself would be
        // split in two.
        if (call.startsWith("moveToRecycleBin:"))
            moves.append(call.mid(int(qstrlen("moveToRecycleBin:"))).split('|'));
    }
    return moves;
}

ProcessSnapshot runningProcess(quint32 pid, const QString& name, const QString& exePath = {})
{
    ProcessSnapshot process;
    process.pid = pid;
    process.name = name;
    process.exePath = exePath;
    return process;
}

QStringList namesBelow(const QString& dir)
{
    // QDir leaves out hidden entries and broken links unless asked for them; with both filters
    // set, they show up in the listing too. Sorted, so that two listings can be compared.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// The class holds no members: each test builds its file tree and doubles as locals. The doubles
// must exist before a handler is called, because the handlers take only arguments and a progress
// callback and find platform and consent on their own.
class TestFileTools : public QObject {
    Q_OBJECT

private slots:
    // --- find_large_files ---

    // The answer tells how many folders could not be read, beside the fields it always had.
    void largeFilesCountUnreadableFolders()
    {
        test::FileTree tree(test::FileTree::Access::Everyone);
        tree.file(QStringLiteral("open/seen.bin"), QByteArray(100, 'o'));
        tree.file(QStringLiteral("closed/hidden.bin"), QByteArray(100, 'c'));
        tree.closeFolder(QStringLiteral("closed"));
        QJsonObject answer;
        {
            // A folder's permissions do not bind root, so the scan runs with lowered rights, and
            // permissionsBind() proves that they count before the answer is relied on. The scope
            // ends before the checks and before the tree is removed.
            const test::UnprivilegedScope unprivileged;
            QVERIFY(test::UnprivilegedScope::permissionsBind());
            answer = largeFiles({{"root_path", tree.root()}, {"min_size_bytes", 1}});
        }
        QCOMPARE(answer["unreadable_folders"].toInteger(), 1);
        // hidden.bin is neither scanned nor hit: the closed folder adds one to unreadable_folders
        // and nothing to the file counts.
        QCOMPARE(answer["scanned_files"].toInteger(), 1);
        QCOMPARE(answer["hit_count"].toInteger(), 1);
    }

    void largeFilesWithDefaults()
    {
        test::JunkFixture machine;
        const test::FileTree& tree = machine.tree();
        tree.sparseFile("home/exact.iso", kFiftyMegabytes);
        tree.sparseFile("home/.hidden/big.vhd", kFiftyMegabytes * 2);
        // One byte under the default threshold: it is counted among the three scanned files but is
        // not one of the two hits.
        tree.sparseFile("home/just-below.bin", kFiftyMegabytes - 1);

        const QJsonObject answer = largeFiles({});
        // With no root_path the walk starts at the home folder, which the fixture places inside
        // its own tree; the two paths below lie under home/.
        QCOMPARE(answer["root_path"].toString(), QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        QCOMPARE(answer["min_size_bytes"].toInteger(), kFiftyMegabytes);
        QCOMPARE(answer["scanned_files"].toInteger(), 3);
        QCOMPARE(answer["hit_count"].toInteger(), 2);
        QCOMPARE(answer["unreadable_folders"].toInteger(), 0);
        QCOMPARE(fieldOf(answer["files"], "path"),
                 (QStringList{tree.path("home/.hidden/big.vhd"), tree.path("home/exact.iso")}));
        // 104857600 / 1048576 = 100 and 52428800 / 1048576 = 50, largest first; whole figures come
        // back without a decimal.
        QCOMPARE(fieldOf(answer["files"], "size_mb"), (QStringList{"100", "50"}));
    }

    void largeFileArguments_data()
    {
        QTest::addColumn<QJsonValue>("minSize");
        QTest::addColumn<QJsonValue>("maxResults");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<int>("hits");
        // Zero, negative and non-numeric thresholds give way to the default, so only a.bin and
        // b.bin are hits; digits in a text are read as a number.
        QTest::newRow("zero threshold") << QJsonValue(0) << QJsonValue() << kFiftyMegabytes << 2;
        QTest::newRow("negative threshold") << QJsonValue(-5) << QJsonValue() << kFiftyMegabytes << 2;
        QTest::newRow("threshold not a number") << QJsonValue("many") << QJsonValue() << kFiftyMegabytes << 2;
        QTest::newRow("threshold as digits") << QJsonValue("1000") << QJsonValue() << qint64(1000) << 3;
        // A limit of zero or less is taken as it stands and returns nothing, unlike a threshold of
        // zero.
        QTest::newRow("no results") << QJsonValue(1000) << QJsonValue(0) << qint64(1000) << 0;
        QTest::newRow("negative limit") << QJsonValue(1000) << QJsonValue(-3) << qint64(1000) << 0;
        QTest::newRow("huge limit") << QJsonValue(1000) << QJsonValue(2147483647) << qint64(1000) << 3;
        // A fraction or a text is not cut or parsed into a limit: 1.5 or "1" read as one would
        // leave a single hit, but all three come back.
        QTest::newRow("fractional limit") << QJsonValue(1000) << QJsonValue(1.5) << qint64(1000) << 3;
        QTest::newRow("limit as text") << QJsonValue(1000) << QJsonValue("1") << qint64(1000) << 3;
        QTest::newRow("limit of one") << QJsonValue(1000) << QJsonValue(1) << qint64(1000) << 1;
    }

    void largeFileArguments()
    {
        QFETCH(QJsonValue, minSize);
        QFETCH(QJsonValue, maxResults);
        QFETCH(qint64, threshold);
        QFETCH(int, hits);
        test::FileTree tree;
        tree.sparseFile("a.bin", kFiftyMegabytes);
        tree.sparseFile("b.bin", kFiftyMegabytes + 1);
        // These two sit on either side of the 1000-byte threshold: 1000 is a hit, 999 is not,
        // which gives the three hits of those rows.
        tree.file("c.txt", 1000);
        tree.file("d.txt", 999);
        QJsonObject arguments{{"root_path", tree.root()}, {"min_size_bytes", minSize}};
        if (!maxResults.isUndefined())
            arguments.insert("max_results", maxResults);

        const QJsonObject answer = largeFiles(arguments);
        QCOMPARE(answer["min_size_bytes"].toInteger(), threshold);
        QCOMPARE(answer["scanned_files"].toInteger(), 4);
        // hit_count is what the limit left, not how many files passed the threshold: with a limit
        // of one it is 1 although three files qualify.
        QCOMPARE(answer["hit_count"].toInteger(), hits);
        QCOMPARE(answer["files"].toArray().size(), hits);
        // b.bin is one byte larger than a.bin, so it must lead the answer even when the limit
        // leaves room for one file.
        if (hits > 0)
            QCOMPARE(answer["files"][0]["path"].toString(), tree.path("b.bin"));
    }

    // The figure is the size formatted with one decimal and read back: halves round up.
    void largeFileMegabyteFigures_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<double>("megabytes");
        // 52428 / 1048576 is just under 0.05 and gives 0.0; one byte more is just over it and
        // gives 0.1.
        QTest::newRow("below a twentieth") << qint64(52428) << 0.0;
        QTest::newRow("a twentieth rounds up") << qint64(52429) << 0.1;
        // 0.25 lies exactly between 0.2 and 0.3 and, like 2.25 below, tells rounding half up from
        // rounding half to even, which would give 0.2.
        QTest::newRow("exactly a quarter") << qint64(262144) << 0.3;
        QTest::newRow("exactly three quarters") << qint64(786432) << 0.8;
        QTest::newRow("just below a half tenth") << qint64(2621439) << 2.5;
        QTest::newRow("two and a quarter") << qint64(2359296) << 2.3;
        QTest::newRow("one byte short of a mebibyte") << qint64(1048575) << 1.0;
        QTest::newRow("a tebibyte and a quarter mebibyte") << (qint64(1) << 40) + 262144 << 1048576.3;
    }

    void largeFileMegabyteFigures()
    {
        QFETCH(qint64, size);
        QFETCH(double, megabytes);
        test::FileTree tree;
        tree.sparseFile("f.bin", size);
        const QJsonObject answer = largeFiles({{"root_path", tree.root()}, {"min_size_bytes", 1}});
        QCOMPARE(answer["files"][0]["size_mb"].toDouble(), megabytes);
    }

    // Far more hits than the limit: the buffer is trimmed many times on the way and the answer
    // is still exactly the largest, largest first; progress comes every 500 files.
    void largestFilesOfAManyFileTree()
    {
        test::FileTree tree;
        // The sizes all differ and grow with i, so the expected top three are those of i = 1000,
        // 999 and 998, whatever order the seven folders are walked in.
        for (int i = 1; i <= 1000; ++i)
            tree.sparseFile(QStringLiteral("d%1/f%2.bin").arg(i % 7).arg(i), kFiftyMegabytes + i);
        QList<QJsonObject> reports;
        const QJsonObject answer = largeFiles({{"root_path", tree.root()}, {"max_results", 3}},
                                              [&](const QJsonObject& report) { reports.append(report); });
        QCOMPARE(answer["scanned_files"].toInteger(), 1000);
        QCOMPARE(fieldOf(answer["files"], "size_bytes"),
                 (QStringList{QString::number(kFiftyMegabytes + 1000), QString::number(kFiftyMegabytes + 999),
                              QString::number(kFiftyMegabytes + 998)}));
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0)["scanned_files"].toInteger(), 500);
        QCOMPARE(reports.at(1)["scanned_files"].toInteger(), 1000);
        // Each file is a hit, so without trimming the count here would be 500. The bound lets the
        // buffer hold the limit of 3 and at most 199 more, 202 in all.
        QVERIFY(reports.at(0)["current_hits"].toInteger() <= 3 + 199);
        QVERIFY(reports.at(0)["current_path"].toString().startsWith(tree.root() + "/d"));
    }

    void largeFileWalkStaysInTheTree()
    {
        test::FileTree outside;
        outside.sparseFile("elsewhere/huge.img", kFiftyMegabytes * 3);
        test::FileTree tree;
        tree.sparseFile("mine.img", kFiftyMegabytes);
        // One link leads to a folder whose file would be the largest hit, the other back to the
        // root. Following the first would list huge.img, following the second would count files
        // again or never end; two scanned files mean that links are neither followed nor counted.
        tree.symlink("linked-folder", outside.path("elsewhere"));
        tree.symlink("loop", tree.root());
        tree.sparseFile("back\\slash.img", kFiftyMegabytes);
        // The trailing slash is repeated in root_path as given, yet must not turn into a double
        // slash in the file paths.
        const QString rootAsWritten = tree.root() + "/";

        const QJsonObject answer = largeFiles({{"root_path", rootAsWritten}});
        QCOMPARE(answer["root_path"].toString(), rootAsWritten);
        QCOMPARE(answer["scanned_files"].toInteger(), 2);
        QStringList paths = fieldOf(answer["files"], "path");
        paths.sort();
        QCOMPARE(paths, (QStringList{tree.path("back\\slash.img"), tree.path("mine.img")})); // a name, not a folder
    }

    void largeFilesOfAMissingRoot_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("missing") << "/no/such/folder";
        // An empty root_path is an error, while leaving the argument out stands for the home
        // folder, as largeFilesWithDefaults shows.
        QTest::newRow("empty") << "";
        QTest::newRow("a file") << QCoreApplication::applicationFilePath();
    }

    void largeFilesOfAMissingRoot()
    {
        QFETCH(QString, root);
        QCOMPARE(failureOf(toolFindLargeFiles, {{"root_path", root}}), "路径不存在: " + root);
    }

    // --- scan_junk ---

    void junkScanListsTheFilledCategories()
    {
        test::JunkFixture machine;
        QList<QJsonObject> reports;
        const QJsonObject scan = toolScanJunk({}, [&](const QJsonObject& report) { reports.append(report); });

        // Category order is that of the tool's table, and categories that are empty do not appear.
        QCOMPARE(fieldOf(scan["categories"], "category_id"),
                 (QStringList{"user_temp", "crash_dumps", "chrome_cache", "jetbrains_cache"}));
        QCOMPARE(scan["category_count"].toInt(), 4);
        QCOMPARE(scan["total_size_bytes"].toInteger(), 6000 + 700 + 500 + 4096);
        QCOMPARE(scan["total_file_count"].toInteger(), 3 + 7 + 1 + 1);
        // The 11296 bytes are about 0.01 MB, which one decimal shows as 0.0, so the exact total is
        // checked in bytes.
        QCOMPARE(scan["total_size_mb"].toDouble(), 0.0);
        QVERIFY(scan["note"].toString().startsWith("清理用 clean_junk 传 category_ids[]; "));

        const QJsonObject dumps = categoryEntry(scan, "crash_dumps");
        QCOMPARE(dumps["category_name"].toString(), "崩溃转储文件");
        QCOMPARE(dumps["group"].toString(), "system");
        QCOMPARE(dumps["safety"].toString(), "safe");
        QCOMPARE(dumps["size_bytes"].toInteger(), 700); // the links out of the folder never count
        QCOMPARE(dumps["file_count"].toInt(), 7);
        QCOMPARE(dumps["sample_paths"].toArray().size(), 5);
        for (const QString& path : texts(dumps["sample_paths"]))
            QVERIFY2(path.startsWith(machine.path("local/CrashDumps/app")), qPrintable(path));

        const QJsonObject ide = categoryEntry(scan, "jetbrains_cache");
        QCOMPARE(ide["group"].toString(), "devtools");
        QCOMPARE(ide["safety"].toString(), "caution");
        // The entry sampled is the folder IdeaIC itself, not the file inside it: the same unit
        // that clean_junk moves.
        QCOMPARE(texts(ide["sample_paths"]), QStringList{machine.path("local/JetBrains/IdeaIC")});
        QCOMPARE(categoryEntry(scan, "chrome_cache")["group"].toString(), "browser");
        QCOMPARE(categoryEntry(scan, "user_temp")["sample_paths"].toArray().size(), 2);

        // One report per table row, before it is measured; the empty shader cache is among them.
        QVERIFY(reports.size() >= 5);
        // index starts at 1 and total equals the number of reports, so none may be left out for an
        // empty category.
        for (int i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports.at(i)["index"].toInt(), i + 1);
            QCOMPARE(reports.at(i)["total"].toInt(), reports.size());
        }
        QCOMPARE(reports.at(1)["scanning_category"].toString(), "崩溃转储文件");
    }

    // --- clean_junk ---

    void cleanRefusesMissingIds_data()
    {
        QTest::addColumn<QJsonObject>("arguments");
        QTest::newRow("missing") << QJsonObject();
        QTest::newRow("empty") << QJsonObject{{"category_ids", QJsonArray()}};
        // A single id given as plain text is refused like a missing list rather than taken as a
        // list of one.
        QTest::newRow("not an array") << QJsonObject{{"category_ids", "crash_dumps"}};
    }

    void cleanRefusesMissingIds()
    {
        QFETCH(QJsonObject, arguments);
        QCOMPARE(failureOf(toolCleanJunk, arguments), "参数 category_ids 不能为空 — 先用 scan_junk 拿 category_id");
    }

    void cleanWithNothingToCleanAsksNobody_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("chromeRuns");
        QTest::addColumn<QString>("note");
        const QString noContent =
            "匹配的分类当前无可清理内容 (可能已清理过, 或 category_id 无效 — 用 scan_junk 确认有效 id)";
        QTest::newRow("blank ids") << QStringList{"", "  "} << false << noContent;
        // Ids are matched with their case, so CRASH_DUMPS is as unknown as no_such. A valid but
        // empty category gets the same note.
        QTest::newRow("unknown and upper-case ids") << QStringList{"no_such", "CRASH_DUMPS"} << false << noContent;
        QTest::newRow("empty category") << QStringList{"d3d_shader"} << false << noContent;
        QTest::newRow("every category blocked")
            << QStringList{"chrome_cache"} << true << "所有匹配分类都因进程运行中被跳过, 请先关闭对应程序再试";
    }

    void cleanWithNothingToCleanAsksNobody()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, chromeRuns);
        QFETCH(QString, note);
        test::JunkFixture machine;
        test::FakePlatform platform;
        // processes has to hold a list before append() can reach into it, so it starts with an
        // empty one.
        platform.processes = QList<ProcessSnapshot>();
        // The name differs in case from the chrome.exe of the next test and still blocks the
        // category.
        if (chromeRuns)
            platform.processes->append(runningProcess(77, "Chrome.EXE"));
        test::ConsentResponder consent(true);
        // With no responder listening, an empty request list below would prove nothing.
        QVERIFY(consent.isListening());

        const QJsonObject answer = toolCleanJunk({{"category_ids", QJsonArray::fromStringList(ids)}}, {});
        QCOMPARE(answer["cleaned"].toBool(), false);
        QCOMPARE(answer["note"].toString(), note);
        // skipped names categories blocked by a process; unknown, blank and empty ones are covered
        // by the note alone.
        QCOMPARE(answer["skipped"].toArray().size(), chromeRuns ? 1 : 0);
        QVERIFY(consent.requests().isEmpty());
        QVERIFY(recycled(platform).isEmpty());
    }

    // Table order whatever the order asked, each category once, a running browser skipped, the
    // user asked once with the totals, then everything in one move.
    void cleanAsksThenMovesInOneCall()
    {
        test::JunkFixture machine;
        test::FakePlatform platform;
        platform.processes = QList<ProcessSnapshot>{runningProcess(77, "chrome.exe")};
        platform.changeResult = ToolResult::success("已移到回收站");
        test::ConsentResponder consent(true);

        // The ids exercise the tidying of the input: spaces around crash_dumps are trimmed, its
        // second mention is dropped, the number 7 is ignored, and jetbrains_cache moves behind
        // crash_dumps because the table lists it later.
        const QJsonObject answer = toolCleanJunk(
            {{"category_ids", QJsonArray{"jetbrains_cache", " crash_dumps ", "chrome_cache", "crash_dumps", 7}},
             {"reason", "磁盘快满了"}},
            {});
        QCOMPARE(answer["cleaned"].toBool(), true);
        QCOMPARE(answer["message"].toString(), "已移到回收站");
        // Only the two categories that moved count: 700 + 4096 = 4796 bytes and 7 + 1 = 8 files;
        // the skipped chrome_cache adds nothing.
        QCOMPARE(answer["freed_bytes"].toInteger(), 700 + 4096);
        QCOMPARE(answer["freed_mb"].toDouble(), 0.0);
        QCOMPARE(answer["file_count"].toInteger(), 8);
        QCOMPARE(fieldOf(answer["categories"], "category_id"), (QStringList{"crash_dumps", "jetbrains_cache"}));
        QCOMPARE(fieldOf(answer["categories"], "size_bytes"), (QStringList{"700", "4096"}));
        QCOMPARE(
            answer["skipped"].toArray(),
            (QJsonArray{QJsonObject{{"category_id", "chrome_cache"}, {"reason", "进程运行中, 请先关闭: chrome.exe"}}}));

        QCOMPARE(consent.requests().size(), 1);
        const QJsonObject request = consent.requests().constFirst();
        QCOMPARE(request["action"].toString(), "clean_junk");
        QCOMPARE(request["title"].toString(), "清理磁盘垃圾");
        QCOMPARE(request["summary"].toString(), "AI 请求清理 2 类垃圾 (共 8 个文件, 约 0.0 MB) 到回收站");
        QCOMPARE(request["detail"].toString(),
                 "将移到回收站 (可从回收站恢复) 的分类:\n"
                 "  - 崩溃转储文件 (0.0 MB, 7 项)\n"
                 "  - JetBrains IDE 缓存 (0.0 MB, 1 项)");
        QCOMPARE(request["reason"].toString(), "磁盘快满了");

        const QList<QStringList> moves = recycled(platform);
        QCOMPARE(moves.size(), 1);
        QStringList expected;
        for (int i = 1; i <= 7; ++i)
            expected.append(machine.path(QStringLiteral("local/CrashDumps/app%1.dmp").arg(i)));
        expected.append(machine.path("local/JetBrains/IdeaIC"));
        QStringList moved = moves.constFirst();
        // The last entry is kept out of the sort, which also checks that table order puts the IDE
        // folder after all the dumps.
        std::sort(moved.begin(), moved.end() - 1); // the folder's listing order is not defined
        QCOMPARE(moved, expected);
    }

    void cleanSizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("summaryMegabytes");
        // The detail line changes its form with the size: one decimal at 50 MB, none at 150, and
        // gigabytes with two decimals at 2048 / 1024 = 2.00. The summary stays in megabytes with
        // one decimal.
        QTest::newRow("exactly 50 MB") << kFiftyMegabytes << "50.0 MB"
                                       << "50.0";
        QTest::newRow("150 MB") << qint64(150) * 1048576 << "150 MB"
                                << "150.0";
        QTest::newRow("2048 MB") << qint64(2048) * 1048576 << "2.00 GB"
                                 << "2048.0";
    }

    void cleanSizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, line);
        QFETCH(QString, summaryMegabytes);
        test::JunkFixture machine;
        machine.tree().sparseFile("local/pip/cache/wheel.whl", bytes);
        test::FakePlatform platform;
        test::ConsentResponder consent(true);

        // The platform double is given no result for the move, so the call fails as unsupported.
        // By then the user has been asked, which is what makes the texts readable from the
        // request.
        QCOMPARE(failureOf(toolCleanJunk, {{"category_ids", QJsonArray{"pip_cache"}}}), "当前平台不支持回收站删除");
        QCOMPARE(consent.requests().size(), 1);
        QCOMPARE(consent.requests().constFirst()["summary"].toString(),
                 "AI 请求清理 1 类垃圾 (共 1 个文件, 约 " + summaryMegabytes + " MB) 到回收站");
        QCOMPARE(consent.requests().constFirst()["detail"].toString(),
                 "将移到回收站 (可从回收站恢复) 的分类:\n  - pip 缓存 (" + line + ", 1 项)");
    }

    void cleanRefusedChangesNothing_data()
    {
        QTest::addColumn<QString>("replyMessage");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << "用户拒绝了此操作"
                                 << "用户拒绝了此操作";
        // An empty message from the responder must not reach the caller as an empty failure, so
        // the tool puts its own text in its place.
        QTest::newRow("refused without a word") << ""
                                                << "用户未授权此操作";
    }

    void cleanRefusedChangesNothing()
    {
        QFETCH(QString, replyMessage);
        QFETCH(QString, failure);
        test::JunkFixture machine;
        test::FakePlatform platform;
        platform.changeResult = ToolResult::success();
        test::ConsentResponder consent(false, replyMessage);
        QCOMPARE(failureOf(toolCleanJunk, {{"category_ids", QJsonArray{"crash_dumps"}}}), failure);
        QVERIFY(recycled(platform).isEmpty());
    }

    // What the user agreed to is checked again at the moment of the move: an entry, or the
    // category folder itself, that turned into a link out of it while the dialog was open
    // stays where it is, and so does what the link leads to.
    void cleanRechecksBeforeTheMove_data()
    {
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("an entry") << "local/JetBrains/Rider" << QStringList{"local/JetBrains/IdeaIC"};
        // With local/JetBrains itself a link to outside, the path local/JetBrains/IdeaIC still
        // exists and leads to outside/IdeaIC. Checking the entry alone would therefore accept it,
        // yet nothing may move.
        QTest::newRow("the category folder") << "local/JetBrains" << QStringList();
    }

    void cleanRechecksBeforeTheMove()
    {
        QFETCH(QString, swapped);
        QFETCH(QStringList, moved);
        test::JunkFixture machine;
        machine.tree().file("local/JetBrains/Rider/caches.bin", 10);
        // Behind the link lies an entry of the same name as one that was measured.
        machine.tree().file("outside/IdeaIC/work.txt", 10);
        test::FakePlatform platform;
        platform.changeResult = ToolResult::success();
        test::ConsentResponder consent(true);
        // Runs after the request has reached the responder and before the answer goes back, which
        // places the swap between measuring and moving.
        consent.beforeReply = [&](const QJsonObject&) {
            QDir(machine.path(swapped)).removeRecursively();
            QFile::link(machine.path("outside"), machine.path(swapped));
        };

        const QJsonObject answer = toolCleanJunk({{"category_ids", QJsonArray{"jetbrains_cache"}}}, {});
        QCOMPARE(consent.requests().size(), 1);
        QCOMPARE(answer["cleaned"].toBool(), !moved.isEmpty());
        QList<QStringList> expected;
        if (!moved.isEmpty())
            expected.append({machine.path(moved.constFirst())});
        QCOMPARE(recycled(platform), expected);
        QCOMPARE(namesBelow(machine.path("outside")), (QStringList{"IdeaIC", "secret.txt"}));
    }

    // The answer counts what moved, through the tool's real call: a category whose folder
    // changed while the dialog was open moves nothing and is named under `skipped`, one that
    // lost an entry counts what is left of it.
    void cleanCountsOnlyWhatMoved_data()
    {
        QTest::addColumn<QJsonArray>("ids");
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<bool>("cleaned");
        QTest::addColumn<qint64>("freedBytes");
        QTest::addColumn<qint64>("fileCount");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("skipped");
        const QJsonArray both{"crash_dumps", "jetbrains_cache"};
        QTest::newRow("the only folder") << QJsonArray{"jetbrains_cache"} << "local/JetBrains" << false << qint64(0)
                                         << qint64(0) << QStringList() << QStringList{"jetbrains_cache"};
        QTest::newRow("one of two folders") << both << "local/JetBrains" << true << qint64(700) << qint64(7)
                                            << QStringList{"crash_dumps"} << QStringList{"jetbrains_cache"};
        // Of seven dumps at 100 bytes each, six are left: 600 + 4096 bytes and 6 + 1 files. The
        // category lost an entry but still moved, so it is not listed as skipped.
        QTest::newRow("an entry") << both << "local/CrashDumps/app1.dmp" << true << qint64(600 + 4096) << qint64(6 + 1)
                                  << QStringList{"crash_dumps", "jetbrains_cache"} << QStringList();
    }

    void cleanCountsOnlyWhatMoved()
    {
        QFETCH(QJsonArray, ids);
        QFETCH(QString, swapped);
        QFETCH(bool, cleaned);
        QFETCH(qint64, freedBytes);
        QFETCH(qint64, fileCount);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, skipped);
        test::JunkFixture machine;
        test::FakePlatform platform;
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        test::ConsentResponder consent(true);
        consent.beforeReply = [&](const QJsonObject&) {
            const QString path = machine.path(swapped);
            // The swapped path is a folder in two rows and a file in the third, and each kind
            // needs its own way of removal before the link can take the name.
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
            QFile::link(machine.path("outside"), path);
        };

        const test::ToolOutcome outcome = test::callTool("clean_junk", {{"category_ids", ids}});
        QVERIFY2(!outcome.failed, qPrintable(outcome.failure));
        const QJsonObject answer = outcome.result;
        QCOMPARE(consent.requests().size(), 1);
        QCOMPARE(answer["cleaned"].toBool(), cleaned);
        if (cleaned) {
            QCOMPARE(answer["freed_bytes"].toInteger(), freedBytes);
            QCOMPARE(answer["file_count"].toInteger(), fileCount);
            QCOMPARE(fieldOf(answer["categories"], "category_id"), categories);
            // The listed sizes must add up to freed_bytes; a category still showing its size from
            // before the dialog would break the sum.
            qint64 listedBytes = 0;
            for (const QString& size : fieldOf(answer["categories"], "size_bytes"))
                listedBytes += size.toLongLong();
            QCOMPARE(listedBytes, freedBytes);
            QCOMPARE(recycled(platform).size(), 1);
            QVERIFY(!recycled(platform).constFirst().contains(machine.path(swapped)));
        } else {
            QCOMPARE(answer["note"].toString(), "分类目录已变化, 未移动任何文件, 请重新扫描");
            QVERIFY(recycled(platform).isEmpty());
        }
        QCOMPARE(fieldOf(answer["skipped"], "category_id"), skipped);
        for (const QString& reason : fieldOf(answer["skipped"], "reason"))
            QCOMPARE(reason, "分类目录已变化, 未移动任何文件, 请重新扫描");
    }

    void cleanOnLinuxFailsAfterConsentAndKeepsEverything()
    {
        test::JunkFixture machine;
        // No platform double here: the call reaches the real Linux platform, which refuses the
        // move. The user is asked first, and the failure after the consent must leave both folders
        // as they were.
        test::ConsentResponder consent(true);
        const QStringList before = namesBelow(machine.path("local/CrashDumps"));
        QCOMPARE(failureOf(toolCleanJunk, {{"category_ids", QJsonArray{"crash_dumps", "jetbrains_cache"}}}),
                 "当前平台不支持回收站删除");
        QCOMPARE(consent.requests().size(), 1);
        QCOMPARE(namesBelow(machine.path("local/CrashDumps")), before);
        QVERIFY(QFileInfo::exists(machine.path("local/JetBrains/IdeaIC/index.dat")));
    }

    // --- verify_signatures ---

    void signaturesOfGivenPaths()
    {
        test::FakePlatform platform;
        platform.signatureStatuses = {{"/sig/signed.exe", SignatureStatus::Signed},
                                      {"/sig/broken.exe", SignatureStatus::Invalid},
                                      {"/sig/plain.exe", SignatureStatus::Unsigned},
                                      {"/sig/odd.exe", 9}};
        platform.signers = {{"/sig/signed.exe", "Contoso Ltd"}, {"/sig/plain.exe", "Nobody"}};
        // Nine values go in and six are checked: the empty text, the number and the repeated
        // signed.exe fall out. The upper-case path is a different path and is kept.
        const QJsonArray paths{"/sig/signed.exe",  "/sig/broken.exe", "", "/sig/plain.exe", "/sig/signed.exe",
                               "/sig/unknown.exe", "/sig/odd.exe",    42, "/SIG/SIGNED.EXE"};

        QJsonObject answer = toolVerifySignatures({{"paths", paths}, {"include_signer", true}}, {});
        QCOMPARE(answer["total"].toInt(), 6);
        QCOMPARE(answer["trusted"].toInt(), 1);
        QCOMPARE(answer["untrusted"].toInt(), 1);
        QCOMPARE(answer["unsigned"].toInt(), 1);
        QCOMPARE(answer["unknown"].toInt(), 3);
        QCOMPARE(fieldOf(answer["results"], "path"),
                 (QStringList{"/sig/signed.exe", "/sig/broken.exe", "/sig/plain.exe", "/sig/unknown.exe",
                              "/sig/odd.exe", "/SIG/SIGNED.EXE"}));
        // odd.exe, with the status 9, is counted as unknown but gets an empty label; a path the
        // double has no status for is labelled as unknown.
        QCOMPARE(fieldOf(answer["results"], "signature"),
                 (QStringList{"已签名 ✓", "签名无效", "未签名", "未知", "", "未知"}));
        // plain.exe has a signer in the double, yet none is shown: of these files only the one
        // with a signed status gets a name.
        QCOMPARE(fieldOf(answer["results"], "signer"), (QStringList{"Contoso Ltd", "", "", "", "", ""}));
        QVERIFY(!answer.contains("note"));

        answer = toolVerifySignatures({{"paths", paths}, {"only_suspicious", true}}, {});
        // The counters still cover all six paths; only results[] is filtered, from six to five.
        QCOMPARE(answer["trusted"].toInt(), 1);
        QCOMPARE(answer["omitted_trusted"].toInt(), 1);
        QCOMPARE(answer["only_suspicious"].toBool(), true);
        QCOMPARE(answer["note"].toString(),
                 "only_suspicious=true: results[] 仅含非 Trusted 条目, 已省略 1 个已签名进程");
        QVERIFY(!fieldOf(answer["results"], "path").contains("/sig/signed.exe"));
        QCOMPARE(answer["results"].toArray().size(), 5);
        QVERIFY(!answer["results"][0].toObject().contains("signer"));
    }

    void signatureProgressEveryTwentyPaths()
    {
        test::FakePlatform platform;
        QJsonArray paths;
        for (int i = 0; i < 45; ++i)
            paths.append(QStringLiteral("/progress/%1.exe").arg(i));
        QList<QJsonObject> reports;
        toolVerifySignatures({{"paths", paths}, {"only_suspicious", true}},
                             [&](const QJsonObject& report) { reports.append(report); });
        // 45 paths give reports after 20 and 40; the last five end without one.
        QCOMPARE(reports, (QList<QJsonObject>{{{"verified", 20}, {"total", 45}}, {{"verified", 40}, {"total", 45}}}));
    }

    void signaturesOfRunningProcesses()
    {
        test::FakePlatform platform;
        // The four processes give two paths: the empty one is passed over and the second
        // /run/a.exe is a repeat. An empty paths list counts as none given.
        platform.processes =
            QList<ProcessSnapshot>{runningProcess(10, "p", "/run/a.exe"), runningProcess(11, "p", ""),
                                   runningProcess(12, "p", "/run/b.exe"), runningProcess(13, "p", "/run/a.exe")};
        const QJsonObject answer = toolVerifySignatures({{"paths", QJsonArray()}}, {});
        QCOMPARE(fieldOf(answer["results"], "path"), (QStringList{"/run/a.exe", "/run/b.exe"}));

        platform.processes = QList<ProcessSnapshot>();
        // The whole object is compared, so with nothing to verify the answer carries no counter
        // besides total.
        QCOMPARE(toolVerifySignatures({}, {}),
                 (QJsonObject{{"total", 0},
                              {"results", QJsonArray()},
                              {"note", "无可验签路径 (入参 paths 为空且无可读 exe 路径的进程)"}}));
    }

    // --- unlock_file ---

    void unlockFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing") << ""
                                 << "参数 path 不能为空";
        QTest::newRow("blank") << "  \t"
                               << "参数 path 不能为空";
        // The failure names the path without its surrounding spaces, so trimming comes before the
        // existence check.
        QTest::newRow("nothing there") << " /no/such/file.txt "
                                       << "路径不存在: /no/such/file.txt";
        // An existing file passes both path checks, so the failure comes from the platform limit.
        QTest::newRow("an existing file on Linux")
            << QCoreApplication::applicationFilePath() << "FileUnlockService 仅支持 Windows 10+";
    }

    void unlockFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        // Would agree if asked; the empty request list shows that each failure comes before the
        // consent.
        test::ConsentResponder consent(true);
        QCOMPARE(failureOf(toolUnlockFile, {{"path", path}}), failure);
        QVERIFY(consent.requests().isEmpty());
    }
};

TAMBERLODE_TEST_MAIN(TestFileTools)
#include "tst_filetools.moc"
