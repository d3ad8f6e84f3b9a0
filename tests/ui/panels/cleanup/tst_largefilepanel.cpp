/*
 * Drives a LargeFilePanel the way a user would, by filling its fields and clicking its buttons,
 * then checks the texts, colours, rows, clipboard and signals that follow. Rows get into the table
 * by a real scan of a file tree built for the test, or straight into the model where no scan is of
 * interest. A scan runs on its own thread, so the tests start it, wait in the event loop for the
 * summary to show a result, and then look. Deletes go through modal dialogs, whose answers are
 * prepared before the click; a FakePlatform records what would have been moved to the recycle bin.
 */
#include "CleanupPageDriver.h"
#include "core/DisplayFormatters.h"
#include "gui/Theme.h"
#include "scanners/ScannerRecords.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/QueuedCallWatcher.h"
#include "support/WidgetShot.h"
#include "ui/panels/cleanup/LargeFileModel.h"
#include "ui/panels/cleanup/LargeFilePanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace tamberlode;
using tamberlode::test::FakePlatform;
using tamberlode::test::FileTree;
using tamberlode::test::ModalDialogDriver;
using namespace tamberlode::test;

namespace {

// Both units are qint64 so that their products stay in 64-bit arithmetic: 6 * GiB is 6442450944,
// and 2 * GiB would already overflow a 32-bit int.
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;

// A scan root beside the test program rather than in the temporary folder: a path through
// "/tmp/" would make every file safe to delete and hide the other two advices.
class ScanRoot {
public:
    // applicationDirPath() needs the application object to exist, so a ScanRoot belongs inside a
    // test and not in a static. QTemporaryDir replaces the XXXXXX with random characters, which
    // keeps two roots apart.
    ScanRoot()
        : m_dir(QCoreApplication::applicationDirPath() + QStringLiteral("/scanroot-XXXXXX"))
    {
    }
    QString path() const { return m_dir.path(); }
    QString sparse(const QString& relative, qint64 size) const { return m_tree.sparseFile(at(relative), size); }
    QString file(const QString& relative, const QByteArray& content) const
    {
        return m_tree.file(at(relative), content);
    }
    QString at(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    // QTemporaryDir deletes the folder and its content when the ScanRoot goes out of scope, so the
    // root has to outlive the scans that read it.
    QTemporaryDir m_dir;
    FileTree m_tree;
};

// Sizes of three advices and both size colours, and one file below the 50 MB minimum.
void fillColouredTree(const ScanRoot& root)
{
    // Six files are counted by a scan, and four of them reach the default minimum. small.bin at 49
    // MiB falls just short of it and notes.txt has ten bytes, which gives the totals 6 and 4 that
    // scanListsLargestFirst expects.
    root.sparse(QStringLiteral("Windows/System32/big.dll"), 6 * GiB);
    root.sparse(QStringLiteral("Downloads/setup.iso"), GiB + GiB / 2);
    root.sparse(QStringLiteral("Games/data.pak"), 120 * MiB);
    root.sparse(QStringLiteral("Games/patch.bin"), 60 * MiB);
    root.sparse(QStringLiteral("Games/small.bin"), 49 * MiB);
    root.file(QStringLiteral("notes.txt"), "ten bytes!");
}

// Finds the table by type and not by name, so it relies on the page holding one QTableView. The
// callers use the result without a null check.
QTableView* tableOf(QWidget* page)
{
    return page->findChild<QTableView*>();
}

// Reads through the model that the view uses, so the paths come filtered and in the order shown,
// not in the order in which the records were set.
QStringList shownPaths(QWidget* page)
{
    QStringList paths;
    QAbstractItemModel* model = tableOf(page)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        paths << model->index(row, LargeFileModel::PathColumn).data().toString();
    return paths;
}

// Returns as soon as the click is handled, while an accepted scan still runs on its thread. Follow
// it with waitForScanEnd before reading results. click() does nothing on a disabled button.
void startScan(LargeFilePanel& page, const QString& root)
{
    page.findChild<QLineEdit*>(QStringLiteral("root"))->setText(root);
    button(&page, QStringLiteral("开始扫描"))->click();
}

// The summary bar is rewritten once the scan thread has ended, after every kind of ending.
bool waitForScanEnd(LargeFilePanel& page)
{
    // A running scan shows a summary that starts with 扫描中, so the prefix 结果 marks the end. It
    // cannot tell a new result from an old one: a second scan can be waited for because its start
    // replaces the old text. qWaitFor keeps events running, which delivers the thread's queued
    // signals, and gives false after 20 seconds.
    return QTest::qWaitFor([&] { return textOf(&page, "summary").startsWith(QStringLiteral("结果 ")); }, 20000);
}

// What the page showed at one moment of a scan. The moments are collected first and checked after
// the scan, because a failing QCOMPARE returns only from the function it stands in, which would be
// the watcher's lambda.
struct Seen {
    QString status;
    QString summary;
    bool cancelShown;
};

// Four records chosen for the filters. "temp" occurs in three paths, once as a folder and twice
// inside a file name, but not in movie.mkv. The advices come out as two 安全删 (Temp and Downloads),
// one 谨慎删 (Games) and one 不建议 (System32). movie.mkv has an invalid time, which the page has to
// show as 未知.
QList<LargeFileItem> filterFixture()
{
    const QDateTime time(QDate(2024, 3, 9), QTime(8, 30, 5));
    return {{QStringLiteral("D:/Temp/cache.bin"), 200 * MiB, time},
            {QStringLiteral("D:/Games/temple.pak"), 2 * GiB, time.addDays(-1)},
            {QStringLiteral("D:/Downloads/movie.mkv"), GiB, QDateTime()},
            {QStringLiteral("C:/Windows/System32/tempfile.dat"), 300 * MiB, time.addDays(-2)}};
}

// Replaces the model's records without a scan, so the paths need not exist on this machine. The
// page still updates its status, summary and buttons from the new rows.
void setRows(LargeFilePanel& page, const QList<LargeFileItem>& items)
{
    page.findChild<LargeFileModel*>()->setRecords(items);
}

// The rows as if a scan of `root` (whose files are all below the page's minimum) had listed
// them: a delete checks that a file lies below the scanned root.
bool setRowsScannedUnder(LargeFilePanel& page, const QString& root, const QList<LargeFileItem>& items)
{
    // The scan has to end before the rows are set, or its own result would replace them. The bool
    // lets the calling test stop with QVERIFY, which cannot be used in a function that returns a
    // value.
    startScan(page, root);
    if (!waitForScanEnd(page))
        return false;
    setRows(page, items);
    return true;
}

// The row counts in the order shown, after sorting and filtering. With the default order, row 0 is
// the largest visible file.
void selectRow(LargeFilePanel& page, int row)
{
    tableOf(&page)->selectRow(row);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table of rows for the test of the same name, which then runs once per row. Each test builds
// its own page, so no rows, filters or selections carry over.
class TestLargeFilePanel : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test: signals queued between threads can carry only types that
    // Qt's meta-type system knows.
    void initTestCase() { registerScannerMetaTypes(); }

    void initialState()
    {
        LargeFilePanel page;
        auto* minSize = page.findChild<QComboBox*>(QStringLiteral("minSize"));
        QCOMPARE(minSize->currentText(), QStringLiteral("≥ 50 MB"));
        QStringList sizes;
        for (int i = 0; i < minSize->count(); ++i)
            sizes << minSize->itemText(i);
        QCOMPARE(sizes, QStringList({"≥ 10 MB", "≥ 50 MB", "≥ 100 MB", "≥ 500 MB", "≥ 1 GB"}));
        // The item data holds the minimum in bytes, while the text is only its label.
        QCOMPARE(minSize->itemData(4).value<qint64>(), GiB);
        QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("root"))->text(), QDir::homePath());
        // Section 1 is the size column, so a new page lists the largest file first.
        QCOMPARE(tableOf(&page)->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(tableOf(&page)->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        for (const char* text : {"打开所在目录", "复制文件路径", "复制文件详情", "复制扫描快照", "打开回收站",
                                 "删除到回收站", "问 AI 详解"})
            QVERIFY2(!button(&page, QString::fromUtf8(text))->isEnabled(), text);
        // The page is not shown here, so isVisible() would be false for every child. isHidden()
        // tells whether the button itself has been hidden.
        QVERIFY(button(&page, QStringLiteral("取消"))->isHidden());
    }

    void rootRefused_data()
    {
        // "FILE" stands for the path of a file that exists only once the test has created it. The
        // row of blanks expects an empty path in the message, so the root is trimmed before it is
        // checked and reported.
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blanks") << "   "
                                << "";
        QTest::newRow("a file") << "FILE"
                                << "FILE";
        QTest::newRow("missing") << "/no/such/folder"
                                 << "/no/such/folder";
    }

    void rootRefused()
    {
        QFETCH(QString, root);
        QFETCH(QString, shown);
        FileTree tree;
        const QString file = tree.file(QStringLiteral("plain.txt"), "x");
        LargeFilePanel page;
        // Rows from before the refused start must survive it: the count of 4 below shows that the
        // old list is not cleared for a root that cannot be scanned.
        setRows(page, filterFixture());
        startScan(page, root.replace(QStringLiteral("FILE"), file));
        // Compared without a wait, since the refusal is shown within the click and no thread is
        // started.
        QCOMPARE(textOf(&page, "status"),
                 QStringLiteral("路径不存在: %1").arg(shown.replace(QStringLiteral("FILE"), file)));
        QVERIFY(hasColor(page.findChild<QLabel*>(QStringLiteral("status")), themeColorDanger()));
        QCOMPARE(tableOf(&page)->model()->rowCount(), 4);
        QVERIFY(button(&page, QStringLiteral("开始扫描"))->isVisibleTo(&page));
    }

    void scanListsLargestFirst()
    {
        ScanRoot root;
        fillColouredTree(root);
        LargeFilePanel page;
        startScan(page, root.path());
        QVERIFY(waitForScanEnd(page));

        const QStringList expected{root.at("Windows/System32/big.dll"), root.at("Downloads/setup.iso"),
                                   root.at("Games/data.pak"), root.at("Games/patch.bin")};
        QCOMPARE(shownPaths(&page), expected);
        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 总文件 6 · 大文件 4 (Top 4)"));
        // The expected sums are worked out here because the advice depends on the full path, and
        // the folder of the test program differs between machines. The total is 6 GiB + 1.5 GiB +
        // 120 MiB + 60 MiB; the safe part adds just the files that largeFileAdviceLabel calls 安全删
        // at their real place.
        qint64 total = 0;
        qint64 safe = 0;
        const qint64 sizes[] = {6 * GiB, GiB + GiB / 2, 120 * MiB, 60 * MiB};
        for (int i = 0; i < 4; ++i) {
            total += sizes[i];
            if (largeFileAdviceLabel({expected.at(i), sizes[i], {}}) == QStringLiteral("安全删"))
                safe += sizes[i];
        }
        QCOMPARE(
            textOf(&page, "summary"),
            QStringLiteral("结果 4 个 · 合计 %1 · 可安全清理 %2").arg(formatTotalSize(total), formatTotalSize(safe)));
        QVERIFY(button(&page, QStringLiteral("复制扫描快照"))->isEnabled());
        QVERIFY(!button(&page, QStringLiteral("取消"))->isVisibleTo(&page));
        QVERIFY(page.findChild<QLineEdit*>(QStringLiteral("root"))->isEnabled());

        // A second run over the same tree is accepted once the first thread has gone.
        startScan(page, root.path());
        QVERIFY(waitForScanEnd(page));
        QCOMPARE(shownPaths(&page), expected);
    }

    void keepsTheLargest500()
    {
        ScanRoot root;
        // Each size is unique, 10 MiB plus i bytes, so it is certain which files are dropped: the
        // five smallest, i = 0 to 4. The first row must then hold 10 MiB + 504 and the last, row
        // 499, 10 MiB + 5.
        for (int i = 0; i < 505; ++i)
            root.sparse(QStringLiteral("d%1/f%2.bin").arg(i % 7).arg(i), 10 * MiB + i);
        LargeFilePanel page;
        // The files are barely above 10 MiB, so the default minimum of 50 MB would list none. The
        // choice is made before the scan starts.
        page.findChild<QComboBox*>(QStringLiteral("minSize"))->setCurrentIndex(0);
        startScan(page, root.path());
        QVERIFY(waitForScanEnd(page));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 总文件 505 · 大文件 500 (Top 500)"));
        QAbstractItemModel* model = tableOf(&page)->model();
        QCOMPARE(model->rowCount(), 500);
        // UserRole gives the size column's exact byte count; the displayed text is rounded and
        // could not tell sizes one byte apart.
        QCOMPARE(model->index(0, 1).data(Qt::UserRole).toLongLong(), 10 * MiB + 504);
        QCOMPARE(model->index(499, 1).data(Qt::UserRole).toLongLong(), 10 * MiB + 5);
    }

    void progressWhileScanning()
    {
        FileTree tree;
        for (int i = 0; i < 1000; ++i)
            tree.file(QStringLiteral("d%1/f%2").arg(i % 10).arg(i), QByteArray());
        LargeFilePanel page;
        // The watcher asks for isVisible(), which is true only when the page itself is shown.
        page.show();
        QList<Seen> seen;
        // Looks at the page after queued calls reach it, which is when progress from the scan
        // thread becomes visible. It is declared after `seen` and the page, so it is destroyed
        // before the objects its lambda uses.
        const test::QueuedCallWatcher watcher(&page, [&] {
            seen.append({textOf(&page, "status"), textOf(&page, "summary"),
                         button(&page, QStringLiteral("取消"))->isVisible()});
        });
        startScan(page, tree.root());
        QVERIFY(waitForScanEnd(page));

        // Matches the running status alone and captures the file count. Moments with another
        // status, such as the final one, are skipped in the loop below.
        static const QRegularExpression line(QStringLiteral("^扫描中… 已扫 (\\d+) 个文件,找到 0 个大文件$"));
        QList<int> counts;
        for (const Seen& step : std::as_const(seen)) {
            const QRegularExpressionMatch match = line.match(step.status);
            if (!match.hasMatch())
                continue;
            // The watcher looks after every queued call, and more than one arrives per step.
            if (counts.isEmpty() || counts.last() != match.captured(1).toInt())
                counts << match.captured(1).toInt();
            QVERIFY(step.cancelShown);
            QCOMPARE(step.summary, QStringLiteral("扫描中 · 已找到 0 个大文件"));
        }
        // 1000 files with a report after every 200 give exactly five steps. The files are empty,
        // so none reaches the minimum and the number found stays 0 throughout.
        QCOMPARE(counts, QList<int>({200, 400, 600, 800, 1000}));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 总文件 1000 · 大文件 0 (Top 0)"));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("结果 0 个 · 合计 0 MB · 可安全清理 0 MB"));
        QVERIFY(!button(&page, QStringLiteral("复制扫描快照"))->isEnabled());
    }

    void cancelGivesCancelled()
    {
        FileTree tree;
        // Enough files that the scan should still be busy when the cancel click arrives. The test
        // does not return to the event loop between start and cancel, so the page cannot have
        // handled a finished result first.
        for (int i = 0; i < 3000; ++i)
            tree.file(QStringLiteral("d%1/f%2").arg(i % 30).arg(i), QByteArray());
        LargeFilePanel page;
        page.show();
        startScan(page, tree.root());
        QVERIFY(button(&page, QStringLiteral("取消"))->isVisible());
        button(&page, QStringLiteral("取消"))->click();
        QVERIFY(waitForScanEnd(page));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已取消"));
        // A cancelled scan lists nothing, not even a partial result, and gives the start button
        // and the inputs back.
        QCOMPARE(tableOf(&page)->model()->rowCount(), 0);
        QVERIFY(button(&page, QStringLiteral("开始扫描"))->isVisible());
        QVERIFY(page.findChild<QComboBox*>(QStringLiteral("minSize"))->isEnabled());
    }

    void destroyedMidScanReturns()
    {
        FileTree tree;
        for (int i = 0; i < 3000; ++i)
            tree.file(QStringLiteral("d%1/f%2").arg(i % 30).arg(i), QByteArray());
        // Held by a unique_ptr so that the page can be destroyed at a chosen moment while its scan
        // is running.
        auto page = std::make_unique<LargeFilePanel>();
        startScan(*page, tree.root());
        // The clock starts after the scan does, so it measures just the destructor, which must not
        // wait for the whole tree to be read.
        QElapsedTimer clock;
        clock.start();
        page.reset();
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100); // the thread's and the worker's deferred deletions run without the page
    }

    void filtersDetailsAndSnapshot()
    {
        LargeFilePanel page;
        setRows(page, filterFixture());
        auto* search = page.findChild<QLineEdit*>(QStringLiteral("search"));
        auto* advice = page.findChild<QComboBox*>(QStringLiteral("advice"));

        // The search ignores case and looks at the whole path: cache.bin matches through its
        // folder D:/Temp. The advice filter then applies on top of it and removes temple.pak (谨慎删)
        // and tempfile.dat (不建议), leaving 1 of 4.
        search->setText(QStringLiteral("TEMP"));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("匹配 3 / 4 个"));
        advice->setCurrentIndex(advice->findText(QStringLiteral("安全删")));
        QCOMPARE(shownPaths(&page), QStringList({"D:/Temp/cache.bin"}));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("匹配 1 / 4 个"));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("结果 1 个 · 合计 200 MB · 可安全清理 200 MB"));

        selectRow(page, 0);
        QCOMPARE(textOf(&page, "detail"), QStringLiteral("已选 1 个 · 200 MB · 安全删 · cache.bin"));
        QVERIFY(hasColor(page.findChild<QLabel*>(QStringLiteral("detail")), themeColorSuccess()));
        button(&page, QStringLiteral("复制文件详情"))->click();
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral("TamberLode 大文件详情\n文件名: cache.bin\n大小: 200 MB\n修改时间: 2024-03-09 08:30:05\n"
                           "建议: 安全删\n完整路径: D:/Temp/cache.bin"));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已复制文件详情: cache.bin"));

        button(&page, QStringLiteral("复制扫描快照"))->click();
        QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        // Eleven lines: title, time, root, five lines of settings and counts, an empty line, the
        // list heading and the one visible file.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.at(0), QStringLiteral("TamberLode 大文件扫描快照"));
        // The time is that of copying and cannot be predicted, so the test skips the six
        // characters before it and checks only that the rest is a valid date.
        QVERIFY(QDateTime::fromString(lines.at(1).mid(6), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
        // No scan has run in this test, so the root is still the home folder that the page starts
        // with.
        QCOMPARE(lines.at(2), QStringLiteral("扫描根目录: %1").arg(QDir::homePath()));
        // The visible sums and the advice counts cover the filtered rows only; the 4 after 全部结果 is
        // the unfiltered count.
        QCOMPARE(lines.mid(3, 6),
                 QStringList({"最小大小: ≥ 50 MB", "筛选: 搜索=TEMP, 建议=安全删", "可见结果: 1 / 全部结果: 4",
                              "可见合计: 200 MB, 可安全清理: 200 MB", "建议统计: 安全删 1, 谨慎删 0, 不建议 0", ""}));
        QCOMPARE(lines.mid(9),
                 QStringList(
                     {"可见大文件列表:", "- [安全删] 200 MB | 2024-03-09 08:30:05 | cache.bin | D:/Temp/cache.bin"}));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已复制大文件扫描快照: 匹配 1 / 4 个"));

        // Without filters, in the table's order: by name once its header is clicked.
        search->setText(QStringLiteral("  "));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("匹配 0 / 4 个"));
        QVERIFY(!button(&page, QStringLiteral("复制扫描快照"))->isEnabled());
        search->clear();
        advice->setCurrentIndex(0);
        QCOMPARE(textOf(&page, "status"), QStringLiteral("共 4 个大文件"));
        // By name the order is cache, movie, tempfile, temple, since "tempf" sorts before "templ".
        // It differs from the order by size, which shows that the snapshot follows the table.
        tableOf(&page)->sortByColumn(LargeFileModel::NameColumn, Qt::AscendingOrder);
        button(&page, QStringLiteral("复制扫描快照"))->click();
        lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(4), QStringLiteral("筛选: 搜索=无, 建议=全部判断"));
        QCOMPARE(lines.at(7), QStringLiteral("建议统计: 安全删 2, 谨慎删 1, 不建议 1"));
        QCOMPARE(lines.mid(10),
                 QStringList({
                     "- [安全删] 200 MB | 2024-03-09 08:30:05 | cache.bin | D:/Temp/cache.bin",
                     "- [安全删] 1.00 GB | 未知 | movie.mkv | D:/Downloads/movie.mkv",
                     "- [不建议] 300 MB | 2024-03-07 08:30:05 | tempfile.dat | "
                     "C:/Windows/System32/tempfile.dat",
                     "- [谨慎删] 2.00 GB | 2024-03-08 08:30:05 | temple.pak | D:/Games/temple.pak",
                 }));
    }

    void explainCarriesTheSelectedFile()
    {
        LargeFilePanel page;
        setRows(page, filterFixture());
        QSignalSpy spy(&page, &LargeFilePanel::explainFileRequested);
        // With nothing selected the button is disabled, so this click must emit no signal.
        button(&page, QStringLiteral("问 AI 详解"))->click();
        QCOMPARE(spy.size(), 0);
        // Largest first, the rows are temple.pak, movie.mkv, tempfile.dat and cache.bin. Row 1 is
        // also the record without a time, so the checks below show that an invalid date is passed
        // on unchanged.
        selectRow(page, 1); // sorted by size: movie.mkv
        QVERIFY(button(&page, QStringLiteral("问 AI 详解"))->isEnabled());
        button(&page, QStringLiteral("问 AI 详解"))->click();
        QCOMPARE(spy.size(), 1);
        const auto item = spy.first().first().value<LargeFileItem>();
        QCOMPARE(item.path, QStringLiteral("D:/Downloads/movie.mkv"));
        QCOMPARE(item.sizeBytes, GiB);
        QVERIFY(!item.modified.isValid());
    }

    void deleteOnLinuxFailsAndKeepsTheFile()
    {
        FileTree tree;
        const QString path = tree.file(QStringLiteral("keep/a.bin"), "content");
        const QDateTime time(QDate(2024, 1, 2), QTime(3, 4, 5));
        LargeFilePanel page;
        // The listed size is the 7 bytes of "content". A file whose size differs from its row is
        // refused as changed, and the request would then stop before the platform's answer that
        // this test is about.
        QVERIFY(setRowsScannedUnder(page, tree.root(), {{path, 7, time}}));
        selectRow(page, 0);

        {
            // The block ends the first driver's life before the second is made, so that just one
            // of them answers each dialog.
            ModalDialogDriver refusing;
            DeleteAnswers refused;
            // The answer is set up before the click, because the click does not return until the
            // modal dialogs are closed.
            answerDelete(refusing, refused, QStringLiteral("拒绝"));
            button(&page, QStringLiteral("删除到回收站"))->click();
            // A refusal ends with the consent dialog. The granted delete below sees two: the
            // consent and then the warning with the platform's reason.
            QCOMPARE(refusing.dialogsSeen(), 1);
            QCOMPARE(refused.consentSummary, QStringLiteral("即将把文件「a.bin」移到回收站,可从回收站恢复。"));
            QCOMPARE(refused.consentDetail,
                     QStringLiteral("完整路径: %1\n大小: 0.0 MB\n最后修改: %2").arg(path, time.toString(Qt::ISODate)));
        }

        ModalDialogDriver granting;
        DeleteAnswers granted;
        answerDelete(granting, granted, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除到回收站"))->click();
        QCOMPARE(granting.dialogsSeen(), 2);
        QCOMPARE(granted.warningTitle, QStringLiteral("删除失败"));
        QCOMPARE(granted.warningText, QStringLiteral("当前平台不支持回收站删除"));
        QCOMPARE(shownPaths(&page), QStringList({path}));
        QVERIFY(QFile::exists(path));
        // The recycle bin button is for undoing a delete, so a failed one leaves it disabled.
        QVERIFY(!button(&page, QStringLiteral("打开回收站"))->isEnabled());
    }

    void grantedDeleteMovesExactlyThatFile()
    {
        FakePlatform platform;
        // The fake reports success without moving anything, so the test reads the outcome from the
        // recorded calls and the rows, not from the disk.
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        FileTree tree;
        const QString big = tree.file(QStringLiteral("big.bin"), QByteArray(2048, 'b'));
        const QString small = tree.file(QStringLiteral("small.bin"), QByteArray(1024, 's'));
        LargeFilePanel page;
        QVERIFY(setRowsScannedUnder(page, tree.root(), {{big, 2048, {}}, {small, 1024, {}}}));
        // Row 1 is small.bin, 1024 against 2048 bytes. Choosing the second row shows that the
        // selected file is passed on and not simply the first.
        selectRow(page, 1);

        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除到回收站"))->click();
        // Success brings no second dialog: the status line and the recycle bin button report it
        // instead.
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(platform.calls(), QStringList({QStringLiteral("moveToRecycleBin:") + small}));
        QCOMPARE(shownPaths(&page), QStringList({big}));
        auto* recycleBin = button(&page, QStringLiteral("打开回收站"));
        QVERIFY(recycleBin->isEnabled());
        QCOMPARE(recycleBin->toolTip(), QStringLiteral("打开回收站恢复刚删除的文件: small.bin"));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("共 1 个大文件"));
        QVERIFY(hasColor(page.findChild<QLabel*>(QStringLiteral("status")), themeColorSuccess()));
        // Only the start is compared, since the safe part depends on the advice for the folder in
        // which the tree lies.
        QVERIFY(textOf(&page, "summary").startsWith(QStringLiteral("结果 1 个 · 合计 0.0 MB · 可安全清理 ")));

        // No file manager of that name here: the failure text.
        recycleBin->click();
        QCOMPARE(textOf(&page, "status"), QStringLiteral("打开回收站失败,可手动从桌面或资源管理器进入回收站"));
        QVERIFY(hasColor(page.findChild<QLabel*>(QStringLiteral("status")), themeColorDanger()));
    }

    void changedFileIsNotPassed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("swapped for a link") << "link";
        QTest::newRow("removed") << "remove";
        QTest::newRow("replaced by a folder") << "folder";
        QTest::newRow("replaced by a larger file") << "larger";
        QTest::newRow("its folder swapped for a link") << "parent";
    }

    void changedFileIsNotPassed()
    {
        QFETCH(QString, change);
        FakePlatform platform;
        // The platform would accept the move. A file that got past the page's check would
        // therefore lose its row and raise no warning, and the checks at the end would fail.
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        FileTree tree;
        const QString path = tree.file(QStringLiteral("listed/listed.bin"), "listed");
        // Of the listed name and size, so only where it lies tells it apart.
        const QString other = tree.file(QStringLiteral("precious/listed.bin"), "listed");
        LargeFilePanel page;
        // 6 is the byte count of "listed", so the row fits the file until the change below is
        // made.
        QVERIFY(setRowsScannedUnder(page, tree.root(), {{path, 6, {}}}));
        // Here the file's own name stays free of links: its folder becomes a link to `precious`,
        // so the listed path leads to a regular file of the same name and size. Only resolving the
        // folder reveals that it is another file.
        if (change == QStringLiteral("parent")) {
            QVERIFY(QDir(tree.path(QStringLiteral("listed"))).removeRecursively());
            tree.symlink(QStringLiteral("listed"), tree.path(QStringLiteral("precious")));
        } else {
            QVERIFY(QFile::remove(path));
        }
        // The row "remove" matches none of these branches and leaves the path empty.
        if (change == QStringLiteral("link"))
            tree.symlink(QStringLiteral("listed/listed.bin"), other);
        else if (change == QStringLiteral("folder"))
            tree.dir(QStringLiteral("listed/listed.bin"));
        else if (change == QStringLiteral("larger"))
            tree.file(QStringLiteral("listed/listed.bin"), "listed, and then some");
        selectRow(page, 0);

        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除到回收站"))->click();
        QCOMPARE(answers.warningTitle, QStringLiteral("删除失败"));
        QCOMPARE(answers.warningText, QStringLiteral("文件已变化或已不存在, 未删除任何文件:\n%1").arg(path));
        // The refusal comes before the platform is called, the row stays in the table, and the
        // file that a link leads to is still there.
        QCOMPARE(platform.calls(), QStringList());
        QCOMPARE(shownPaths(&page), QStringList({path}));
        QVERIFY(QFile::exists(other));
    }

    // A root reached through a link (a home folder on another disk) lists files that can be
    // deleted; once the link leads elsewhere, the same names are other files.
    void aScanRootBehindALink_data() { test::addLinkedRootRows(); }

    void aScanRootBehindALink()
    {
        QFETCH(bool, repointed);
        FakePlatform platform;
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        FileTree tree;
        // Both files have the same name and size, so once the link is changed only its target
        // tells them apart.
        tree.sparseFile(QStringLiteral("real/big.iso"), 60 * MiB);
        tree.sparseFile(QStringLiteral("elsewhere/big.iso"), 60 * MiB);
        const QString root = tree.symlink(QStringLiteral("home"), tree.path(QStringLiteral("real")));
        LargeFilePanel page;
        startScan(page, root);
        QVERIFY(waitForScanEnd(page));
        const QString listed = root + QStringLiteral("/big.iso");
        QCOMPARE(shownPaths(&page), QStringList({listed}));
        if (repointed) {
            // QFile::remove deletes the link and not the folder it leads to. The scan and the
            // listed rows are from before the change.
            QVERIFY(QFile::remove(root));
            tree.symlink(QStringLiteral("home"), tree.path(QStringLiteral("elsewhere")));
        }
        selectRow(page, 0);
        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除到回收站"))->click();
        if (repointed) {
            QCOMPARE(answers.warningText, QStringLiteral("文件已变化或已不存在, 未删除任何文件:\n%1").arg(listed));
            QCOMPARE(platform.calls(), QStringList());
        } else {
            QCOMPARE(answers.warningText, QString());
            // The platform gets the path as listed, through the link, and not the resolved one
            // under `real`.
            QCOMPARE(platform.calls(), QStringList({QStringLiteral("moveToRecycleBin:") + listed}));
        }
    }

    // Run as root, the test acts as "nobody" for the scan, so the folder's permissions bind.
    void theSummaryCountsUnreadableFolders()
    {
        // The tree must be open to other users, or the user the scan acts as could not read `open`
        // either.
        FileTree tree(FileTree::Access::Everyone);
        tree.sparseFile(QStringLiteral("open/big.iso"), 60 * MiB);
        tree.sparseFile(QStringLiteral("closed/hidden.iso"), 60 * MiB);
        tree.closeFolder(QStringLiteral("closed"));
        LargeFilePanel page;
        // The starting and waiting steps are handed over as functions, so that the whole scan
        // falls within the time the test acts as the other user.
        QVERIFY(scanAsUser(page, tree.root(), &startScan, &waitForScanEnd));
        QCOMPARE(textOf(&page, "summary"),
                 QStringLiteral("结果 1 个 · 合计 60.0 MB · 可安全清理 60.0 MB · 1 个文件夹无法读取"));
        // hidden.iso is missing from the total of 1, as files in an unreadable folder cannot be
        // counted. Only the summary's last part tells that something was left out.
        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 总文件 1 · 大文件 1 (Top 1)"));
    }

    // Drawn on Xvfb (tst_largefilepanel_xvfb) for a person to look at; offscreen it only checks the colours.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        ScanRoot root;
        fillColouredTree(root);
        for (const char* mode : {"light", "dark"}) {
            // The theme is set before the page is built, so that the page takes its colours from
            // it from the start.
            test::WidgetShot::useTheme(mode);
            LargeFilePanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            startScan(page, root.path());
            QVERIFY(waitForScanEnd(page));
            selectRow(page, 2);
            QAbstractItemModel* model = tableOf(&page)->model();
            // Row 0 holds 6 GiB and row 1 holds 1.5 GiB, one for each of the two size colours.
            QCOMPARE(model->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(themeColorDanger()));
            QCOMPARE(model->index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(themeColorWarning()));
            // Lets pending paint events run, so that the picture shows the finished scan and the
            // selected row.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&page, QStringLiteral("large-file-panel-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
        // Puts the light theme back, as the theme is shared by the whole program and not tied to a
        // page.
        test::WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestLargeFilePanel)
#include "tst_largefilepanel.moc"
