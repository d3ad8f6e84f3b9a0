/*
 * Fills a ProcessExplorerModel through setRecords and reads the cells back by column number and
 * role, so display text, sort value, colour and tooltip are each pinned on their own. The column
 * numbers used throughout follow the order that the header test fixes, from 0 for the name to 6
 * for the path. Signature cells also depend on SignatureService, reached through one shared
 * instance, so a result has to be put there before the cell is read, and under a path no other
 * test has used. One test puts ProcessFilterProxy on top to check the sort order.
 */
#include "ProcessFixture.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "ui/panels/processes/ProcessExplorerModel.h"
#include "ui/panels/processes/ProcessFilterProxy.h"

#include <QBrush>
#include <QSignalSpy>

using namespace tamberlode;
using test::process;

namespace {

// Bytes per step of the memory texts: 100 * kMiB is shown as "100 MB".
constexpr qint64 kMiB = 1048576;

// Wraps the colour in a QVariant so that it compares directly with foregroundOf(); a plain
// QVariant() in a data row then means that no colour is expected.
QVariant colorOf(const char* token)
{
    return QColor(QLatin1String(token));
}

// The foreground as a colour, or an invalid value where the model gives none.
QVariant foregroundOf(const ProcessExplorerModel& model, int row, int column)
{
    const QVariant brush = model.data(model.index(row, column), Qt::ForegroundRole);
    // A default QBrush reports black, so without the validity test a cell with no foreground would
    // look the same as a black one.
    return brush.isValid() ? QVariant(brush.value<QBrush>().color()) : QVariant();
}

} // namespace

class TestProcessExplorerModel : public QObject {
    Q_OBJECT

private slots:
    void headers()
    {
        ProcessExplorerModel model;
        QStringList texts;
        for (int section = 0; section < model.columnCount(); ++section)
            texts.append(model.headerData(section, Qt::Horizontal).toString());
        QCOMPARE(texts, (QStringList{"进程名", "PID", "CPU%", "内存", "提交内存", "签名", "可执行路径"}));
        // Only horizontal headers under the default display role have a value; the vertical header
        // and other roles give an invalid one.
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // Section 7 is one past the last of the seven columns.
        QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());
        // A row is needed here because index(0, 0) of an empty model is invalid, and an invalid
        // parent means the root, which has seven columns. With a real cell as parent both counts
        // must be 0, as the table has no tree levels.
        model.setRecords({process(1, "a", {})});
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    // Display text, sort value under both sort roles and colour of the numeric columns.
    void numericColumns_data()
    {
        QTest::addColumn<ProcessSnapshot>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("sortValue");
        QTest::addColumn<QVariant>("color");
        const QString path = QStringLiteral("C:\\app.exe");
        // The largest 32-bit value, 2^32 - 1, shows that the PID stays unsigned in text and sort
        // value; read as signed it would turn into -1.
        QTest::newRow("pid") << process(4294967295u, "a", path) << 1 << "4294967295" << QVariant(4294967295u)
                             << QVariant();
        // A CPU value of -1 means not sampled: the cell shows a dash, while the sort value stays
        // -1.
        QTest::newRow("cpu not sampled") << process(1, "a", path, 0, 0, -1) << 2 << "—" << QVariant(-1.0) << QVariant();
        // The colour depends on the raw value and not on the rounded text: 9.99 is shown as
        // "10.0%" but gets no colour, while 10.0 with the same text gets the warning colour.
        QTest::newRow("cpu 9.99") << process(1, "a", path, 0, 0, 9.99) << 2 << "10.0%" << QVariant(9.99) << QVariant();
        QTest::newRow("cpu 10") << process(1, "a", path, 0, 0, 10.0) << 2 << "10.0%" << QVariant(10.0)
                                << colorOf(themeColorWarning());
        // The same holds at the upper limit: 29.99 reads "30.0%" and is still a warning, and
        // danger starts at exactly 30.
        QTest::newRow("cpu 29.99") << process(1, "a", path, 0, 0, 29.99) << 2 << "30.0%" << QVariant(29.99)
                                   << colorOf(themeColorWarning());
        QTest::newRow("cpu 30") << process(1, "a", path, 0, 0, 30.0) << 2 << "30.0%" << QVariant(30.0)
                                << colorOf(themeColorDanger());
        QTest::newRow("memory 0") << process(1, "a", path, 0) << 3 << "—" << QVariant(qint64(0)) << QVariant();
        // One byte less than 100 * 1048576. The value is still below 100, so it keeps one decimal
        // and rounds to "100.0 MB"; from exactly 100 on the decimal is dropped.
        QTest::newRow("memory just below 100")
            << process(1, "a", path, 104857599) << 3 << "100.0 MB" << QVariant(qint64(104857599)) << QVariant();
        QTest::newRow("memory 100") << process(1, "a", path, 100 * kMiB) << 3 << "100 MB" << QVariant(100 * kMiB)
                                    << QVariant();
        // Large sizes stay in MB: 5 GiB is 5120 * kMiB and reads "5120 MB".
        QTest::newRow("commit 5 GiB") << process(1, "a", path, 0, 5120 * kMiB) << 4 << "5120 MB"
                                      << QVariant(5120 * kMiB) << QVariant();
        // A negative size is shown as a dash just like 0, but sorting still sees the real -7.
        QTest::newRow("commit negative") << process(1, "a", path, 0, -7) << 4 << "—" << QVariant(qint64(-7))
                                         << QVariant();
    }

    void numericColumns()
    {
        QFETCH(ProcessSnapshot, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QVariant, sortValue);
        QFETCH(QVariant, color);
        ProcessExplorerModel model;
        model.setRecords({row});
        const QModelIndex index = model.index(0, column);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), text);
        QCOMPARE(index.data(Qt::EditRole), sortValue);
        QCOMPARE(index.data(Qt::UserRole), sortValue);
        QCOMPARE(foregroundOf(model, 0, column), color);
        // Numbers are aligned to the left here, not to the right as is common in tables.
        QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    }

    void cpuToolTipOnlyWhileNotSampled()
    {
        ProcessExplorerModel model;
        // The two rows differ in what matters: -1 is a missing sample and gets the explanation, 0
        // is a measured idle process and gets no tooltip.
        model.setRecords({process(1, "a", {}, 0, 0, -1), process(2, "b", {}, 0, 0, 0)});
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("采样建立中 / 受保护进程 — 采样刷新后更新"));
        QVERIFY(!model.index(1, 2).data(Qt::ToolTipRole).isValid());
        QVERIFY(
            model.index(1, 4).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("提交内存(PrivateUsage)")));
    }

    // The proxy has to compare the numeric sort values: -1, 0 and 55 put the PIDs in the order 2,
    // 1, 3, so the row shown as a dash comes first.
    void unsampledCpuSortsLowest()
    {
        ProcessExplorerModel model;
        model.setRecords(
            {process(1, "a", {}, 0, 0, 0.0), process(2, "b", {}, 0, 0, -1), process(3, "c", {}, 0, 0, 55)});
        ProcessFilterProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(2, Qt::AscendingOrder);
        QList<uint> order;
        // The PID in column 1 identifies each row after sorting, whatever its source row was.
        for (int row = 0; row < proxy.rowCount(); ++row)
            order.append(proxy.index(row, 1).data().toUInt());
        QCOMPARE(order, (QList<uint>{2, 1, 3}));
    }

    // The signature cell is read from the cache, which verify (and signer) fill.
    void signatureCell_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("color");
        QTest::newRow("not queried") << int(SignatureStatus::NotQueried) << ""
                                     << "—"
                                     << "未查询 — 点击「验证可见行签名」按钮触发" << themeColorTextSecondary();
        QTest::newRow("signed, signer known")
            << int(SignatureStatus::Signed) << "Contoso Ltd"
            << "已签名 ✓"
            << "有效数字签名 + 证书链可信\n签名者: Contoso Ltd" << themeColorSuccess();
        QTest::newRow("signed, no signer") << int(SignatureStatus::Signed) << ""
                                           << "已签名 ✓"
                                           << "有效数字签名 + 证书链可信" << themeColorSuccess();
        // The signer is named for an invalid signature too, so this line of the tooltip depends on
        // a known signer and not on a good status.
        QTest::newRow("invalid") << int(SignatureStatus::Invalid) << "Old Cert"
                                 << "签名无效"
                                 << "签名存在但验证失败 — 可能过期 / 吊销 / 不可信 CA\n签名者: Old Cert"
                                 << themeColorDanger();
        QTest::newRow("unsigned") << int(SignatureStatus::Unsigned) << ""
                                  << "未签名"
                                  << "文件无数字签名" << themeColorWarning();
        QTest::newRow("unknown") << int(SignatureStatus::Unknown) << ""
                                 << "未知"
                                 << "无法查询 — 受保护进程 / 路径不可读" << themeColorTextSecondary();
    }

    void signatureCell()
    {
        QFETCH(int, status);
        QFETCH(QString, signer);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, color);
        test::FakePlatform platform;
        // A new path for each data row keeps a result cached by an earlier row from answering for
        // this one.
        const QString path = test::freshPath(QStringLiteral("tool.exe"));
        // For NotQueried nothing is cached, as any verify() call would move the path out of that
        // state.
        if (status != SignatureStatus::NotQueried) {
            // The fake has to know the answers before verify() and signer() run, since those calls
            // ask it and their results are what the cell later shows.
            platform.signatureStatuses.insert(path, status);
            platform.signers.insert(path, signer);
            SignatureService::instance().verify(path);
            SignatureService::instance().signer(path);
        }
        ProcessExplorerModel model;
        model.setRecords({process(10, "tool.exe", path)});
        const QModelIndex cell = model.index(0, 5);
        QCOMPARE(cell.data().toString(), text);
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), toolTip);
        // The sort value is the status number, so sorting does not depend on the translated text.
        QCOMPARE(cell.data(Qt::EditRole).toInt(), status);
        QCOMPARE(foregroundOf(model, 0, 5), QVariant(QColor(color)));
    }

    void rowWithoutPath()
    {
        ProcessExplorerModel model;
        model.setRecords({process(8, "System", {})});
        QCOMPARE(model.index(0, 6).data().toString(), QStringLiteral("—"));
        QCOMPARE(model.index(0, 6).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("受保护进程 / 无权限读取可执行路径"));
        // Without a path there is nothing to verify, so the row is Unknown from the start and not
        // NotQueried, although verify() was never called.
        QCOMPARE(model.index(0, 5).data().toString(), QStringLiteral("未知"));
        QCOMPARE(model.index(0, 5).data(Qt::EditRole).toInt(), int(SignatureStatus::Unknown));
        // The name column has an icon even without an executable to take it from; the PID column
        // has none.
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
    }

    void rowAtAndOutOfRange()
    {
        ProcessExplorerModel model;
        model.setRecords({process(5, "a", {}, 0, 0, 3)});
        // The two nearest rows outside a model with one row. rowAt() answers with PID 0 and the
        // "not sampled" CPU value instead of failing.
        for (int row : {-1, 1}) {
            QCOMPARE(model.rowAt(row).pid, 0u);
            QCOMPARE(model.rowAt(row).cpuPercent, -1.0);
        }
        QCOMPARE(model.rowAt(0).pid, 5u);
        ProcessExplorerModel other;
        other.setRecords({process(5, "a", {}), process(6, "b", {})});
        // This index is valid, but only in the other model; its row 1 does not exist in the model
        // that is asked.
        QVERIFY(!model.data(other.index(1, 0)).isValid());
        QVERIFY(!model.data(model.index(0, 7)).isValid());
    }

    // One model reset per change; the icons of paths seen before are kept.
    void replacingRowsResetsOnceAndKeepsIcons()
    {
        const QString path = test::freshPath(QStringLiteral("icon.exe"));
        ProcessExplorerModel model;
        model.setRecords({process(1, "a", path)});
        // Equal cache keys mean the same icon data, so this key shows later whether the icon was
        // reused or made again.
        const qint64 first = model.iconFor(model.rowAt(0)).cacheKey();
        // Attached after the first setRecords(), so that only the later changes are counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The known path comes back in another row with a new PID and name, which shows that icons
        // are kept by path.
        model.setRecords({process(2, "b", {}), process(3, "c", path)});
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.iconFor(model.rowAt(1)).cacheKey(), first);
        // Rows without a path share one icon, and iconFor() also accepts a record that is not in
        // the model.
        QCOMPARE(model.iconFor(model.rowAt(0)).cacheKey(), model.iconFor(process(9, "z", {})).cacheKey());
        model.clear();
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.rowCount(), 0);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestProcessExplorerModel)
#include "tst_processexplorermodel.moc"
