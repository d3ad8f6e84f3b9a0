/*
 * Checks the model behind the operation log table without any view. Records go in oldest first
 * through setLog or one at a time through prepend, and come out newest first through data and
 * rowAt. The helpers build records with a fixed time and read the rows back as target names, so a
 * test can compare the order as a plain list. The data-driven cases pin what depends on the
 * outcome of a record: the text colour of the result column and the lines of the tooltip. Each
 * test builds its own model, but the theme is set for the whole program.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/OperationLogModel.h"

#include <QColor>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// The time is fixed at 2024-05-06 07:08:09 so that displayTexts can compare the formatted text
// exactly. Detail, source and the undo fields keep the defaults of the record.
OperationRecord entry(const QString& target, bool success = true, bool undoable = false)
{
    OperationRecord record;
    record.time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    record.category = QStringLiteral("启动项");
    record.action = QStringLiteral("禁用");
    record.target = target;
    record.success = success;
    record.undoable = undoable;
    return record;
}

QStringList targetsOf(const OperationLogModel& model)
{
    // Column 3 holds the target, so the list gives the rows from top to bottom by name.
    QStringList targets;
    for (int row = 0; row < model.rowCount(); ++row)
        targets.append(model.data(model.index(row, 3)).toString());
    return targets;
}

// A failed check here leaves only this helper, not the test that called it: the test is marked
// failed but runs on. A default record counts as successful and comes from "GUI", so neither field
// tells an absent row from a real one.
void checkIsDefault(const OperationRecord& record)
{
    QVERIFY(!record.time.isValid());
    QVERIFY(record.category.isEmpty() && record.action.isEmpty() && record.target.isEmpty());
    QVERIFY(record.detail.isEmpty() && record.undoKind.isEmpty() && record.undoTargetId.isEmpty());
    QVERIFY(record.undoArg.isEmpty());
    QVERIFY(record.success);
    QVERIFY(!record.undoable);
    QCOMPARE(record.source, QStringLiteral("GUI"));
}

} // namespace

class TestOperationLogModel : public QObject {
    Q_OBJECT

private slots:
    void newestFirstAndPrependOnTop()
    {
        OperationLogModel model;
        model.setLog({entry(QStringLiteral("A")), entry(QStringLiteral("B")), entry(QStringLiteral("C"))});
        // The log is handed over in the order A, B, C, and the last one stored is shown on top.
        QCOMPARE(targetsOf(model), QStringList({"C", "B", "A"}));

        // The spies are attached after setLog, so they count only what prepend emits.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        OperationRecord d = entry(QStringLiteral("D"));
        d.undoKind = QStringLiteral("startup");
        d.undoTargetId = QStringLiteral("hkcu:D");
        d.undoArg = QStringLiteral("on");
        model.prepend(d);
        QCOMPARE(targetsOf(model), QStringList({"D", "C", "B", "A"}));
        QCOMPARE(inserted.size(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row, so 0 and 0 mean
        // exactly one row at the top.
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 0);
        // A reset would make attached views drop their selection, so a new record has to arrive as
        // an insertion.
        QCOMPARE(reset.size(), 0);
        // The undo fields pass through for the page.
        QCOMPARE(model.rowAt(0).undoTargetId, QStringLiteral("hkcu:D"));
        QCOMPARE(model.rowAt(0).undoArg, QStringLiteral("on"));
        // The oldest record has moved down from row 2 to row 3, which shows that rowAt counts in
        // display order too.
        QCOMPARE(model.rowAt(3).target, QStringLiteral("A"));
    }

    void emptyModelAnswersDefaults()
    {
        OperationLogModel model;
        model.setLog({entry(QStringLiteral("A"))});
        // Two ways lead to an empty model, clear and setLog with an empty list. Both have to leave
        // no old record behind that rowAt could still return.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        checkIsDefault(model.rowAt(0));
        model.setLog({entry(QStringLiteral("A")), entry(QStringLiteral("B"))});
        model.setLog({});
        QCOMPARE(model.rowCount(), 0);
        checkIsDefault(model.rowAt(0));
    }

    void displayTexts()
    {
        OperationLogModel model;
        OperationRecord undated = entry(QStringLiteral("Foo"), false);
        // An invalid time has to give an empty cell, not a placeholder.
        undated.time = QDateTime();
        // The undated record is stored first and so lands on row 1, below "Bar".
        model.setLog({undated, entry(QStringLiteral("Bar"))});
        const QStringList newest{"2024-05-06 07:08:09", "启动项", "禁用", "Bar", "成功"};
        const QStringList undatedRow{"", "启动项", "禁用", "Foo", "失败"};
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(model.data(model.index(0, column)).toString(), newest.at(column));
            QCOMPARE(model.data(model.index(1, column)).toString(), undatedRow.at(column));
        }
    }

    void resultColourFollowsTheTheme_data()
    {
        // The three columns have to match the types and names that QFETCH uses in
        // resultColourFollowsTheTheme.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("colour");
        QTest::newRow("light success") << "light" << true << "#16A34A";
        QTest::newRow("light failure") << "light" << false << "#DC2626";
        QTest::newRow("dark success") << "dark" << true << "#5FCC5F";
        QTest::newRow("dark failure, marked undoable") << "dark" << false << "#FF6B6B";
    }

    void resultColourFollowsTheTheme()
    {
        QFETCH(QString, mode);
        QFETCH(bool, success);
        QFETCH(QString, colour);
        OperationLogModel model;
        // Every record here is marked undoable, the successful ones as well, so the flag must not
        // change the colour.
        model.setLog({entry(QStringLiteral("Foo"), success, true)});
        // Set after the records: the colour is read when asked, not when stored.
        test::WidgetShot::useTheme(mode.toLatin1().constData());
        // QColor::name() writes its hex digits in lower case, hence the conversion before
        // comparing with the upper-case colour.
        QCOMPARE(model.data(model.index(0, 4), Qt::ForegroundRole).value<QColor>().name().toUpper(), colour);
        // Only the result in column 4 is coloured. The other columns return an invalid value,
        // which leaves the choice to the view.
        for (int column = 0; column < 4; ++column)
            QVERIFY(!model.data(model.index(0, column), Qt::ForegroundRole).isValid());
    }

    void toolTipLines_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("undoable");
        // A QVariant, not a string, so that "no tooltip at all" (an invalid value) can be told
        // from an empty text.
        QTest::addColumn<QVariant>("tip");
        const QString undoLine = QStringLiteral("✓ 可撤销 · 右键或选中后点「撤销选中操作」");
        QTest::newRow("every line") << "撤销先前操作"
                                    << "Foo"
                                    << "GUI" << true << true
                                    << QVariant(QStringLiteral("撤销先前操作\n对象: Foo\n来源: GUI\n") + undoLine);
        // An empty field drops its whole line, label and line break included, so the tip neither
        // starts with a blank line nor ends with one.
        QTest::newRow("no detail") << ""
                                   << "Foo"
                                   << "MCP" << true << false << QVariant(QStringLiteral("对象: Foo\n来源: MCP"));
        QTest::newRow("no target") << "已保存"
                                   << ""
                                   << "GUI" << true << false << QVariant(QStringLiteral("已保存\n来源: GUI"));
        QTest::newRow("no source") << "已保存"
                                   << "Foo"
                                   << "" << true << false << QVariant(QStringLiteral("已保存\n对象: Foo"));
        // The undo line needs both flags: a failed operation changed nothing that could be taken
        // back, even when it is marked undoable.
        QTest::newRow("failed undoable has no undo line")
            << "拒绝访问"
            << "Foo"
            << "GUI" << false << true << QVariant(QStringLiteral("拒绝访问\n对象: Foo\n来源: GUI"));
        QTest::newRow("only the undo line") << ""
                                            << ""
                                            << "" << true << true << QVariant(undoLine);
        // When no line is left the tip has to be an invalid value, as the empty QVariant here
        // expects.
        QTest::newRow("nothing applies, not undoable") << ""
                                                       << ""
                                                       << "" << true << false << QVariant();
        QTest::newRow("nothing applies, failed") << ""
                                                 << ""
                                                 << "" << false << true << QVariant();
    }

    void toolTipLines()
    {
        QFETCH(QString, detail);
        QFETCH(QString, target);
        QFETCH(QString, source);
        QFETCH(bool, success);
        QFETCH(bool, undoable);
        QFETCH(QVariant, tip);
        OperationRecord record = entry(target, success, undoable);
        record.detail = detail;
        record.source = source;
        OperationLogModel model;
        model.setLog({record});
        // The tip belongs to the record, so each of the five columns gives the same one.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(model.data(model.index(0, column), Qt::ToolTipRole), tip);
    }

    void headersAndOutOfRange()
    {
        OperationLogModel model;
        model.setLog({entry(QStringLiteral("A"))});
        const QStringList headers{"时间", "分类", "操作", "对象", "结果"};
        for (int section = 0; section < 5; ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
        // Sections 5 and -1 lie just outside the valid range of 0 to 4.
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(-1, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        QCOMPARE(model.columnCount(), 5);
        // The table is flat: a valid index used as parent has neither rows nor columns below it,
        // as Qt asks of a table model.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QVERIFY(!model.data(QModelIndex()).isValid());
        // With one record, row 1 is the first row past the end.
        QVERIFY(!model.index(1, 0).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
        // rowAt has to accept a row on either side of the range and answer with a default record,
        // so callers need not check first.
        checkIsDefault(model.rowAt(-1));
        checkIsDefault(model.rowAt(1));
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be
// included after it.
TAMBERLODE_GUI_TEST_MAIN(TestOperationLogModel)
#include "tst_operationlogmodel.moc"
