/*
 * Checks the look and the hover behaviour that applyTableStyle gives a QTableView. StyledTable
 * builds a small styled table and sends mouse events straight to its viewport. The tests then read
 * the outcome from the row stored in the RowHoverDelegate, from the number of paints PaintCounter
 * saw, or from the colours of single pixels. TableOnPage puts the same table on a page with a
 * background of its own, so paint outside the table's shape can be told from the page's. Tests
 * that count paints or scroll wait until the window is exposed first.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/WidgetShot.h"
#include "ui/widgets/TableStyle.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

using namespace tamberlode;
using tablestyle::RowHoverDelegate;
using tablestyle::RowHoverFilter;

namespace {

// Counts the paints a widget receives, which is how a requested update becomes visible.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
        : QObject(widget)
    {
        // The watched widget is also the parent, so a counter on the stack must be declared after
        // its widget. It is then destroyed first and leaves the parent's child list before the
        // parent deletes its children.
        widget->installEventFilter(this);
    }
    int take()
    {
        // A requested update is only posted, so the event loop has to run before the paint event
        // arrives and can be counted.
        QTest::qWait(20);
        // Reading also resets, so each call reports only the paints since the call before it.
        return std::exchange(m_paints, 0);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        // Returning false passes the event on, so the widget still paints as usual while it is
        // being counted.
        return false;
    }

private:
    int m_paints = 0;
};

// A table of `rows` x 3 whose last column is empty, so a cell's background shows there.
struct StyledTable {
    explicit StyledTable(int rows)
        : model(rows, 3)
    {
        for (int row = 0; row < rows; ++row) {
            // The model takes ownership of the items. Column 2 gets none, and its cells have no
            // text to cover a sampled pixel.
            model.setItem(row, 0, new QStandardItem(QStringLiteral("进程 %1").arg(row)));
            model.setItem(row, 1, new QStandardItem(QString::number(row * 100)));
        }
        view.setModel(&model);
        view.verticalHeader()->hide();
        tablestyle::applyTableStyle(&view);
        view.resize(400, 260);
    }
    // The cast gives null when the view has some other delegate; styleInstallsTheWholeRowHover
    // checks for that, the other tests rely on it.
    RowHoverDelegate* delegate() const { return qobject_cast<RowHoverDelegate*>(view.itemDelegate()); }
    QWidget* viewport() const { return view.viewport(); }
    // The rectangle is in viewport coordinates and follows scrolling, so the same row gives
    // another place after the scroll bar moves.
    QRect cell(int row, int column) const { return view.visualRect(model.index(row, column)); }
    // Delivers the move synchronously through the viewport's event filters, so the stored row can
    // be read right after the call. The position keeps its fraction, which the rounding check in
    // repaintsOnlyWhenTheRowChanges needs.
    void moveTo(QPointF position)
    {
        QMouseEvent move(QEvent::MouseMove, position, viewport()->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
    }
    void leave()
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(viewport(), &leave);
    }
    QRgb pixelOf(const QImage& image, int row, int column) const { return image.pixel(cell(row, column).center()); }

    // Declared before the view so that it is destroyed after it: the view never outlives the model
    // it shows.
    QStandardItemModel model;
    QTableView view;
};

// A table on a page that, like the list pages, sets one background for everything on it.
struct TableOnPage {
    TableOnPage()
        : table(3)
    {
        // Distinct from the table's base in both themes, so paint that leaks past the table's
        // own shape shows.
        page.setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(themeColorBackgroundAlt())));
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(10, 10, 10, 10);
        table.view.setParent(&page);
        layout->addWidget(&table.view);
        // With margins of 10 on each side this leaves 400 x 260 for the table, the size
        // StyledTable gives itself.
        page.resize(420, 280);
        page.show();
    }
    // The page's picture of the table's area, the page's paint under the table included.
    QImage grab() { return page.grab(table.view.geometry()).toImage(); }

    // Declared before the table so that it is destroyed last. The view is a member of the table
    // and also a child of the page; by going first it leaves the page, which would otherwise
    // delete an object it did not allocate.
    QWidget page;
    StyledTable table;
};

// rgb() gives an opaque value, so a sampled pixel equals it only where the hover colour was
// painted at full opacity.
QRgb hoverColour()
{
    return QColor(themeColorHover()).rgb();
}

} // namespace

class TestTableStyle : public QObject {
    Q_OBJECT

private slots:
    void styleInstallsTheWholeRowHover()
    {
        StyledTable table(3);
        QVERIFY(table.delegate());
        QCOMPARE(table.delegate()->parent(), &table.view);
        QCOMPARE(table.delegate()->hoveredRow(), -1);
        QCOMPARE(table.view.findChildren<RowHoverFilter*>().size(), 1);
        // Without mouse tracking Qt sends moves only while a button is held, and hovering would go
        // unnoticed.
        QVERIFY(table.view.hasMouseTracking());
        QVERIFY(table.viewport()->hasMouseTracking());
        QCOMPARE(table.view.horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!table.view.horizontalHeader()->highlightSections());
        QVERIFY(table.view.styleSheet().contains(QLatin1String(themeColorAccentSoft())));
    }

    void repaintsOnlyWhenTheRowChanges()
    {
        StyledTable table(4);
        table.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table.view));
        PaintCounter paints(table.viewport());
        QSignalSpy entered(&table.view, &QAbstractItemView::entered);
        // Throws away the paints that came from showing the window, so the counts below start at
        // zero.
        paints.take();

        const QRect row1 = table.cell(1, 0).united(table.cell(1, 2));
        // Three moves, near the left edge, in the middle and near the right edge of row 1, must
        // cost one repaint in total.
        for (int x : {row1.left() + 2, row1.center().x(), row1.right() - 2})
            table.moveTo(QPointF(x, row1.center().y()));
        QCOMPARE(table.delegate()->hoveredRow(), 1);
        QCOMPARE(paints.take(), 1);
        QVERIFY(entered.count() > 0); // the view saw the moves too

        // 0.4 px above the next row's first pixel rounds onto that row.
        table.moveTo(QPointF(row1.center().x(), table.view.rowViewportPosition(2) - 0.4));
        // If row 2 began at y 60, the move would be at 59.6 and round to 60; cutting off the
        // fraction would give 59 and leave row 1 stored.
        QCOMPARE(table.delegate()->hoveredRow(), 2);
        QCOMPARE(paints.take(), 1);

        // Empty viewport below the rows holds no index, so entering it clears the row with one
        // repaint, and moving on within it changes nothing.
        const int belowLastRow = table.cell(3, 0).bottom() + 10;
        table.moveTo(QPointF(20, belowLastRow));
        QCOMPARE(table.delegate()->hoveredRow(), -1);
        QCOMPARE(paints.take(), 1);
        table.moveTo(QPointF(40, belowLastRow));
        QCOMPARE(paints.take(), 0);

        table.moveTo(table.cell(0, 1).center());
        QCOMPARE(paints.take(), 1);
        table.leave();
        QCOMPARE(table.delegate()->hoveredRow(), -1);
        QCOMPARE(paints.take(), 1);
        // A second leave finds no row stored and must not ask for a paint.
        table.leave();
        QCOMPARE(paints.take(), 0);
    }

    // Calls the filter directly to read its return value: true would stop the event before the
    // viewport handled it.
    void filterConsumesNothing()
    {
        StyledTable table(2);
        auto* filter = table.view.findChild<RowHoverFilter*>();
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QEvent leave(QEvent::Leave);
        QVERIFY(!filter->eventFilter(table.viewport(), &move));
        QVERIFY(!filter->eventFilter(table.viewport(), &leave));
    }

    // A window that closes or a theme rebuild destroys the view while its viewport still has
    // events: the filter must leave the half-destroyed view alone (a sanitizer build stops
    // the test when it does not).
    void aViewDestroyedWhileHoveredIsLeftAlone()
    {
        auto table = std::make_unique<StyledTable>(3);
        table->view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table->view));
        table->moveTo(table->cell(1, 0).center());
        QCOMPARE(table->delegate()->hoveredRow(), 1);
        // Destroys the view while row 1 is still stored as hovered. No check follows, since
        // getting through the destruction is the result.
        table.reset();
    }

    // What Qt would have marked hovered does not count; only the stored row is.
    void delegatePaintsTheStoredRowOnly_data()
    {
        // The expected result is storedRow == paintedRow in each case; qtSaysHovered varies to
        // show that it has no influence.
        QTest::addColumn<int>("storedRow");
        QTest::addColumn<int>("paintedRow");
        QTest::addColumn<bool>("qtSaysHovered");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("stored row") << 1 << 1 << false << true;
        QTest::newRow("stored row, also under the pointer") << 1 << 1 << true << true;
        QTest::newRow("pointer over another row") << 1 << 2 << true << false;
        QTest::newRow("no stored row") << -1 << 0 << true << false;
    }

    void delegatePaintsTheStoredRowOnly()
    {
        QFETCH(int, storedRow);
        QFETCH(int, paintedRow);
        QFETCH(bool, qtSaysHovered);
        QFETCH(bool, hovered);
        StyledTable table(3);
        // The view is not shown here, so its style sheet has to be applied explicitly before
        // anything is painted with it.
        table.view.ensurePolished();
        table.delegate()->setHoveredRow(storedRow);

        QStyleOptionViewItem option;
        option.initFrom(table.viewport());
        option.widget = &table.view;
        option.rect = QRect(0, 0, 100, 30);
        // Replaces the state initFrom filled in, so the MouseOver flag depends on the test row
        // alone.
        option.state = QStyle::State_Enabled | (qtSaysHovered ? QStyle::State_MouseOver : QStyle::State_None);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // Column 2 is empty, so the pixel read at (50, 15) shows background and not text. The
            // block ends the painter before the image is read.
            table.delegate()->paint(&painter, option, table.model.index(paintedRow, 2));
        }
        QCOMPARE(image.pixel(50, 15) == hoverColour(), hovered);
    }

    void highlightKeepsTheRowNumberAfterAScroll()
    {
        StyledTable table(40);
        table.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table.view));
        const QPoint pointer = table.cell(3, 1).center();
        table.moveTo(pointer);
        // The pointer stays put while the rows move up by two, so row 5 (3 + 2) is now under it,
        // yet row 3 must keep the highlight.
        table.view.verticalScrollBar()->setValue(2);
        QCOMPARE(table.view.indexAt(pointer).row(), 5);

        const QImage image = table.viewport()->grab().toImage();
        for (int column : {0, 1, 2}) {
            const QRect cell = table.cell(3, column);
            QCOMPARE(image.pixel(cell.left() + 3, cell.center().y()), hoverColour());
        }
        const QRect underPointer = table.cell(5, 2);
        QVERIFY(image.pixel(underPointer.center()) != hoverColour());
    }

    // Columns narrower than the table leave a strip of header beside the last one.
    void headerStripBesideTheLastSectionHasTheSectionsColour_data() { test::WidgetShot::addThemeRows(); }
    void headerStripBesideTheLastSectionHasTheSectionsColour()
    {
        // The theme has to be set before TableOnPage is built, because its constructor reads the
        // page colour from the theme.
        test::WidgetShot::useThemeOfRow();
        TableOnPage onPage;
        QHeaderView* header = onPage.table.view.horizontalHeader();
        // Three columns of 80 px cover 240 px of the roughly 400 px header; stretching the last
        // one would close the strip under test.
        header->setStretchLastSection(false);
        for (int column = 0; column < 3; ++column)
            onPage.table.view.setColumnWidth(column, 80);
        QVERIFY(QTest::qWaitForWindowExposed(&onPage.page));

        const QImage image = onPage.grab();
        const int y = header->geometry().center().y();
        const QString section = test::WidgetShot::colorAt(image, QPoint(header->geometry().left() + 70, y));
        // The last section starts at 160, so this point is at 160 + 80 + 40 = 280, 40 px into the
        // strip. The check below makes sure the header still reaches that far.
        const int pastLastSection = header->geometry().left() + header->sectionViewportPosition(2) + 80 + 40;
        QVERIFY(pastLastSection < header->geometry().right() - 10);
        QCOMPARE(test::WidgetShot::colorAt(image, QPoint(pastLastSection, y)), section);
    }

    // The frame's corners are rounded; the header sits in them and must leave them to the page.
    void headerLeavesTheRoundedCornersToThePage_data() { test::WidgetShot::addThemeRows(); }
    void headerLeavesTheRoundedCornersToThePage()
    {
        test::WidgetShot::useThemeOfRow();
        TableOnPage onPage;
        QVERIFY(QTest::qWaitForWindowExposed(&onPage.page));

        const QImage image = onPage.grab();
        for (const QPoint corner : test::outsideRoundedCorners(image.rect()))
            QCOMPARE(test::WidgetShot::colorAt(image, corner), QString::fromLatin1(themeColorBackgroundAlt()));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestTableStyle)
#include "tst_tablestyle.moc"
