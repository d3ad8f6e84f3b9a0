/*
 * Tests the table model of the junk cleanup list: default check marks, checked totals, cell texts
 * and colours, review state and row removal. Each test builds its own JunkModel, loads it with
 * setRecords and reads cells back through the item roles. A signal spy counts only from its
 * construction, so one attached after setRecords leaves the load out of its count. A slot ending
 * in _data supplies the table for the test of the same name, which Qt Test then runs once per row.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/cleanup/JunkModel.h"

#include <QBrush>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// Kept in 64 bits like the size parameter of item(). 3 * MiB / 2 is exactly 1572864, so the
// integer division in the fixtures loses nothing.
constexpr qint64 MiB = 1024 * 1024;

// Derives name and description from the id, so a comparison shows which record and which field a
// cell came from: "a" gives "a 名" and "a 说明". A safety of 0 is what makes a row start checked.
JunkItem item(const QString& id, qint32 safety, qint64 size, qint32 files = 1, qint32 group = 0)
{
    JunkItem junk;
    junk.id = id;
    junk.name = id + QStringLiteral(" 名");
    junk.description = id + QStringLiteral(" 说明");
    junk.group = group;
    junk.safety = safety;
    junk.sizeBytes = size;
    junk.fileCount = files;
    return junk;
}

// Two safe rows around a caution row.
QList<JunkItem> mixed()
{
    // The order matters, because the tests address these rows by number: the unchecked "prefetch"
    // is row 1, and removing row 0 must shift the two others up.
    return {item("user_temp", 0, 3 * MiB / 2, 4), item("prefetch", 1, 10 * MiB, 7), item("crash_dumps", 0, 3 * MiB, 2)};
}

// A cell without a brush does not fail here: it yields a default QBrush, whose colour is black.
// Use it where a colour is expected, and test the variant itself where none should be present.
QColor foreground(const JunkModel& model, int row, int column)
{
    return model.index(row, column).data(Qt::ForegroundRole).value<QBrush>().color();
}

// Reads through QModelIndex::data, which returns an invalid variant for an invalid index without
// calling the model. Out-of-range rows can therefore be passed as they are.
QVariant cell(const JunkModel& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.index(row, column).data(role);
}

} // namespace

// Qt Test finds the tests through the meta-object, so they have to be private slots. The class has
// no members, and no test depends on what another one left behind.
class TestJunkModel : public QObject {
    Q_OBJECT

private slots:
    void setRecordsChecksExactlyTheSafeRows()
    {
        JunkModel model;
        // Attached before the load on purpose, since the signal sent by setRecords itself is what
        // gets counted.
        QSignalSpy checks(&model, &JunkModel::checkStateChanged);
        model.setRecords(mixed());
        QCOMPARE(checks.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 7);
        // A flat table has no children. A non-zero count under a valid parent would make it look
        // like a tree to views and proxies.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        // The values are those of Qt::Checked (2) and Qt::Unchecked (0). Only column 0 carries a
        // check mark; in column 1 the role must be absent, not merely unchecked.
        const QList<int> states{2, 0, 2};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cell(model, row, 0, Qt::CheckStateRole).toInt(), states.at(row));
            QVERIFY(!cell(model, row, 1, Qt::CheckStateRole).isValid());
            QCOMPARE(cell(model, row, JunkModel::ReviewColumn).toString(), QStringLiteral("—"));
            QVERIFY(model.flags(model.index(row, 0)).testFlag(Qt::ItemIsUserCheckable));
            QVERIFY(!model.flags(model.index(row, 1)).testFlag(Qt::ItemIsUserCheckable));
        }
        QCOMPARE(model.checkedCount(), 2);
        // Rows 0 and 2 give 1.5 + 3 = 4.5 MiB. The total below also takes in the unchecked 10 MiB
        // of row 1, which makes 14.5 MiB.
        QCOMPARE(model.checkedBytes(), 3 * MiB / 2 + 3 * MiB);
        QCOMPARE(model.totalBytes(), 3 * MiB / 2 + 13 * MiB);
        QStringList checkedIds;
        for (const JunkItem& checked : model.checkedItems())
            checkedIds << checked.id;
        // The items come back in row order with the unchecked row left out.
        QCOMPARE(checkedIds, QStringList({"user_temp", "crash_dumps"}));
        // Rows outside the model, negative ones included, give an empty result or false, so
        // callers can ask without a bounds check.
        QVERIFY(!cell(model, 3, 0).isValid());
        QCOMPARE(model.rowAt(3).id, QString());
        QCOMPARE(model.idAt(-1), QString());
        QVERIFY(!model.isChecked(9));

        // Clearing drops the checked rows too, so listeners get a second signal and can bring
        // their totals back to zero.
        model.clear();
        QCOMPARE(checks.size(), 2);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.checkedCount(), 0);
    }

    // The "emitted" column is the expected count for both dataChanged and checkStateChanged, which
    // have to go together. "accepted" is the return value of setData and can be true without any
    // signal.
    void setDataChangesOnlyTheCheckMark_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<int>("emitted");
        const int check = Qt::CheckStateRole;
        // Row 0 starts checked, row 1 unchecked.
        QTest::newRow("check a caution row") << 1 << 0 << check << 2 << true << true << 1;
        // 1 is Qt::PartiallyChecked. A row is either checked or not, so this value clears the mark
        // instead of being kept as a third state.
        QTest::newRow("partly checked unchecks") << 0 << 0 << check << 1 << true << false << 1;
        // Row 0 is checked already. The call still succeeds, but sends nothing because no state
        // changed.
        QTest::newRow("unchanged flag is quiet") << 0 << 0 << check << 2 << true << true << 0;
        // Here and in the two role cases below, the value 0 would clear the mark if it were
        // accepted. The row staying checked shows that the call was refused before it touched the
        // state.
        QTest::newRow("another column") << 0 << 1 << check << 0 << false << true << 0;
        QTest::newRow("display role") << 0 << 0 << int(Qt::DisplayRole) << 0 << false << true << 0;
        QTest::newRow("edit role") << 0 << 0 << int(Qt::EditRole) << 0 << false << true << 0;
    }

    void setDataChangesOnlyTheCheckMark()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        QFETCH(bool, checkedAfter);
        QFETCH(int, emitted);
        JunkModel model;
        model.setRecords(mixed());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy checks(&model, &JunkModel::checkStateChanged);
        QCOMPARE(model.setData(model.index(row, column), value, role), accepted);
        QCOMPARE(model.isChecked(row), checkedAfter);
        QCOMPARE(changed.size(), emitted);
        QCOMPARE(checks.size(), emitted);
        // The quiet cases leave the spy empty, and first() must not be called on an empty list.
        if (emitted) {
            QCOMPARE(changed.first().at(0).toModelIndex(), model.index(row, 0));
            // The third argument of dataChanged lists the changed roles. Naming just the check
            // role tells views that texts and colours are still valid.
            QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>({Qt::CheckStateRole}));
        }
    }

    void bulkChecks_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<bool>>("flags");
        QTest::newRow("all") << "all" << QList<bool>{true, true, true};
        QTest::newRow("none") << "none" << QList<bool>{false, false, false};
        // The flags are already the safe ones: the signals still come.
        QTest::newRow("safe only") << "safe" << QList<bool>{true, false, true};
    }

    void bulkChecks()
    {
        QFETCH(QString, operation);
        QFETCH(QList<bool>, flags);
        // "none" needs no branch of its own: the comparison with "all" yields false, which
        // setAllChecked takes as clearing every mark.
        const auto apply = [&operation](JunkModel& model) {
            if (operation == QStringLiteral("safe"))
                model.checkSafeOnly();
            else
                model.setAllChecked(operation == QStringLiteral("all"));
        };

        // Without rows there is no valid index range to report, so a bulk call must stay silent on
        // both signals.
        JunkModel empty;
        QSignalSpy emptyChanged(&empty, &QAbstractItemModel::dataChanged);
        QSignalSpy emptyChecks(&empty, &JunkModel::checkStateChanged);
        apply(empty);
        QCOMPARE(emptyChanged.size(), 0);
        QCOMPARE(emptyChecks.size(), 0);

        JunkModel model;
        model.setRecords(mixed());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy checks(&model, &JunkModel::checkStateChanged);
        apply(model);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model.isChecked(row), flags.at(row));
        // One signal spans rows 0 to 2 of the check column. Sending one per row would make
        // listeners recount the totals three times.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(2, 0));
        QCOMPARE(checks.size(), 1);
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 MB";
        QTest::newRow("negative") << qint64(-5) << "0 MB";
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        // 104752742 / 1048576 is just under 99.9, so one decimal is kept. At 150 MB the decimal is
        // gone.
        QTest::newRow("99.9 MB keeps its decimal") << qint64(104752742) << "99.9 MB";
        QTest::newRow("150 MB") << qint64(157286400) << "150 MB";
        // The unit is chosen from the bytes before rounding: 1023.5 is still below 1024 MB, so the
        // cell reads "1024 MB" and not "1.00 GB".
        QTest::newRow("1023.5 MB stays in MB") << qint64(1073217536) << "1024 MB";
        QTest::newRow("one GB") << qint64(1073741824) << "1.00 GB";
    }

    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        JunkModel model;
        model.setRecords({item("x", 0, bytes, 12)});
        QCOMPARE(cell(model, 0, JunkModel::SizeColumn).toString(), text);
        QCOMPARE(cell(model, 0, JunkModel::SizeColumn, Qt::ToolTipRole).toString(),
                 QStringLiteral("可释放 %1 bytes").arg(bytes));
        // The user role returns the raw number, even for -5, whose display text is clamped to "0
        // MB". The tooltip shows the same unclamped count.
        QCOMPARE(cell(model, 0, JunkModel::SizeColumn, Qt::UserRole).toLongLong(), bytes);
        QVERIFY(!cell(model, 0, JunkModel::NameColumn, Qt::UserRole).isValid());
    }

    void rowTextsToolTipsAndColours()
    {
        JunkModel model;
        // Row 0 has a known group and safety 0. Row 1 takes the fallbacks with group 5 and safety
        // 2, which is worded and coloured as caution.
        model.setRecords({item("a", 0, MiB, 12, 1), item("b", 2, MiB, 1, 5)});
        QCOMPARE(cell(model, 0, 0).toString(), QStringLiteral("a 名"));
        QCOMPARE(cell(model, 0, 0, Qt::ToolTipRole).toString(), QStringLiteral("a 说明"));
        QCOMPARE(cell(model, 0, 1).toString(), QStringLiteral("浏览器缓存"));
        QCOMPARE(cell(model, 0, 2).toString(), QStringLiteral("a 说明"));
        QCOMPARE(cell(model, 0, 4).toString(), QStringLiteral("12 项"));
        QCOMPARE(cell(model, 0, 4, Qt::ToolTipRole).toString(), QStringLiteral("共 12 个文件"));
        QCOMPARE(cell(model, 0, 5).toString(), QStringLiteral("安全删"));
        QCOMPARE(cell(model, 0, 5, Qt::ToolTipRole).toString(),
                 QStringLiteral("安全删: 临时/缓存/转储, 删除不影响系统与已装程序。"));
        QCOMPARE(foreground(model, 0, 5), QColor(themeColorSuccess()));
        QCOMPARE(cell(model, 0, 6, Qt::ToolTipRole).toString(),
                 QStringLiteral("尚未复核 — 点「AI 复核」让 AI 给第二意见"));
        QCOMPARE(foreground(model, 0, 6), QColor(themeColorTextTertiary()));
        // An unknown group and any non-zero safety.
        QCOMPARE(cell(model, 1, 1).toString(), QStringLiteral("其他"));
        QCOMPARE(cell(model, 1, 5).toString(), QStringLiteral("谨慎删"));
        QCOMPARE(cell(model, 1, 5, Qt::ToolTipRole).toString(),
                 QStringLiteral("谨慎删: 删后可能短期影响 (更新需重下/启动略慢), 建议先点「AI 复核」确认。"));
        QCOMPARE(foreground(model, 1, 5), QColor(themeColorWarning()));
        // Columns 0 to 4 must return no brush at all, so that the view's own text colour applies.
        // Checking the variant catches this, where foreground() would just report black.
        for (int column = 0; column < 5; ++column)
            QVERIFY2(!cell(model, 0, column, Qt::ForegroundRole).isValid(), qPrintable(QString::number(column)));
        for (int column = 0; column < 7; ++column) {
            const QVariant alignment = cell(model, 0, column, Qt::TextAlignmentRole);
            if (column < 3)
                QVERIFY(!alignment.isValid());
            else
                QCOMPARE(alignment.toInt(), 129);
        }
        const QStringList titles{"清理项", "分组", "说明", "可释放", "文件数", "建议", "AI 复核"};
        for (int section = 0; section < 7; ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), titles.at(section));
        // Section 7 is one past the last column. Together with the vertical and tooltip requests
        // it must give an invalid variant instead of a text.
        QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    // Verdicts are free text, coloured by the words they contain: "建议保留" is red because "保留"
    // occurs in it, and "看情况" matches nothing and falls back to the warning colour. A reason is
    // appended to the tooltip after a dash only when it is not empty.
    void reviewColumn_data()
    {
        // Steps are separated by commas and their fields by colons, so verdicts, reasons and error
        // texts in this table cannot contain either. "result:谨慎:" needs its last colon, which
        // yields the empty reason read as parts.at(2).
        QTest::addColumn<QString>("steps"); // review operations in order
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("color");
        QTest::newRow("reviewing") << "mark"
                                   << "复核中…"
                                   << "AI 复核中…" << themeColorTextSecondary();
        QTest::newRow("deletable with reason") << "mark,result:可删:临时文件"
                                               << "✦ 可删"
                                               << "AI 复核: 可删 — 临时文件" << themeColorSuccess();
        QTest::newRow("without reason") << "result:谨慎:"
                                        << "✦ 谨慎"
                                        << "AI 复核: 谨慎" << themeColorWarning();
        QTest::newRow("可删 wins even after a negation") << "result:不可删:"
                                                         << "✦ 不可删"
                                                         << "AI 复核: 不可删" << themeColorSuccess();
        QTest::newRow("勿删") << "result:勿删:登录态"
                              << "✦ 勿删"
                              << "AI 复核: 勿删 — 登录态" << themeColorDanger();
        QTest::newRow("保留") << "result:建议保留:"
                              << "✦ 建议保留"
                              << "AI 复核: 建议保留" << themeColorDanger();
        QTest::newRow("unknown verdict") << "result:看情况:"
                                         << "✦ 看情况"
                                         << "AI 复核: 看情况" << themeColorWarning();
        QTest::newRow("failed after a verdict") << "result:可删:x,failed:AI 未返回该项结论"
                                                << "复核失败"
                                                << "AI 未返回该项结论" << themeColorDanger();
        QTest::newRow("marked again clears the verdict") << "result:可删:x,mark"
                                                         << "复核中…"
                                                         << "AI 复核中…" << themeColorTextSecondary();
    }

    void reviewColumn()
    {
        QFETCH(QString, steps);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, color);
        JunkModel model;
        model.setRecords(mixed());
        QSignalSpy checks(&model, &JunkModel::checkStateChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QString verdictBeforeFailure;
        for (const QString& step : steps.split(QLatin1Char(','))) {
            const QStringList parts = step.split(QLatin1Char(':'));
            if (parts.at(0) == QStringLiteral("mark")) {
                // The unknown id comes first to show that it is skipped without stopping the ids
                // after it.
                model.markReviewing({QStringLiteral("unknown"), QStringLiteral("prefetch")});
            } else if (parts.at(0) == QStringLiteral("result")) {
                model.setReviewResult(QStringLiteral("prefetch"), parts.at(1), parts.at(2));
                // A result for an id that is not in the list must be dropped silently; a signal
                // for it would upset the count checked at the end.
                model.setReviewResult(QStringLiteral("unknown"), parts.at(1), parts.at(2));
                verdictBeforeFailure = parts.at(1);
            } else {
                model.setReviewFailed(QStringLiteral("prefetch"), parts.at(1));
                // A failure changes the state but keeps the earlier verdict in the record,
                // although the cell now shows only the failure.
                QCOMPARE(model.reviewAt(1).verdict, verdictBeforeFailure);
            }
        }
        QCOMPARE(cell(model, 1, JunkModel::ReviewColumn).toString(), text);
        QCOMPARE(cell(model, 1, JunkModel::ReviewColumn, Qt::ToolTipRole).toString(), toolTip);
        QCOMPARE(foreground(model, 1, JunkModel::ReviewColumn), QColor(color));
        // Only the reviewed row's review cell changed, and the check marks did not.
        QCOMPARE(checks.size(), 0);
        // One signal per step: "result:可删:x,mark" has one comma and so expects two.
        QCOMPARE(changed.size(), steps.count(QLatin1Char(',')) + 1);
        for (const QList<QVariant>& signal : std::as_const(changed)) {
            QCOMPARE(signal.at(0).toModelIndex(), model.index(1, JunkModel::ReviewColumn));
            // An empty role list means that any role may have changed, which fits here because
            // text, tooltip and colour change together.
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>());
        }
        QCOMPARE(cell(model, 0, JunkModel::ReviewColumn).toString(), QStringLiteral("—"));
    }

    void removeByIdAdjustsTheCheckedTotals()
    {
        JunkModel model;
        model.setRecords(mixed());
        // Reviews the last row before the removal, so the test can see whether the verdict follows
        // its record from row 2 to row 1.
        model.setReviewResult(QStringLiteral("crash_dumps"), QStringLiteral("可删"), QString());
        QSignalSpy checks(&model, &JunkModel::checkStateChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Ids are compared with case. A miss returns false and sends neither signal.
        QVERIFY(!model.removeById(QStringLiteral("CRASH_DUMPS")));
        QCOMPARE(checks.size(), 0);
        QCOMPARE(removed.size(), 0);

        QVERIFY(model.removeById(QStringLiteral("user_temp")));
        QCOMPARE(removed.size(), 1);
        // The arguments of rowsRemoved are parent, first and last, so this is the first removed
        // row.
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(checks.size(), 1);
        QCOMPARE(model.checkedCount(), 1);
        // The 1.5 MiB of the removed row are gone from the checked sum and the 3 MiB of
        // "crash_dumps" remain.
        QCOMPARE(model.checkedBytes(), 3 * MiB);
        QCOMPARE(model.indexOfId(QStringLiteral("crash_dumps")), 1);
        // The flags and the reviews moved up with their rows.
        QVERIFY(!model.isChecked(0));
        QVERIFY(model.isChecked(1));
        QCOMPARE(cell(model, 1, JunkModel::ReviewColumn).toString(), QStringLiteral("✦ 可删"));
        QCOMPARE(model.reviewAt(0).state, int(NotReviewed));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file, not in a header. Its name has to follow the name of this file.
TAMBERLODE_GUI_TEST_MAIN(TestJunkModel)
#include "tst_junkmodel.moc"
