/*
 * Runs ColumnFitter on a table with seven headers at three widths and checks that each section
 * ends inside the viewport and still holds its header text. The table then grows to 1200 px to
 * show that the widths it started from come back.
 */
#include "support/GuiTestMain.h"
#include "ui/widgets/ColumnFitter.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace tamberlode;

// A narrow table keeps every header in sight by taking width from its wide column first; a wide
// one keeps the widths it was given.
class TestColumnFitter : public QObject {
    Q_OBJECT

private:
    // The six widths add up to 710; the seventh column takes what is left. At 1000 px they fit, at
    // 700 they do not.
    static constexpr int kWidths[] = {240, 80, 80, 100, 110, 100};

    // Bare text width without margins, so this is the least a section may have.
    static int textNeed(const QHeaderView* header, int logical)
    {
        return header->fontMetrics().horizontalAdvance(header->model()->headerData(logical, Qt::Horizontal).toString());
    }

private slots:
    void headersStayInSight_data()
    {
        QTest::addColumn<int>("tableWidth");
        QTest::addColumn<bool>("givenWidths");
        QTest::newRow("wide enough") << 1000 << true;
        QTest::newRow("the name column gives way") << 700 << false;
        QTest::newRow("every column gives way") << 560 << false;
    }

    void headersStayInSight()
    {
        QFETCH(int, tableWidth);
        QFETCH(bool, givenWidths);
        QStandardItemModel model(0, 7);
        model.setHorizontalHeaderLabels({QStringLiteral("进程名"), QStringLiteral("PID"), QStringLiteral("CPU%"),
                                         QStringLiteral("内存"), QStringLiteral("提交内存"), QStringLiteral("签名"),
                                         QStringLiteral("可执行路径")});
        QTableView view;
        view.setModel(&model);
        view.horizontalHeader()->setStretchLastSection(true);
        // Set before install(), since these are the widths the last checks expect to return.
        for (int column = 0; column < int(std::size(kWidths)); ++column)
            view.horizontalHeader()->resizeSection(column, kWidths[column]);
        ColumnFitter::install(&view, 0);
        view.resize(tableWidth, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QHeaderView* header = view.horizontalHeader();
        const int viewport = view.viewport()->width();
        for (int column = 0; column < model.columnCount(); ++column) {
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(right <= viewport,
                     qPrintable(QStringLiteral("column %1 ends at %2 of %3")
                                    .arg(QString::number(column), QString::number(right), QString::number(viewport))));
            QVERIFY(header->sectionSize(column) >= textNeed(header, column));
        }
        // Works both ways: the first column keeps its 240 px when there is room and must have
        // changed when there is not.
        QCOMPARE(header->sectionSize(0) == kWidths[0], givenWidths);

        // Widened again, the columns return to the widths they were given.
        view.resize(1200, 300);
        // The refit may come only after further events, so the first check waits.
        QTRY_COMPARE(header->sectionSize(0), kWidths[0]);
        QCOMPARE(header->sectionSize(4), kWidths[4]);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestColumnFitter)
#include "tst_columnfitter.moc"
