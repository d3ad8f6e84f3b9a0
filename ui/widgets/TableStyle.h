#pragma once

#include <QAbstractItemView>
#include <QPointer>
#include <QStyledItemDelegate>

class QSortFilterProxyModel;
class QTableView;
class QTableWidget;

// The look every list page's table shares, and the whole-row hover: a style sheet's item
// hover rule alone lights only the cell under the pointer.
namespace tamberlode::tablestyle {

// Paints every cell of the hovered row in the mouse-over state and no other cell, whatever
// the view itself thinks is under the pointer.
class RowHoverDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int hoveredRow() const { return m_hoveredRow; }
    void setHoveredRow(int row) { m_hoveredRow = row; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_hoveredRow = -1;
};

// Watches the viewport and tells the delegate which row the pointer is over; repaints only
// when that row changes and never consumes an event.
class RowHoverFilter : public QObject {
    Q_OBJECT

public:
    RowHoverFilter(QAbstractItemView* view, RowHoverDelegate* delegate);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view() const;
    void setHoveredRow(QAbstractItemView* view, int row);

    // Held untyped and cast on each event: the viewport still has events while the view is
    // being destroyed, and by then the object is a view no more.
    QPointer<QObject> m_view;
    QPointer<RowHoverDelegate> m_delegate;
};

// Call after the view has its style sheet and header settings: the delegate replaces the
// view's default one for all columns.
inline void installRowHover(QAbstractItemView* view)
{
    auto* delegate = new RowHoverDelegate(view);
    view->setItemDelegate(delegate);
    view->setAttribute(Qt::WA_MouseTracking);
    if (QWidget* viewport = view->viewport()) {
        viewport->setAttribute(Qt::WA_MouseTracking);
        viewport->installEventFilter(new RowHoverFilter(view, delegate));
    }
}

// The list pages' table look from the current theme colours, with whole-row hover.
void applyTableStyle(QTableView* view);

// How a list page's table behaves: whole rows, `selection`, no editing, no grid, alternating
// rows, no row numbers.
void setUpListTable(QTableView* view, QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection);

// A read-only list of records in that look: the first column as wide as its contents, the last
// one stretched, no row numbers, one whole row selected at a time, alternating rows.
void setUpRecordTable(QTableWidget* table, const QStringList& headers);
// Sets a list page's proxy: the text looked for in every column, ignoring case, and every
// column sorted by its Qt::UserRole value.
void configureListProxy(QSortFilterProxyModel* proxy);

// The source-model row of the first selected row of `view`, which shows `proxy`; -1 when none is.
int selectedSourceRow(const QTableView* view, const QSortFilterProxyModel* proxy);

// A list page's table on `model`: whole rows, no editing, no grid, alternating rows, rows
// 28 px, texts elided in the middle, the last column stretched, the shared table look, sorted
// by `sortColumn` and the first columns `widths` wide.
QTableView* listTable(QWidget* parent, QAbstractItemModel* model, QAbstractItemView::SelectionMode selection,
                      int sortColumn, Qt::SortOrder order, const QList<int>& widths);

} // namespace tamberlode::tablestyle
