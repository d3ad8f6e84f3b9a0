#include "CleanupPageDriver.h"
#include "gui/Theme.h"
#include "scanners/ScannerRecords.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/GuiTestMain.h"
#include "support/QueuedCallWatcher.h"
#include "ui/panels/cleanup/DuplicateFileModel.h"
#include "ui/panels/cleanup/DuplicateFilePanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Three copies of 10 MiB, two of 1 MiB, two different files of 1 MiB, two copies below the minimum.
void fillDuplicates(const FileTree& tree)
{
    for (const char* name : {"a/big1.bin", "b/big2.bin", "c/big3.bin"})
        tree.sparseFile(QString::fromLatin1(name), 10 * MiB);
    tree.file(QStringLiteral("a/one.bin"), MiB, 'o');
    tree.file(QStringLiteral("c/d/one-copy.bin"), MiB, 'o');
    tree.file(QStringLiteral("a/other.bin"), MiB, 'p');
    tree.file(QStringLiteral("b/another.bin"), MiB, 'q');
    tree.file(QStringLiteral("a/small.bin"), 512 * 1024, 's');
    tree.file(QStringLiteral("b/small.bin"), 512 * 1024, 's');
}

QTableView* tableOf(QWidget* page)
{
    return page->findChild<QTableView*>();
}

QStringList column(QWidget* page, int columnIndex)
{
    QStringList texts;
    QAbstractItemModel* model = tableOf(page)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, columnIndex).data().toString();
    return texts;
}

void startScan(DuplicateFilePanel& page, const QString& root)
{
    page.findChild<QLineEdit*>(QStringLiteral("root"))->setText(root);
    button(&page, QStringLiteral("开始扫描"))->click();
}

bool waitForScanEnd(DuplicateFilePanel& page)
{
    return QTest::qWaitFor(
        [&] {
            const QString status = textOf(&page, "status");
            return status.startsWith(QStringLiteral("扫描完成")) || status == QStringLiteral("已取消扫描");
        },
        20000);
}

// The nine identical files of one group, all selected.
QStringList scanNineCopies(DuplicateFilePanel& page, const FileTree& tree)
{
    QStringList paths;
    for (int i = 0; i < 9; ++i)
        paths << tree.file(QStringLiteral("copies/c%1.bin").arg(i), MiB, 'n');
    startScan(page, tree.root());
    if (!waitForScanEnd(page))
        return {};
    tableOf(&page)->selectAll();
    return paths;
}

QStringList selectedPathsOf(DuplicateFilePanel& page)
{
    QStringList paths;
    for (const QModelIndex& index : tableOf(&page)->selectionModel()->selectedRows())
        paths << index.sibling(index.row(), DuplicateFileModel::PathColumn).data().toString();
    return paths;
}

} // namespace

class TestDuplicateFilePanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerScannerMetaTypes(); }

    void initialState()
    {
        DuplicateFilePanel page;
        auto* minSize = page.findChild<QComboBox*>(QStringLiteral("minSize"));
        QStringList items;
        for (int i = 0; i < minSize->count(); ++i)
            items << minSize->itemText(i);
        QCOMPARE(items, QStringList({"≥ 1 MB", "≥ 100 KB", "≥ 10 MB", "≥ 100 MB"}));
        QCOMPARE(minSize->currentIndex(), 0);
        QCOMPARE(minSize->itemData(1).value<qint64>(), 102400);
        for (const char* text : {"打开所在目录", "复制路径", "打开回收站", "删除选中到回收站"})
            QVERIFY2(!button(&page, QString::fromUtf8(text))->isEnabled(), text);

        page.findChild<QLineEdit*>(QStringLiteral("root"))->clear();
        button(&page, QStringLiteral("开始扫描"))->click();
        QCOMPARE(textOf(&page, "status"), QStringLiteral("路径不存在: "));
        QVERIFY(hasColor(page.findChild<QLabel*>(QStringLiteral("status")), themeColorDanger()));
    }

    void scanShowsGroupsTogether()
    {
        FileTree tree;
        fillDuplicates(tree);
        DuplicateFilePanel page;
        startScan(page, tree.root());
        QVERIFY(waitForScanEnd(page));

        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 总文件 9"));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("找到 2 组重复 · 共 5 个文件 · 删除多余副本可回收 21.0 MB"));
        const QStringList groups = column(&page, DuplicateFileModel::GroupColumn);
        QCOMPARE(groups.size(), 5);
        QStringList sorted = groups;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(groups, sorted);
        QCOMPARE(QSet<QString>(groups.begin(), groups.end()), QSet<QString>({"组 1", "组 2"}));
        const QStringList names = column(&page, DuplicateFileModel::NameColumn);
        const int firstBig = int(names.indexOf(QStringLiteral("big1.bin")));
        const int firstOne = int(names.indexOf(QStringLiteral("one.bin")));
        QCOMPARE(groups.count(groups.at(firstBig)), 3);
        QCOMPARE(groups.count(groups.at(firstOne)), 2);

        // Search narrows on any column's text, trimmed.
        page.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("  ONE "));
        QCOMPARE(column(&page, DuplicateFileModel::NameColumn).size(), 2);
    }

    void scanWithoutDuplicates()
    {
        FileTree tree;
        tree.file(QStringLiteral("a.bin"), MiB, 'a');
        tree.file(QStringLiteral("b.bin"), MiB, 'b');
        tree.file(QStringLiteral("c.txt"), "c");
        DuplicateFilePanel page;
        startScan(page, tree.root());
        QVERIFY(waitForScanEnd(page));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("未发现重复文件 · 共扫描 3 个文件"));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("扫描完成 · 总文件 3"));
    }

    void progressWhileScanning()
    {
        FileTree tree;
        for (int i = 0; i < 1000; ++i)
            tree.file(QStringLiteral("d%1/f%2").arg(i % 10).arg(i), QByteArray());
        DuplicateFilePanel page;
        QStringList seen;
        const QueuedCallWatcher watcher(&page, [&] { seen << textOf(&page, "status"); });
        startScan(page, tree.root());
        QVERIFY(waitForScanEnd(page));
        static const QRegularExpression line(QStringLiteral("^扫描中… 已扫 (\\d+) 个文件, 已确认 0 个重复$"));
        QList<int> counts;
        for (const QString& status : std::as_const(seen)) {
            const QRegularExpressionMatch match = line.match(status);
            // The watcher looks after every queued call, and more than one arrives per step.
            if (match.hasMatch() && (counts.isEmpty() || counts.last() != match.captured(1).toInt()))
                counts << match.captured(1).toInt();
        }
        QCOMPARE(counts, QList<int>({200, 400, 600, 800, 1000}));
    }

    void cancelKeepsTheStartSummary()
    {
        FileTree tree;
        for (int i = 0; i < 3000; ++i)
            tree.file(QStringLiteral("d%1/f%2").arg(i % 30).arg(i), QByteArray());
        DuplicateFilePanel page;
        startScan(page, tree.root());
        button(&page, QStringLiteral("取消"))->click();
        QCOMPARE(textOf(&page, "status"), QStringLiteral("正在取消…"));
        QVERIFY(waitForScanEnd(page));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已取消扫描"));
        QCOMPARE(textOf(&page, "summary"), QStringLiteral("扫描中 · 正在建立文件大小索引"));
        QCOMPARE(tableOf(&page)->model()->rowCount(), 0);
    }

    void destroyedMidScanReturns()
    {
        FileTree tree;
        for (int i = 0; i < 3000; ++i)
            tree.file(QStringLiteral("d%1/f%2").arg(i % 30).arg(i), QByteArray());
        auto page = std::make_unique<DuplicateFilePanel>();
        startScan(*page, tree.root());
        QElapsedTimer clock;
        clock.start();
        page.reset();
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100);
    }

    void selectionEnablesButtons()
    {
        FileTree tree;
        fillDuplicates(tree);
        DuplicateFilePanel page;
        startScan(page, tree.root());
        QVERIFY(waitForScanEnd(page));
        QTableView* table = tableOf(&page);
        table->selectRow(0);
        QVERIFY(button(&page, QStringLiteral("复制路径"))->isEnabled());
        QVERIFY(button(&page, QStringLiteral("打开所在目录"))->isEnabled());
        button(&page, QStringLiteral("复制路径"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(selectedPathsOf(page).first()));
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已复制路径到剪贴板"));

        table->selectionModel()->select(table->model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(button(&page, QStringLiteral("删除选中到回收站"))->isEnabled());
        QVERIFY(!button(&page, QStringLiteral("复制路径"))->isEnabled());
        QVERIFY(!button(&page, QStringLiteral("打开所在目录"))->isEnabled());
        table->clearSelection();
        QVERIFY(!button(&page, QStringLiteral("删除选中到回收站"))->isEnabled());

        button(&page, QStringLiteral("打开回收站"))->setEnabled(true);
        button(&page, QStringLiteral("打开回收站"))->click();
        QCOMPARE(textOf(&page, "status"), QStringLiteral("打开回收站失败, 可手动从桌面进入回收站"));
    }

    void consentListsEightPathsThenTheRest()
    {
        FileTree tree;
        DuplicateFilePanel page;
        QCOMPARE(scanNineCopies(page, tree).size(), 9);
        const QStringList selected = selectedPathsOf(page);
        QCOMPARE(selected.size(), 9);

        {
            ModalDialogDriver driver;
            DeleteAnswers answers;
            answerDelete(driver, answers, QStringLiteral("拒绝"));
            const QString statusBefore = textOf(&page, "status");
            button(&page, QStringLiteral("删除选中到回收站"))->click();
            QCOMPARE(driver.dialogsSeen(), 1);
            QCOMPARE(answers.consentSummary, QStringLiteral("即将把选中的 9 个文件移到回收站, 可从回收站恢复。"));
            QCOMPARE(answers.consentDetail,
                     QStringLiteral("合计大小: 9.0 MB\n\n%1\n… 及其余 1 个")
                         .arg(selected.mid(0, 8).join(QLatin1Char('\n'))));
            QCOMPARE(textOf(&page, "status"), statusBefore);
        }

        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除选中到回收站"))->click();
        QCOMPARE(answers.warningTitle, QStringLiteral("删除失败"));
        QCOMPARE(answers.warningText, QStringLiteral("当前平台不支持回收站删除"));
        QCOMPARE(tableOf(&page)->model()->rowCount(), 9);
        for (const QString& path : selected)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void grantedDeleteMovesExactlyTheSelection()
    {
        FakePlatform platform;
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站 2 个文件"));
        FileTree tree;
        fillDuplicates(tree);
        DuplicateFilePanel page;
        startScan(page, tree.root());
        QVERIFY(waitForScanEnd(page));
        const QString summary = textOf(&page, "summary");
        QTableView* table = tableOf(&page);
        table->selectRow(3);
        table->selectionModel()->select(table->model()->index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QStringList selected = selectedPathsOf(page);
        QCOMPARE(selected.size(), 2);

        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除选中到回收站"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(platform.calls(),
                 QStringList({QStringLiteral("moveToRecycleBin:") + selected.join(QLatin1Char('|'))}));
        const QStringList remaining = column(&page, DuplicateFileModel::PathColumn);
        QCOMPARE(remaining.size(), 3);
        for (const QString& path : selected)
            QVERIFY(!remaining.contains(path));
        QCOMPARE(textOf(&page, "summary"), summary);
        QCOMPARE(textOf(&page, "status"), QStringLiteral("已移到回收站 2 个文件"));
        QVERIFY(hasColor(page.findChild<QLabel*>(QStringLiteral("status")), themeColorSuccess()));
        QVERIFY(button(&page, QStringLiteral("打开回收站"))->isEnabled());
        QVERIFY(!button(&page, QStringLiteral("删除选中到回收站"))->isEnabled());
    }

    void changedFileStopsTheWholeMove_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("swapped for a link") << "link";
        QTest::newRow("their folder swapped for a link") << "folder";
    }

    void changedFileStopsTheWholeMove()
    {
        QFETCH(QString, change);
        FakePlatform platform;
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        FileTree tree;
        DuplicateFilePanel page;
        const QStringList paths = scanNineCopies(page, tree);
        QCOMPARE(paths.size(), 9);
        QStringList changed{paths.at(4)};
        if (change == QStringLiteral("truncate")) {
            QFile file(changed.constFirst());
            QVERIFY(file.resize(MiB - 1));
        } else if (change == QStringLiteral("link")) {
            QVERIFY(QFile::remove(changed.constFirst()));
            tree.symlink(QStringLiteral("copies/c4.bin"), paths.at(0));
        } else {
            // Files of the listed names and size, reached where the listed folder was.
            for (int i = 0; i < 9; ++i)
                tree.file(QStringLiteral("precious/c%1.bin").arg(i), MiB, 'n');
            QVERIFY(QDir(tree.path(QStringLiteral("copies"))).removeRecursively());
            tree.symlink(QStringLiteral("copies"), tree.path(QStringLiteral("precious")));
            changed = paths;
        }

        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除选中到回收站"))->click();
        QCOMPARE(answers.warningTitle, QStringLiteral("删除失败"));
        const QString heading = QStringLiteral("文件已变化或已不存在, 未删除任何文件:\n");
        QVERIFY2(answers.warningText.startsWith(heading), qPrintable(answers.warningText));
        QStringList named = answers.warningText.mid(heading.size()).split(QLatin1Char('\n'));
        named.sort();
        QCOMPARE(named, changed);
        QCOMPARE(platform.calls(), QStringList());
        QCOMPARE(tableOf(&page)->model()->rowCount(), 9);
    }

    // A root reached through a link lists copies that can be deleted; once the link leads
    // elsewhere, the same names are other files.
    void aScanRootBehindALink_data() { test::addLinkedRootRows(); }

    void aScanRootBehindALink()
    {
        QFETCH(bool, repointed);
        FakePlatform platform;
        platform.changeResult = ToolResult::success(QStringLiteral("已移到回收站"));
        FileTree tree;
        for (const char* folder : {"real", "elsewhere"}) {
            tree.file(QStringLiteral("%1/one.bin").arg(QLatin1String(folder)), MiB, 'o');
            tree.file(QStringLiteral("%1/two.bin").arg(QLatin1String(folder)), MiB, 'o');
        }
        const QString root = tree.symlink(QStringLiteral("home"), tree.path(QStringLiteral("real")));
        DuplicateFilePanel page;
        startScan(page, root);
        QVERIFY(waitForScanEnd(page));
        QCOMPARE(tableOf(&page)->model()->rowCount(), 2);
        if (repointed) {
            QVERIFY(QFile::remove(root));
            tree.symlink(QStringLiteral("home"), tree.path(QStringLiteral("elsewhere")));
        }
        tableOf(&page)->selectAll();
        QStringList selected = selectedPathsOf(page);
        ModalDialogDriver driver;
        DeleteAnswers answers;
        answerDelete(driver, answers, QStringLiteral("允许"));
        button(&page, QStringLiteral("删除选中到回收站"))->click();
        if (repointed) {
            QVERIFY2(answers.warningText.startsWith(QStringLiteral("文件已变化或已不存在")),
                     qPrintable(answers.warningText));
            QCOMPARE(platform.calls(), QStringList());
        } else {
            QCOMPARE(answers.warningText, QString());
            QCOMPARE(platform.calls(),
                     QStringList({QStringLiteral("moveToRecycleBin:") + selected.join(QLatin1Char('|'))}));
        }
    }

    // Run as root, the test acts as "nobody" for the scan, so the folder's permissions bind.
    void theSummaryCountsUnreadableFolders()
    {
        FileTree tree(FileTree::Access::Everyone);
        tree.file(QStringLiteral("open/one.bin"), MiB, 'o');
        tree.file(QStringLiteral("open/two.bin"), MiB, 'o');
        tree.file(QStringLiteral("closed/three.bin"), MiB, 'o');
        tree.closeFolder(QStringLiteral("closed"));
        DuplicateFilePanel page;
        QVERIFY(scanAsUser(page, tree.root(), &startScan, &waitForScanEnd));
        QCOMPARE(textOf(&page, "summary"),
                 QStringLiteral("找到 1 组重复 · 共 2 个文件 · 删除多余副本可回收 1.0 MB · 1 个文件夹无法读取"));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestDuplicateFilePanel)
#include "tst_duplicatefilepanel.moc"
