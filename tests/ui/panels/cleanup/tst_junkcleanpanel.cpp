/*
 * Takes the junk page through scan, choice, consent and clean on real files in a sandboxed home
 * and temp folder. init() lays out four categories of known size, scan() runs the page's own scan
 * thread to its end, and the tests then compare ids, check marks, size texts and the paths handed
 * to the platform. Consent and warning dialogs block inside the click that opens them, so a dialog
 * driver has to be given its answers before the click. FakePlatform takes the place of the recycle
 * bin where a test needs it to succeed or needs a list of running processes. TMPDIR and the home
 * folder belong to the whole process, so they are set up and put back around every test.
 */
#include "CleanupPageDriver.h"
#include "gui/Theme.h"
#include "scanners/JunkCategories.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/GuiTestMain.h"
#include "support/JunkEnvironment.h"
#include "support/ModalDialogDriver.h"
#include "support/QueuedCallWatcher.h"
#include "support/WidgetShot.h"
#include "ui/panels/cleanup/JunkCleanPanel.h"
#include "ui/panels/cleanup/JunkModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>

#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Status after a scan that found something. A refused or failed clean has to leave it standing.
const QString kCleanHint = QStringLiteral("扫描完成 · 已默认勾选安全项, 确认后点「清理选中」");

QTableView* tableOf(QWidget* page)
{
    return page->findChild<QTableView*>();
}
JunkModel* modelOf(QWidget* page)
{
    return page->findChild<JunkModel*>();
}
QLabel* statusOf(QWidget* page)
{
    return page->findChild<QLabel*>(QStringLiteral("status"));
}

// Ids from top to bottom, so comparing the list checks the order as well as which rows are there.
QStringList shownIds(QWidget* page)
{
    QStringList ids;
    for (int row = 0; row < modelOf(page)->rowCount(); ++row)
        ids << modelOf(page)->idAt(row);
    return ids;
}

// The numbers are those of Qt::CheckState: 0 unchecked, 2 checked.
QList<int> checkStates(QWidget* page)
{
    QList<int> states;
    for (int row = 0; row < modelOf(page)->rowCount(); ++row)
        states << modelOf(page)->index(row, 0).data(Qt::CheckStateRole).toInt();
    return states;
}

// The first text also covers a scan that found nothing, as that status begins the same way.
bool scanEnded(QWidget* page)
{
    const QString status = textOf(page, "status");
    return status.startsWith(QStringLiteral("扫描完成")) || status == QStringLiteral("已取消扫描");
}

// Starts a scan and waits for its end and for its thread to have gone, so a next one may start.
void scan(JunkCleanPanel& page)
{
    button(&page, QStringLiteral("开始扫描"))->click();
    QVERIFY(QTest::qWaitFor([&] { return scanEnded(&page); }, 20000));
    QTest::qWait(50);
}

// For tests that fill the model without a scan. Safety stays at JunkItem's default, and the sample
// path is a made-up one that only has to differ from row to row.
JunkItem fixtureItem(const QString& id, const QString& name, qint64 size, int files, const QStringList& blocking)
{
    JunkItem item;
    item.id = id;
    item.name = name;
    item.sizeBytes = size;
    item.fileCount = files;
    item.samplePaths = {QStringLiteral("/nowhere/%1").arg(id)};
    item.blockingProcesses = blocking;
    return item;
}

} // namespace

class TestJunkCleanPanel : public QObject {
    Q_OBJECT

private:
    // TMPDIR as the test program started with it. It is read once, before init() first points the
    // variable elsewhere.
    QByteArray m_sandboxTemp;
    std::unique_ptr<FileTree> m_outside; // what no clean may reach
    // Its tmp folder is TMPDIR while a test runs. The files under the home folder are written
    // through it too, by absolute path.
    std::unique_ptr<FileTree> m_tree;

    QString home(const QString& relative) const { return QDir::homePath() + QLatin1Char('/') + relative; }
    // An empty argument gives the temp folder itself, which scanFindingNothing() uses to empty it.
    QString temp(const QString& relative) const { return m_tree->path(QStringLiteral("tmp/") + relative); }

    // A link to a folder outside every junk folder, holding a file of the same name as the
    // scan listed, put where `path` was.
    void swapForOutsideLink(const QString& path, const QString& listedName)
    {
        // listedName becomes an entry of the outside folder, so a listed path still resolves after
        // the swap. With .gradle/caches replaced, .gradle/caches/modules exists as before but now
        // lies in the outside folder, so a check for existence alone would let it pass.
        const QString precious = m_outside->file(QStringLiteral("precious/%1/keep.txt").arg(listedName), "keep");
        // A folder and a file need different calls to remove them, and the old entry must be gone
        // before the link can take its name.
        if (QFileInfo(path).isDir())
            QVERIFY(QDir(path).removeRecursively());
        else
            QVERIFY(QFile::remove(path));
        m_tree->symlink(path, m_outside->path(QStringLiteral("precious")));
        // Shows that making the swap did not itself touch the outside file, so a later loss could
        // only come from the clean.
        QVERIFY(QFile::exists(precious));
    }

private slots:
    void initTestCase() { m_sandboxTemp = qgetenv("TMPDIR"); }

    // Four categories: user_temp (system, safe), gradle_cache and generic_cache (developer
    // tools, safe) and maven_repo (developer tools, caution).
    void init()
    {
        clearWindowsBases();
        resetHome();
        // TMPDIR has its starting value while the trees are made, and is pointed at the test's own
        // tmp folder only once the files are in place.
        qputenv("TMPDIR", m_sandboxTemp);
        m_outside = std::make_unique<FileTree>();
        m_tree = std::make_unique<FileTree>();
        // The size texts in the tests come from these files. The 500 bytes in tmp vanish in
        // rounding, so the safe categories make 3 + 1.5 = 4.5 MB, and maven_repo's 2 MB brings the
        // total to 6.5 MB.
        m_tree->file(QStringLiteral("tmp/a.log"), 300);
        m_tree->file(QStringLiteral("tmp/sub/b.bin"), 200);
        m_tree->file(home(QStringLiteral(".gradle/caches/modules/x.jar")), 3 * MiB);
        m_tree->file(home(QStringLiteral(".m2/repository/lib/y.jar")), 2 * MiB);
        m_tree->file(home(QStringLiteral(".cache/fontconfig/z")), 3 * MiB / 2);
        qputenv("TMPDIR", QFile::encodeName(m_tree->path(QStringLiteral("tmp"))));
    }

    void cleanup()
    {
        clearWindowsBases();
        // Put back before the tree goes, so TMPDIR doesn't name a deleted folder.
        qputenv("TMPDIR", m_sandboxTemp);
        m_tree.reset();
        m_outside.reset();
    }

    void initialState()
    {
        JunkCleanPanel page;
        QCOMPARE(textOf(&page, "status"), QStringLiteral("准备就绪"));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("点击「开始扫描」检测可清理的磁盘垃圾"));
        // The page is not shown here, so isVisible() would be false for every button. isHidden()
        // tells that this one was hidden on purpose.
        QVERIFY(button(&page, QStringLiteral("取消"))->isHidden());
        // The label is also the failure message, which tells which button of the loop was wrong.
        for (const char* text : {"全选", "仅选安全项", "取消全选", "清理选中", "AI 复核谨慎项"})
            QVERIFY2(!button(&page, QString::fromUtf8(text))->isEnabled(), text);
        QVERIFY(button(&page, QStringLiteral("开始扫描"))->isEnabled());
        QVERIFY(button(&page, QStringLiteral("打开回收站"))->isEnabled());
        QCOMPARE(tableOf(&page)->model(), modelOf(&page));
    }

    void scanListsTheCategoriesWithSafeOnesChecked()
    {
        JunkCleanPanel page;
        page.show();
        QStringList seen;
        // Collects the status text while the scan runs. The same line may be seen more than once,
        // so repeats are dropped before the comparison below.
        const QueuedCallWatcher watcher(&page, [&] { seen << textOf(&page, "status"); });
        scan(page);

        QCOMPARE(shownIds(&page), QStringList({"user_temp", "gradle_cache", "maven_repo", "generic_cache"}));
        // maven_repo is the caution category and the one that starts unchecked.
        QCOMPARE(checkStates(&page), QList<int>({2, 2, 0, 2}));
        // The scan lists the direct entries of the category folder: sub as a whole, not the b.bin
        // inside it. A clean passes on these same paths.
        QCOMPARE(modelOf(&page)->rowAt(0).samplePaths, QStringList({temp("a.log"), temp("sub")}));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("发现 4 类垃圾 · 共可释放 6.5 MB"));
        QCOMPARE(textOf(&page, "status"), kCleanHint);
        QVERIFY(hasColor(statusOf(&page), themeColorTextSecondary()));

        // One progress line per category of the table, counted from 1.
        QStringList progress;
        static const QRegularExpression line(QStringLiteral("^扫描中… \\(\\d+/\\d+\\) 正在统计「.+」$"));
        for (const QString& status : std::as_const(seen)) {
            if (line.match(status).hasMatch() && !progress.contains(status))
                progress << status;
        }
        // Built from the category table, so a new category needs no change here. The whole table
        // is expected, including categories for which no row appears.
        QStringList expected;
        const QList<JunkCategory> table = junkCategories();
        for (int i = 0; i < table.size(); ++i)
            expected
                << QStringLiteral("扫描中… (%1/%2) 正在统计「%3」").arg(i + 1).arg(table.size()).arg(table.at(i).name);
        QCOMPARE(progress, expected);

        // Found by its text including the size, then kept as a pointer because that text changes
        // with every choice below.
        QPushButton* clean = button(&page, QStringLiteral("清理选中 (4.5 MB)"));
        QVERIFY(clean && clean->isEnabled());
        QVERIFY(button(&page, QStringLiteral("开始扫描"))->isVisible());
        QVERIFY(!button(&page, QStringLiteral("取消"))->isVisible());
        for (const char* text : {"全选", "仅选安全项", "取消全选", "AI 复核谨慎项"})
            QVERIFY2(button(&page, QString::fromUtf8(text))->isEnabled(), text);
        // Row 2 is maven_repo. Selecting a row changes what the AI button offers, but not what is
        // checked for cleaning.
        tableOf(&page)->selectRow(2);
        QVERIFY(button(&page, QStringLiteral("AI 复核选中")));

        // Adds the caution row: 4.5 + 2 = 6.5 MB. With nothing checked, the size leaves the label
        // and the button is disabled.
        button(&page, QStringLiteral("全选"))->click();
        QVERIFY(button(&page, QStringLiteral("清理选中 (6.5 MB)")));
        button(&page, QStringLiteral("取消全选"))->click();
        QVERIFY(!clean->isEnabled());
        QCOMPARE(clean->text(), QStringLiteral("清理选中"));
        button(&page, QStringLiteral("仅选安全项"))->click();
        QCOMPARE(checkStates(&page), QList<int>({2, 2, 0, 2}));
        QCOMPARE(clean->text(), QStringLiteral("清理选中 (4.5 MB)"));
    }

    void scanFindingNothing()
    {
        // Both folders are emptied and made again, so the scan meets empty folders and not a
        // missing home or temp folder.
        QDir(QDir::homePath()).removeRecursively();
        QDir().mkpath(QDir::homePath());
        QVERIFY(QDir(temp(QString())).removeRecursively());
        QVERIFY(QDir().mkpath(temp(QString())));
        JunkCleanPanel page;
        scan(page);
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("未发现可清理的垃圾 · 系统很干净 ✓"));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 无垃圾"));
        for (const char* text : {"全选", "仅选安全项", "取消全选", "清理选中", "AI 复核谨慎项"})
            QVERIFY2(!button(&page, QString::fromUtf8(text))->isEnabled(), text);
        QVERIFY(button(&page, QStringLiteral("打开回收站"))->isEnabled());
    }

    void cancelEndsWithAnEmptyTable()
    {
        // 3000 empty files, 100 in each of 30 folders, give the scan enough work to be still
        // running when cancel is clicked.
        for (int i = 0; i < 3000; ++i)
            m_tree->file(home(QStringLiteral(".cache/d%1/f%2").arg(i % 30).arg(i)), QByteArray());
        JunkCleanPanel page;
        page.show();
        // A row from before, to show that starting a scan clears the table at once and that
        // cancelling doesn't bring it back.
        modelOf(&page)->setRecords({fixtureItem("old", "旧结果", MiB, 1, {})});
        button(&page, QStringLiteral("开始扫描"))->click();
        QVERIFY(button(&page, QStringLiteral("取消"))->isVisible());
        QVERIFY(!button(&page, QStringLiteral("开始扫描"))->isVisible());
        QCOMPARE(modelOf(&page)->rowCount(), 0);
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("扫描中 · 正在统计各类垃圾占用"));
        // No event is handled between the two clicks, so the page can't have received the end of
        // the scan before the cancel.
        button(&page, QStringLiteral("取消"))->click();
        QVERIFY(QTest::qWaitFor([&] { return scanEnded(&page); }, 10000));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已取消扫描"));
        QCOMPARE(modelOf(&page)->rowCount(), 0);
        // Cancelling changes the status line only; the summary keeps the text it got when the scan
        // began.
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("扫描中 · 正在统计各类垃圾占用"));
        QVERIFY(button(&page, QStringLiteral("开始扫描"))->isVisible());
        QVERIFY(!button(&page, QStringLiteral("全选"))->isEnabled());
    }

    void destroyedMidScanReturns()
    {
        for (int i = 0; i < 3000; ++i)
            m_tree->file(home(QStringLiteral(".cache/d%1/f%2").arg(i % 30).arg(i)), QByteArray());
        auto page = std::make_unique<JunkCleanPanel>();
        button(page.get(), QStringLiteral("开始扫描"))->click();
        QElapsedTimer clock;
        clock.start();
        // Destroying the page has to stop the running scan and come back promptly, not wait for
        // all 3000 files. The limit below is in milliseconds.
        page.reset();
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100); // the thread's and the worker's deferred deletions run without the page
    }

    void consentOnLinuxFailsAndKeepsEverything()
    {
        JunkCleanPanel page;
        scan(page);
        // Kept to show that neither a refusal nor a failure changes the summary.
        const QString summary = textOf(&page, "summary");
        {
            // Lives in its own block, so that it is gone before the second driver starts answering
            // dialogs.
            ModalDialogDriver refusing;
            DeleteAnswers refused;
            // Given its answer before the click, because the click doesn't return until the dialog
            // is closed.
            answerDelete(refusing, refused, QStringLiteral("拒绝"));
            button(&page, QStringLiteral("清理选中 (4.5 MB)"))->click();
            QCOMPARE(refusing.dialogsSeen(), 1);
            // Three checked categories with 2 + 1 + 1 = 4 files. The 500 bytes of temp files show
            // as 0.0 MB in the detail, but their 2 items are still counted.
            QCOMPARE(refused.consentSummary,
                     QStringLiteral("即将把 3 类垃圾 (共 4 个文件, 4.5 MB) 移到回收站, 可从回收站恢复。"));
            QCOMPARE(refused.consentDetail,
                     QStringLiteral("将清理以下分类:\n"
                                    "  - 用户临时文件 (0.0 MB, 2 项)\n"
                                    "  - Gradle 缓存 (3.0 MB, 1 项)\n"
                                    "  - 通用 .cache 缓存 (1.5 MB, 1 项)"));
            QCOMPARE(textOf(&page, "status"), kCleanHint);
            QCOMPARE(textOf(&page, "summary"), summary);
            QCOMPARE(checkStates(&page), QList<int>({2, 2, 0, 2}));
        }

        // No FakePlatform here, so consent leads to the real platform code, which refuses on
        // Linux. The second dialog is the warning with its reason.
        ModalDialogDriver granting;
        DeleteAnswers granted;
        answerDelete(granting, granted, QStringLiteral("允许"));
        button(&page, QStringLiteral("清理选中 (4.5 MB)"))->click();
        QCOMPARE(granting.dialogsSeen(), 2);
        QCOMPARE(granted.warningTitle, QStringLiteral("清理失败"));
        QCOMPARE(granted.warningText, QStringLiteral("当前平台不支持回收站删除"));
        QCOMPARE(shownIds(&page).size(), 4);
        QCOMPARE(textOf(&page, "status"), kCleanHint);
        QCOMPARE(textOf(&page, "summary"), summary);
        for (const QString& path : {temp("a.log"), temp("sub/b.bin"), home(".gradle/caches/modules/x.jar")})
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // A successful clean takes the cleaned rows out of the table and reports the freed size; the
    // unchecked maven_repo row stays.
    void consentedCleanMovesExactlyTheListedPaths()
    {
        FakePlatform platform;
        // The result the platform reports for the move; the page's success path depends on it.
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        JunkCleanPanel page;
        scan(page);
        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("清理选中 (4.5 MB)"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        // The entries listed by the scan, in row order: modules and fontconfig as whole folders,
        // not the files in them. All of them go in one call, joined by a bar.
        const QStringList moved{temp("a.log"), temp("sub"), home(".gradle/caches/modules"), home(".cache/fontconfig")};
        QCOMPARE(platform.calls(), QStringList({QStringLiteral("moveToRecycleBin:") + moved.join(QLatin1Char('|'))}));
        QCOMPARE(shownIds(&page), QStringList({"maven_repo"}));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("已清理 4.5 MB · 释放约 4.5 MB · 剩余 1 类"));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("✓ 已移到回收站, 释放约 4.5 MB (可在回收站恢复)"));
        QVERIFY(hasColor(statusOf(&page), themeColorSuccess()));
        // The one row left is unchecked, so the label has no size and the button is off.
        QPushButton* clean = button(&page, QStringLiteral("清理选中"));
        QVERIFY(clean && !clean->isEnabled());
    }

    // What moves is counted, and only that: the freed size leaves out whatever stayed.
    void changedPathsAreNotPassed_data()
    {
        // Chooses what is swapped between scan and clean; the other columns hold what must come of
        // it.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("gradleOnly");
        QTest::addColumn<QStringList>("moved"); // "T:" temp, "H:" home
        QTest::addColumn<QStringList>("rowsLeft");
        QTest::addColumn<QString>("freed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("droppedNote"); // after the freed size in the status line
        const QString gradleDropped = QStringLiteral(" · 分类目录已变化, 未移动: Gradle 缓存");
        // A link in place of .gradle/caches holds back that category alone. The other two are
        // moved, 500 bytes and 1.5 MB, and the gradle row stays with a note in the status line.
        QTest::newRow("category folder swapped for a link")
            << "folder" << false << QStringList{"T:a.log", "T:sub", "H:.cache/fontconfig"}
            << QStringList{"gradle_cache", "maven_repo"} << "1.5 MB"
            << "" << gradleDropped;
        QTest::newRow("listed folder swapped for a link")
            << "file" << false << QStringList{"T:a.log", "T:sub", "H:.cache/fontconfig"}
            << QStringList{"gradle_cache", "maven_repo"} << "1.5 MB"
            << "" << gradleDropped;
        // Only a.log is held back. The rest of user_temp still moves, so its row goes and no note
        // appears; the 300 bytes are too few to change the 4.5 MB.
        QTest::newRow("listed file swapped for a link")
            << "temp file" << false << QStringList{"T:sub", "H:.gradle/caches/modules", "H:.cache/fontconfig"}
            << QStringList{"maven_repo"} << "4.5 MB"
            << ""
            << "";
        // The swapped file held 2 MB. Counting it would give 6.5 MB, so the expected 4.5 MB shows
        // that a file held back is left out of the freed size.
        QTest::newRow("large listed file swapped for a link")
            << "large temp file" << false
            << QStringList{"T:a.log", "T:sub", "H:.gradle/caches/modules", "H:.cache/fontconfig"}
            << QStringList{"maven_repo"} << "4.5 MB"
            << ""
            << "";
        // With gradle_cache alone checked and its folder swapped, no path remains. The platform
        // isn't called, all four rows stay, and a warning asks for a new scan.
        QTest::newRow("nothing left") << "folder" << true << QStringList{}
                                      << QStringList{"user_temp", "gradle_cache", "maven_repo", "generic_cache"} << ""
                                      << "分类目录已变化, 未移动任何文件, 请重新扫描"
                                      << "";
    }

    void changedPathsAreNotPassed()
    {
        QFETCH(QString, change);
        QFETCH(bool, gradleOnly);
        QFETCH(QStringList, moved);
        QFETCH(QStringList, rowsLeft);
        QFETCH(QString, freed);
        QFETCH(QString, warning);
        QFETCH(QString, droppedNote);
        FakePlatform platform;
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        // Has to exist before the scan, or it would not be among the listed paths.
        if (change == QStringLiteral("large temp file"))
            m_tree->file(QStringLiteral("tmp/large.log"), 2 * MiB);
        JunkCleanPanel page;
        scan(page);
        // Sets the one check mark through the model, the way the table's check box does.
        if (gradleOnly) {
            button(&page, QStringLiteral("取消全选"))->click();
            JunkModel* model = modelOf(&page);
            model->setData(model->index(model->indexOfId(QStringLiteral("gradle_cache")), 0), Qt::Checked,
                           Qt::CheckStateRole);
        }
        const QString summary = textOf(&page, "summary");
        // The swap comes after the scan and before the click, so the page holds a list that no
        // longer matches the disk.
        if (change == QStringLiteral("folder"))
            swapForOutsideLink(home(QStringLiteral(".gradle/caches")), QStringLiteral("modules"));
        else if (change == QStringLiteral("file"))
            swapForOutsideLink(home(QStringLiteral(".gradle/caches/modules")), QStringLiteral("x.jar"));
        else if (change == QStringLiteral("temp file"))
            swapForOutsideLink(temp(QStringLiteral("a.log")), QStringLiteral("a"));
        else
            swapForOutsideLink(temp(QStringLiteral("large.log")), QStringLiteral("large"));

        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        QPushButton* clean = nullptr;
        // The size in the label differs from case to case, so the search stops at the opening
        // bracket. That also passes over a label without a size, which would mean a disabled
        // button.
        for (QPushButton* candidate : page.findChildren<QPushButton*>()) {
            if (candidate->text().startsWith(QStringLiteral("清理选中 (")))
                clean = candidate;
        }
        QVERIFY(clean);
        clean->click();
        // The order of a folder's entries is the file system's.
        QStringList paths;
        for (const QString& key : std::as_const(moved))
            paths << (key.startsWith(QStringLiteral("T:")) ? temp(key.mid(2)) : home(key.mid(2)));
        QStringList passed;
        // Cuts the call's name off and splits the rest back into paths. Both lists are sorted
        // before they are compared.
        for (const QString& call : platform.calls())
            passed << call.mid(QStringLiteral("moveToRecycleBin:").size()).split(QLatin1Char('|'));
        // When nothing may be moved there must be no call at all, not one with an empty list.
        QCOMPARE(platform.calls().size(), paths.isEmpty() ? 0 : 1);
        paths.sort();
        passed.sort();
        QCOMPARE(passed, paths);
        QCOMPARE(shownIds(&page), rowsLeft);
        QCOMPARE(answers.warningTitle, warning.isEmpty() ? QString() : QStringLiteral("清理失败"));
        QCOMPARE(answers.warningText, warning);
        if (warning.isEmpty())
            QCOMPARE(textOf(&page, "status"),
                     QStringLiteral("✓ 已移到回收站, 释放约 %1 (可在回收站恢复)").arg(freed) + droppedNote);
        else
            QCOMPARE(textOf(&page, "summary"), summary);
        // The outside folder still has its one entry, so nothing was taken from it through the
        // link.
        const QList<QString> outside =
            QDir(m_outside->path(QStringLiteral("precious"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(outside.size(), 1);
    }

    // A category whose program is running is left out of the clean, while the others go on to
    // consent.
    void runningProgramsHoldTheirCategories()
    {
        FakePlatform platform;
        ProcessSnapshot chrome;
        chrome.pid = 42;
        // In capitals on purpose: it has to match the category's "chrome.exe" regardless of case.
        chrome.name = QStringLiteral("CHROME.EXE");
        platform.processes = QList<ProcessSnapshot>{chrome};
        JunkCleanPanel page;
        JunkModel* model = modelOf(&page);
        // Two programs would hold the second category, but only chrome.exe is running, so only
        // that one is named in the messages.
        model->setRecords({fixtureItem("user_temp", "用户临时文件", MiB, 3, {}),
                           fixtureItem("chrome_cache", "Chrome 缓存", 2 * MiB, 5, {"chrome.exe", "msedge.exe"})});

        // Only the held one checked: nothing can be cleaned, and no consent is asked.
        model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        {
            ModalDialogDriver driver;
            QString title;
            QString text;
            // Reads title and text while the dialog is open, then accepts it so that the click
            // below can return.
            driver.then([&](QDialog* dialog) {
                title = dialog->windowTitle();
                text = qobject_cast<QMessageBox*>(dialog)->text();
                dialog->accept();
            });
            button(&page, QStringLiteral("清理选中 (2.0 MB)"))->click();
            QCOMPARE(driver.dialogsSeen(), 1);
            QCOMPARE(title, QStringLiteral("无法清理"));
            QCOMPARE(text, QStringLiteral("选中的项目都需要先关闭对应程序：\n  - Chrome 缓存：chrome.exe 正在运行"));
        }

        // The button counts both checked rows, 1 + 2 = 3.0 MB, while the consent text counts just
        // the 1.0 MB that can go and lists the held category as skipped.
        model->setAllChecked(true);
        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("拒绝"));
        button(&page, QStringLiteral("清理选中 (3.0 MB)"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(answers.consentSummary,
                 QStringLiteral("即将把 1 类垃圾 (共 3 个文件, 1.0 MB) 移到回收站, 可从回收站恢复。"));
        QCOMPARE(answers.consentDetail,
                 QStringLiteral("将清理以下分类:\n  - 用户临时文件 (1.0 MB, 3 项)\n\n"
                                "已跳过(程序运行中):\n  - Chrome 缓存：chrome.exe 正在运行"));
        QCOMPARE(platform.calls(), QStringList());
        QCOMPARE(shownIds(&page), QStringList({"user_temp", "chrome_cache"}));
    }

    void contextMenuAndExplain()
    {
        JunkCleanPanel page;
        page.resize(1100, 720);
        // The table has to be laid out on screen, since the clicks below are placed by the
        // rectangles of its rows.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        modelOf(&page)->setRecords(
            {fixtureItem("user_temp", "用户临时文件", MiB, 3, {}), fixtureItem("prefetch", "预读取", MiB, 2, {})});
        QSignalSpy explained(&page, &JunkCleanPanel::explainJunkRequested);
        QTableView* table = tableOf(&page);
        // Looks the menu up anew each time, because it doesn't exist until a right click on a row
        // has made it.
        const auto menu = [&page] { return page.findChild<QMenu*>(QStringLiteral("junkContextMenu")); };

        const QRect lastRow = table->visualRect(modelOf(&page)->index(1, 2));
        // 40 pixels below the last row is empty table, where a right click opens no menu and
        // selects nothing.
        emit table->customContextMenuRequested(QPoint(lastRow.center().x(), lastRow.bottom() + 40));
        QVERIFY(!menu());
        QVERIFY(table->selectionModel()->selectedRows().isEmpty());

        // A right click on a row selects it first, so the menu's actions and the AI button refer
        // to the same row.
        emit table->customContextMenuRequested(lastRow.center());
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 1);
        QVERIFY(button(&page, QStringLiteral("AI 复核选中")));
        QVERIFY(menu());
        QStringList texts;
        for (QAction* action : menu()->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"AI 复核此项", "在 AI 对话中追问…"}));
        QVERIFY(menu()->actions().at(0)->isEnabled());
        menu()->actions().at(1)->trigger();
        QCOMPARE(explained.size(), 1);
        QCOMPARE(explained.first().first().value<JunkItem>().id, QStringLiteral("prefetch"));
        menu()->close();

        // The slot no control is connected to: the selected row, or nothing without one.
        QVERIFY(QMetaObject::invokeMethod(&page, "onExplainClicked"));
        QCOMPARE(explained.size(), 2);
        QCOMPARE(explained.last().first().value<JunkItem>().name, QStringLiteral("预读取"));
        table->clearSelection();
        QVERIFY(QMetaObject::invokeMethod(&page, "onExplainClicked"));
        // Still 2: without a selected row the slot sends nothing.
        QCOMPARE(explained.size(), 2);
    }

    // Works without a scan, as the button doesn't depend on one. Opening fails in the test
    // environment, and the status line then says how to get there by hand.
    void openingTheRecycleBinFailsHere()
    {
        JunkCleanPanel page;
        button(&page, QStringLiteral("打开回收站"))->click();
        QCOMPARE(textOf(&page, "status"), QStringLiteral("打开回收站失败, 可手动从桌面进入回收站"));
        QVERIFY(hasColor(statusOf(&page), themeColorDanger()));
    }

    // Drawn on Xvfb (tst_junkcleanpanel_xvfb) for a person to look at; offscreen it only checks the colours.
    void picturesInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            WidgetShot::useTheme(mode);
            JunkCleanPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            scan(page);
            // Row 2 is maven_repo, the caution row, whose advice must have the warning colour of
            // the current theme.
            tableOf(&page)->selectRow(2);
            const QModelIndex advice = modelOf(&page)->index(2, JunkModel::AdviceColumn);
            QCOMPARE(advice.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(themeColorWarning()));
            QCoreApplication::processEvents();
            const QString path = WidgetShot::save(&page, QStringLiteral("junk-clean-panel-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
        // The theme applies to the whole program, so light is put back after the dark pass.
        WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestJunkCleanPanel)
#include "tst_junkcleanpanel.moc"
