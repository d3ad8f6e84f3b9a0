/*
 * Checks the process table through the ordinary Qt model interface: which signals a change sends
 * and in what order, what each cell returns for each role, and how the view sizes its columns.
 * SignalLog records three signals as short strings, and take() empties it, so a comparison covers
 * only the steps since the previous one. The light theme is set before the first test because
 * expected colours are read from the current theme. The test that switches to dark must therefore
 * switch back.
 */
#include "HolderFixture.h"
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/unlocker/ProcessTableModel.h"
#include "ui/panels/unlocker/ProcessTableView.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>

using namespace tamberlode;
using tamberlode::test::holder;

namespace {

// The pids are deliberately out of order, so a row number matches its record only if the model
// keeps the given order. The third row covers the special case: no path, admin rights needed and a
// service name.
QList<ProcessInfo> threeHolders()
{
    return {holder(4120, QStringLiteral("Code.exe"), QStringLiteral("C:\\Apps\\Code\\Code.exe")),
            holder(8836, QStringLiteral("WINWORD.EXE"), QStringLiteral("C:/Office/WINWORD.EXE")),
            holder(3012, QStringLiteral("svchost.exe"), {}, true, QStringLiteral("Spooler"))};
}

// The foreground cells are compared as QVariants holding a QBrush, so a bare QColor would not
// match.
QBrush brush(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

// Every signal the model sends, in order, as one readable word each.
struct SignalLog {
    // The lambdas capture this, so the log must not move, and the model must not emit after the
    // log is gone.
    explicit SignalLog(ProcessTableModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { events.append("reset"); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             // Gives the top-left and bottom-right cells as row,column, so
                             // unchecking row 1 reads "changed 1,0-1,0 check". The last word is
                             // "check" only if the role list is exactly CheckStateRole; an empty
                             // or longer list gives "other".
                             events.append(QStringLiteral("changed %1,%2-%3,%4 %5")
                                               .arg(from.row())
                                               .arg(from.column())
                                               .arg(to.row())
                                               .arg(to.column())
                                               .arg(roles == QList<int>{Qt::CheckStateRole} ? "check" : "other"));
                         });
        QObject::connect(&model, &ProcessTableModel::checkedCountChanged, &model,
                         [this](int count) { events.append(QStringLiteral("count %1").arg(count)); });
    }
    // Returns the entries so far and leaves the list empty in one step.
    QStringList take() { return std::exchange(events, {}); }
    QStringList events;
};

} // namespace

class TestProcessTable : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test and its data.
    void initTestCase()
    {
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        applyTheme();
    }

    void replacingAndEmptyingTheRows()
    {
        ProcessTableModel model;
        SignalLog log(model);
        // Setting an empty list on an empty model still resets and reports 0, whereas clear() with
        // no rows stays silent.
        model.setRecords({});
        QCOMPARE(log.take(), (QStringList{"reset", "count 0"}));
        model.clear();
        QCOMPARE(log.take(), QStringList());

        model.setRecords(threeHolders());
        QCOMPARE(log.take(), (QStringList{"reset", "count 3"}));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.checkedCount(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model.index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Row 1 is unchecked, so the count drops to 2. Replacing the rows with equal records
        // checks all of them again, which brings it back to 3: check marks are not carried over
        // from the old rows.
        model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        model.setRecords(threeHolders());
        QCOMPARE(log.take(), (QStringList{"changed 1,0-1,0 check", "count 2", "reset", "count 3"}));
        model.clear();
        QCOMPARE(log.take(), (QStringList{"reset", "count 0"}));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.checkedCount(), 0);
    }

    void checkingOneRow()
    {
        ProcessTableModel model;
        model.setRecords(threeHolders());
        SignalLog log(model);
        // A plain QModelIndex may be kept here because no later step resets the model.
        const QModelIndex box = model.index(2, 0);
        QVERIFY(model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model.setData(box, Qt::Checked, Qt::CheckStateRole));
        // For each change the cell is announced before the new count.
        QCOMPARE(log.take(), (QStringList{"changed 2,0-2,0 check", "count 2", "changed 2,0-2,0 check", "count 3"}));
        // The same value again is accepted silently; partially checked means unchecked.
        QVERIFY(model.setData(box, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(log.take(), QStringList());
        QVERIFY(model.setData(box, Qt::PartiallyChecked, Qt::CheckStateRole));
        QCOMPARE(log.take(), (QStringList{"changed 2,0-2,0 check", "count 2"}));
        QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // The tooltip of the box follows its state: the unchecked row says it will be skipped,
        // while row 0, still checked, says it will be handled.
        QCOMPARE(box.data(Qt::ToolTipRole).toString(), QStringLiteral("跳过: 执行解锁操作时不会处理此进程"));
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("已选择: 执行解锁操作时会处理此进程"));
    }

    void setDataRefuses_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::newRow("check state on the name") << 0 << 2 << int(Qt::CheckStateRole);
        QTest::newRow("display role on the box") << 0 << 0 << int(Qt::DisplayRole);
        QTest::newRow("edit role on the box") << 1 << 0 << int(Qt::EditRole);
        // Three records occupy rows 0 to 2, so index(3, 0) is an invalid index.
        QTest::newRow("row beyond the table") << 3 << 0 << int(Qt::CheckStateRole);
    }

    void setDataRefuses()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        ProcessTableModel model;
        model.setRecords(threeHolders());
        SignalLog log(model);
        // All rows start checked, so an accepted Unchecked would show up in both the log and the
        // count. The log is attached after setRecords to keep the reset out of it.
        QVERIFY(!model.setData(model.index(row, column), Qt::Unchecked, role));
        QCOMPARE(log.take(), QStringList());
        QCOMPARE(model.checkedCount(), 3);
    }

    void checkingAllAlwaysReports()
    {
        ProcessTableModel model;
        SignalLog log(model);
        // Without rows there is nothing to announce, not even a count of 0.
        model.setAllChecked(false);
        QCOMPARE(log.take(), QStringList());

        model.setRecords(threeHolders());
        // Discards the reset and count from setRecords.
        log.take();
        // Every row is already checked, yet the change is reported, unlike setData with an
        // unchanged value. The rows are announced as one range, 0,0 to 2,0, followed by a single
        // count.
        model.setAllChecked(true);
        QCOMPARE(log.take(), (QStringList{"changed 0,0-2,0 check", "count 3"}));
        model.setAllChecked(false);
        QCOMPARE(log.take(), (QStringList{"changed 0,0-2,0 check", "count 0"}));
        QVERIFY(model.checkedPids().isEmpty());
    }

    void checkedPidsKeepRowOrderAndDuplicates()
    {
        ProcessTableModel model;
        // Pid 30 appears twice and must come back twice. Unchecking the last row removes only 20,
        // which leaves 30, 10, 30, neither sorted nor merged.
        model.setRecords({holder(30, "a"), holder(10, "b"), holder(30, "c"), holder(20, "d")});
        model.setData(model.index(3, 0), Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(model.checkedPids(), (QList<quint32>{30, 10, 30}));
    }

    void rowAtOutOfRangeIsTheSharedEmptyRecord()
    {
        ProcessTableModel model;
        model.setRecords(threeHolders());
        QCOMPARE(model.rowAt(2).pid, 3012u);
        // The addresses are compared, not just the contents: a negative row, a row past the end
        // and a different, temporary model must all return the same object. The record therefore
        // cannot belong to a model instance, and the reference stays usable after the temporary is
        // destroyed.
        const ProcessInfo& before = model.rowAt(-1);
        QCOMPARE(&model.rowAt(3), &before);
        QCOMPARE(&ProcessTableModel().rowAt(0), &before);
        QCOMPARE(before.pid, 0u);
        QVERIFY(before.name.isEmpty() && before.path.isEmpty() && !before.needsAdmin);
    }

    // An invalid QVariant() means the cell has no value for that role, whereas QVariant(QString())
    // expects a real but empty string. The two are not interchangeable in the comparison. The
    // brushes are built here, before the cells are read, so both must happen under the same theme.
    void cells_data()
    {
        QTest::addColumn<ProcessInfo>("process");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("display");
        QTest::addColumn<QVariant>("toolTip");
        QTest::addColumn<QVariant>("foreground");
        QTest::addColumn<int>("alignment");

        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const ProcessInfo plain = holder(4120, QStringLiteral("Code.exe"), QStringLiteral("C:\\Apps\\Code\\Code.exe"));
        const ProcessInfo admin = holder(3012, QStringLiteral("svchost.exe"), {}, true, QStringLiteral("Spooler"));
        const ProcessInfo unnamed = holder(77, {}, QStringLiteral("/usr/bin/tail"));
        QTest::newRow("box") << plain << 0 << QVariant()
                             << QVariant(QStringLiteral("已选择: 执行解锁操作时会处理此进程")) << QVariant()
                             << int(Qt::AlignHCenter | Qt::AlignVCenter);
        // The pid is expected as an unsigned number, not as text; only the tooltip turns it into a
        // string.
        QTest::newRow("pid") << plain << 1 << QVariant(4120u) << QVariant(QStringLiteral("PID: 4120")) << QVariant()
                             << left;
        QTest::newRow("name") << plain << 2 << QVariant(QStringLiteral("Code.exe"))
                              << QVariant(QStringLiteral("Code.exe")) << QVariant() << left;
        // The service name is added to the tooltip only; the cell keeps the bare process name, in
        // the warning colour.
        QTest::newRow("name of a service host needing admin")
            << admin << 2 << QVariant(QStringLiteral("svchost.exe"))
            << QVariant(QStringLiteral("svchost.exe (服务: Spooler)")) << QVariant(brush(themeColorWarning())) << left;
        // A missing name is replaced by a placeholder in the cell, but the tooltip stays empty.
        QTest::newRow("no name") << unnamed << 2 << QVariant(QStringLiteral("(未命名)")) << QVariant(QString())
                                 << QVariant() << left;
        // The cell shows only the part after the last separator and the tooltip the whole path.
        // This row uses backslashes and the next one slashes, and both must be split on any
        // platform.
        QTest::newRow("windows path") << plain << 3 << QVariant(QStringLiteral("Code.exe"))
                                      << QVariant(QStringLiteral("C:\\Apps\\Code\\Code.exe")) << QVariant() << left;
        QTest::newRow("slash path") << unnamed << 3 << QVariant(QStringLiteral("tail"))
                                    << QVariant(QStringLiteral("/usr/bin/tail")) << QVariant() << left;
        // A missing path shows a dash, and the tooltip explains why it may be missing.
        QTest::newRow("no path") << admin << 3 << QVariant(QStringLiteral("—"))
                                 << QVariant(QStringLiteral("路径不可访问 (可能需要管理员权限)")) << QVariant() << left;
        QTest::newRow("ordinary rights") << plain << 4 << QVariant(QStringLiteral("●")) << QVariant(QString())
                                         << QVariant(brush(themeColorSuccess())) << left;
        QTest::newRow("admin rights") << admin << 4 << QVariant(QStringLiteral("需管理员"))
                                      << QVariant(
                                             QStringLiteral("结束此进程需要管理员权限,请右键以管理员重启 TamberLode"))
                                      << QVariant(brush(themeColorWarning())) << left;
    }

    void cells()
    {
        QFETCH(ProcessInfo, process);
        QFETCH(int, column);
        QFETCH(QVariant, display);
        QFETCH(QVariant, toolTip);
        QFETCH(QVariant, foreground);
        QFETCH(int, alignment);
        ProcessTableModel model;
        model.setRecords({process});
        const QModelIndex cell = model.index(0, column);
        QCOMPARE(cell.data(Qt::DisplayRole), display);
        QCOMPARE(cell.data(Qt::ToolTipRole), toolTip);
        QCOMPARE(cell.data(Qt::ForegroundRole), foreground);
        QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), alignment);
        // Only column 0 may return a check state; a valid value elsewhere would make the view draw
        // a box there.
        QCOMPARE(cell.data(Qt::CheckStateRole).isValid(), column == 0);
        // Only the green dot is drawn large.
        const bool largeDot = column == 4 && !process.needsAdmin;
        QCOMPARE(cell.data(Qt::FontRole).isValid(), largeDot);
        if (largeDot)
            QCOMPARE(cell.data(Qt::FontRole).value<QFont>().pointSize(), 14);
        QVERIFY(!cell.data(Qt::DecorationRole).isValid());
        QVERIFY(!cell.data(Qt::EditRole).isValid());
        // Column 0 can be ticked by the user, but no column is editable, which matches the missing
        // EditRole value.
        QCOMPARE(model.flags(cell),
                 column == 0 ? Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                             : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // With one record, row 1 does not exist and the index is invalid. It then has no flags at
        // all, not even the enabled one.
        QVERIFY(!model.index(1, column).data(Qt::DisplayRole).isValid());
        QCOMPARE(model.flags(model.index(1, column)), Qt::NoItemFlags);
    }

    void coloursFollowTheThemeWhenAsked()
    {
        ProcessTableModel model;
        model.setRecords({holder(1, "a")});
        // No reset or new records follow the switch: the colour is looked up when the cell is
        // read. The dark value is stored and light restored before the first comparison, because a
        // failing QCOMPARE leaves the function at once and would keep the dark theme for later
        // tests.
        SettingsService::instance().setThemeMode(QStringLiteral("dark"));
        const QVariant dark = model.index(0, 4).data(Qt::ForegroundRole);
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        // Unlike in the cell tests, the colours are written out, so a change to the theme's
        // success colour has to be made here as well.
        QCOMPARE(dark, QVariant(QBrush(QColor("#5FCC5F"))));
        QCOMPARE(model.index(0, 4).data(Qt::ForegroundRole), QVariant(QBrush(QColor("#16A34A"))));
    }

    void headers()
    {
        ProcessTableModel model;
        QStringList texts;
        for (int section = 0; section < model.columnCount(); ++section)
            texts.append(model.headerData(section, Qt::Horizontal).toString());
        QCOMPARE(texts, (QStringList{"", "PID", "进程", "可执行文件", "权限"}));
        // The first header is an empty string that must still be valid, unlike the invalid value
        // for section 5, one past the last column.
        QVERIFY(model.headerData(0, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        // Rows are needed to obtain a valid parent index, since an invalid one stands for the
        // table itself and would give its real row count. Cells have no children, so both counts
        // are 0.
        model.setRecords(threeHolders());
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    }

    void viewSizesOnlyTheProcessColumns()
    {
        // Declared before the view, so the view is destroyed first and never outlives its model.
        ProcessTableModel model;
        ProcessTableView view;
        view.setModel(&model);
        QHeaderView* header = view.horizontalHeader();
        // One entry per column: the box, pid and rights columns keep their widths of 40, 80 and
        // 100, while name and path share the remaining space.
        const QList<QHeaderView::ResizeMode> modes{QHeaderView::Fixed, QHeaderView::Fixed, QHeaderView::Stretch,
                                                   QHeaderView::Stretch, QHeaderView::Fixed};
        for (int column = 0; column < 5; ++column)
            QCOMPARE(header->sectionResizeMode(column), modes.at(column));
        QCOMPARE(header->sectionSize(0), 40);
        QCOMPARE(header->sectionSize(1), 80);
        QCOMPARE(header->sectionSize(4), 100);
        QVERIFY(!view.isSortingEnabled());
        QVERIFY(view.verticalHeader()->isHidden());
        QCOMPARE(view.verticalHeader()->defaultSectionSize(), 32);
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);

        // Four columns are one fewer than the process table has. The view must then leave the
        // header in Qt's default Interactive mode and not address a fifth section.
        QStandardItemModel narrow(2, 4);
        ProcessTableView other;
        other.setModel(&narrow);
        for (int column = 0; column < 4; ++column)
            QCOMPARE(other.horizontalHeader()->sectionResizeMode(column), QHeaderView::Interactive);
    }
};

// The test class is declared in a source file with Q_OBJECT, so the moc output has to be included
// below it.
TAMBERLODE_GUI_TEST_MAIN(TestProcessTable)
#include "tst_processtable.moc"
