/*
 * Checks the table model behind the service list directly, without a page around it. Records go in
 * through setRecords, and the tests read them back by role: text, tooltip, colour, alignment and
 * icon, together with the running count and the fallback record for a bad row. Expected colours
 * come from the theme functions rather than fixed values, so the tests follow the theme in use.
 * Sorting and filtering are tried through a QSortFilterProxyModel on top, which shows what the
 * model must supply for them to work.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/services/ServiceModel.h"

#include <QBrush>
#include <QIcon>
#include <QSortFilterProxyModel>

using namespace tamberlode;

namespace {

// Builds a record whose display name differs from its name, so a mix-up of the two columns shows.
// The numbers are not those of the Windows service API: here state 3 is running and start type 4
// is manual, where Windows has 4 for running and 3 for manual.
ServiceItem service(const QString& name, qint32 state, qint32 startType, quint32 pid = 0,
                    const QString& binaryPath = QString())
{
    ServiceItem item;
    item.name = name;
    item.displayName = name + QStringLiteral(" 服务");
    item.state = state;
    item.startType = startType;
    item.pid = pid;
    item.binaryPath = binaryPath;
    return item;
}

// Gives #RRGGBB in capitals, without alpha. A value that holds no brush comes out as #000000, the
// colour of a default brush.
QString colorOf(const QVariant& value)
{
    return value.value<QBrush>().color().name(QColor::HexRgb).toUpper();
}

// Upper case as in colorOf, so that two spellings of one colour compare equal.
QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

} // namespace

class TestServiceModel : public QObject {
    Q_OBJECT

private slots:
    void emptyModelKeepsItsHeaders()
    {
        ServiceModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        QStringList headers;
        // Goes one section past the last column on purpose; section 5 must give an empty text.
        for (int section = 0; section < 6; ++section)
            headers << model.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"服务名", "显示名", "状态", "启动类型", "PID", ""}));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(model.runningCount(), 0);
        // A flat table: nothing below a row.
        model.setRecords({service("A", 3, 2, 10)});
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    }

    // One row per record, the cells of all five columns: display, tooltip, colour.
    void cellsOfARow_data()
    {
        QTest::addColumn<ServiceItem>("record");
        QTest::addColumn<QStringList>("display");
        QTest::addColumn<QString>("stateTip");
        QTest::addColumn<QString>("startTypeTip");
        QTest::addColumn<QString>("stateColor");
        QTest::addColumn<QString>("startTypeColor");
        // The model is a temporary, but it lives to the end of the statement, by which time the
        // record has been copied into the row. The record carries the unknown state and start
        // type, so its cells say so instead of staying blank.
        QTest::newRow("default row") << ServiceModel().rowAt(-1) << QStringList({"", "", "未知", "未知", "—"})
                                     << "未知状态: 当前状态无法从 SCM 完整读取。\n路径: 未读取到二进制路径"
                                     << "未知: 当前启动类型无法从 SCM 完整读取。" << token(themeColorTextSecondary())
                                     << token(themeColorTextSecondary());
        // Process id 0 is shown as a dash in the cell and in the tooltip, even for a running
        // service.
        QTest::newRow("running with pid 0")
            << service("Svc", 3, 2, 0, "C:\\svc.exe") << QStringList({"Svc", "Svc 服务", "运行中", "自动", "—"})
            << "运行中: 当前有活动进程,PID —。\n路径: C:\\svc.exe"
            << "自动: Windows 启动时自动运行。" << token(themeColorSuccess()) << token(themeColorSuccess());
        QTest::newRow("running with pid")
            << service("Svc", 3, 3, 1234) << QStringList({"Svc", "Svc 服务", "运行中", "自动(延迟)", "1234"})
            << "运行中: 当前有活动进程,PID 1234。\n路径: 未读取到二进制路径"
            << "自动(延迟): 系统启动后延迟自动运行。" << token(themeColorSuccess()) << token(themeColorSuccess());
        // Numbers beyond the known ones give empty texts and the secondary colour, and the state
        // tooltip shrinks to the bare path with its arguments.
        QTest::newRow("state 8, start type 7")
            << service("Odd", 8, 7, 0, "C:\\odd.exe -k") << QStringList({"Odd", "Odd 服务", "", "", "—"})
            << "C:\\odd.exe -k"
            << "" << token(themeColorTextSecondary()) << token(themeColorTextSecondary());
        // State and start type are coloured independently: paused gives the warning colour, boot
        // start the danger colour.
        QTest::newRow("paused boot driver")
            << service("Drv", 6, 0, 7) << QStringList({"Drv", "Drv 服务", "已暂停", "引导", "7"})
            << "已暂停: 服务进程存在但工作被暂停。\n路径: 未读取到二进制路径"
            << "引导: 系统启动早期加载的驱动,不建议从应用内修改。" << token(themeColorWarning())
            << token(themeColorDanger());
        // The tooltip is worded more widely than the cell: the cell says stopping, the tooltip
        // stopping or pausing. The next row does the same for continuing.
        QTest::newRow("stop pending, disabled")
            << service("P", 2, 5) << QStringList({"P", "P 服务", "停止中…", "已禁用", "—"})
            << "停止/暂停中: 服务控制管理器正在切换状态。\n路径: 未读取到二进制路径"
            << "已禁用: 不会自动启动,依赖功能可能不可用。" << token(themeColorWarning()) << token(themeColorWarning());
        QTest::newRow("continue pending, manual")
            << service("C", 4, 4) << QStringList({"C", "C 服务", "恢复中…", "手动", "—"})
            << "启动/恢复中: 服务控制管理器正在切换状态。\n路径: 未读取到二进制路径"
            << "手动: 由系统、应用或用户按需启动。" << token(themeColorWarning()) << token(themeColorTextSecondary());
    }

    // Puts the record alone in a model, so its cells are in row 0, and checks them role by role,
    // including the cells that must give no value for a role.
    void cellsOfARow()
    {
        QFETCH(ServiceItem, record);
        QFETCH(QStringList, display);
        QFETCH(QString, stateTip);
        QFETCH(QString, startTypeTip);
        QFETCH(QString, stateColor);
        QFETCH(QString, startTypeColor);
        ServiceModel model;
        model.setRecords({record});
        QStringList shown;
        for (int column = 0; column < 5; ++column)
            shown << model.index(0, column).data().toString();
        QCOMPARE(shown, display);
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), record.name);
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), stateTip);
        QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(), startTypeTip);
        QVERIFY(!model.index(0, 4).data(Qt::ToolTipRole).isValid());
        QCOMPARE(colorOf(model.index(0, 2).data(Qt::ForegroundRole)), stateColor);
        QCOMPARE(colorOf(model.index(0, 3).data(Qt::ForegroundRole)), startTypeColor);
        QVERIFY(!model.index(0, 1).data(Qt::ForegroundRole).isValid());
        // 129 is AlignLeft (1) plus AlignVCenter (128). The two name columns return no alignment
        // and leave it to the view.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(model.index(0, column).data(Qt::TextAlignmentRole), column >= 2 ? QVariant(129) : QVariant());
        // Column 5 and row 1 lie just outside the table, so index() gives an invalid index and no
        // data.
        QVERIFY(!model.index(0, 5).data().isValid());
        QVERIFY(!model.index(1, 0).data().isValid());
    }

    void rowAtOutOfRangeIsTheDefaultRecord()
    {
        ServiceModel model;
        model.setRecords({service("A", 3, 2, 10)});
        // One step before and one step after the only valid row, 0.
        for (int row : {-1, 1}) {
            const ServiceItem& none = model.rowAt(row);
            QVERIFY(none.name.isEmpty() && none.displayName.isEmpty());
            // The fallback is 7 and 6 rather than zeros, because 0 is itself a meaning in both
            // fields: stopped as a state, boot as a start type.
            QCOMPARE(none.state, 7);
            QCOMPARE(none.startType, 6);
            QCOMPARE(none.pid, 0u);
        }
        QCOMPARE(model.rowAt(0).name, QStringLiteral("A"));
    }

    // The first record has a description and shows it; the second has none and shows its display
    // name.
    void displayNameTooltipFallsBackToTheDisplayName()
    {
        ServiceModel model;
        ServiceItem described = service("A", 0, 4);
        described.description = QStringLiteral("管理打印作业");
        model.setRecords({described, service("B", 0, 4)});
        QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("管理打印作业"));
        QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("B 服务"));
    }

    // Stopped and unknown rows share the idle icon, every other state the active one; a new
    // list renders both again.
    void iconsAreSharedPerListAndRenderedAgainForANewOne()
    {
        ServiceModel model;
        // States 0 and 7 are the idle pair and 6 and 8 the active pair, so even an unlisted state
        // such as 8 counts as active.
        const QList<ServiceItem> list{service("Stopped", 0, 4), service("Unknown", 7, 4), service("Paused", 6, 4),
                                      service("Odd", 8, 4)};
        model.setRecords(list);
        // Copies of one QIcon have the same cache key, while icons made separately have different
        // ones, so equal keys prove sharing.
        const auto iconKey = [&model](int row) {
            return model.index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
        };
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
        QCOMPARE(iconKey(0), iconKey(1));
        QCOMPARE(iconKey(2), iconKey(3));
        QVERIFY(iconKey(0) != iconKey(2));
        const qint64 idle = iconKey(0);
        const qint64 active = iconKey(2);
        // Reading again without a new list must give the same icon, not a fresh one.
        QCOMPARE(iconKey(0), idle);
        // The same records are set again, so the new keys show that the call itself renews the
        // icons, whether or not the content changed.
        model.setRecords(list);
        QVERIFY(iconKey(0) != idle);
        QVERIFY(iconKey(2) != active);
    }

    void runningCountCoversAllRows()
    {
        ServiceModel model;
        model.setRecords({service("A", 3, 2), service("B", 3, 2), service("C", 0, 4), service("D", 6, 2)});
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The filter leaves only the stopped service C visible in the proxy, yet the model still
        // counts A and B as running. D is paused and does not count.
        proxy.setFilterFixedString(QStringLiteral("C"));
        QCOMPARE(model.runningCount(), 2);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.runningCount(), 0);
    }

    // The page's proxy sorts by the edit role: numbers where the column holds numbers.
    void sortsByRawValuesThroughAProxy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        // Numeric order is 0, 9, 10, 100. Sorted as text, 100 would come before 9.
        QTest::newRow("pid") << 4 << QStringList({"Idle", "Nine", "Ten", "Hundred"});
        // Follows the numbers 0, 2, 4, 6 rather than the translated texts; the state row likewise
        // follows 0, 1, 3, 6.
        QTest::newRow("start type") << 3 << QStringList({"Ten", "Nine", "Hundred", "Idle"});
        QTest::newRow("state") << 2 << QStringList({"Idle", "Hundred", "Ten", "Nine"});
        QTest::newRow("internal name") << 0 << QStringList({"Hundred", "Idle", "Nine", "Ten"});
    }

    void sortsByRawValuesThroughAProxy()
    {
        QFETCH(int, column);
        QFETCH(QStringList, order);
        ServiceModel model;
        // Each column puts these four records in a different order, so sorting by the wrong column
        // cannot pass.
        model.setRecords({service("Ten", 3, 0, 10), service("Nine", 6, 2, 9), service("Hundred", 1, 4, 100),
                          service("Idle", 0, 6, 0)});
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // A proxy sorts by the display role unless told otherwise, which would compare the process
        // ids as text.
        proxy.setSortRole(Qt::EditRole);
        proxy.sort(column, Qt::AscendingOrder);
        QStringList names;
        // Reads the names through the proxy, so they come in sorted order whichever column was
        // sorted.
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, 0).data().toString();
        QCOMPARE(names, order);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestServiceModel)
#include "tst_servicemodel.moc"
