/*
 * Gives the list pages' tables one look and one behaviour, and lights the whole row under the
 * pointer. The hover takes two objects: a filter on the viewport turns mouse moves into a row
 * number, and a delegate holding that number sets or clears the mouse-over state of each cell it
 * paints, which the style sheet's hover rule then colours. The set-up functions build on each
 * other, from selection and grid settings to the style sheet, which installs the hover as its last
 * step. Sorting and filtering are left to a proxy, so a selected row has to be mapped back before
 * it is used on the source model.
 */
#include "ui/widgets/TableStyle.h"

#include "gui/Theme.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>

namespace tamberlode::tablestyle {

void RowHoverDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works on a copy, as the option is const. The flag is also cleared for other rows, because
    // the view sets it by itself for the cell under the pointer.
    QStyleOptionViewItem hoverAware(option);
    if (m_hoveredRow >= 0 && index.row() == m_hoveredRow)
        hoverAware.state |= QStyle::State_MouseOver;
    else
        hoverAware.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, hoverAware, index);
}

RowHoverFilter::RowHoverFilter(QAbstractItemView* view, RowHoverDelegate* delegate)
    : QObject(view)
    , m_view(view)
    , m_delegate(delegate)
{
}

QAbstractItemView* RowHoverFilter::view() const
{
    // Gives null for a view already deleted and for one whose destructor has come down to QObject,
    // so eventFilter() then leaves both view and delegate alone.
    return qobject_cast<QAbstractItemView*>(m_view.data());
}

bool RowHoverFilter::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* const view = this->view();
    if (view && m_delegate) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The filter sits on the viewport, so the position is already in the coordinates
            // indexAt() expects. Below the last row the index is invalid and its row is -1, which
            // clears the hover just as Leave does.
            setHoveredRow(view, view->indexAt(position).row());
        } else if (event->type() == QEvent::Leave) {
            setHoveredRow(view, -1);
        }
    }
    return QObject::eventFilter(watched, event);
}

void RowHoverFilter::setHoveredRow(QAbstractItemView* view, int row)
{
    // Mouse moves arrive for every few pixels; without this check each one inside the same row
    // would repaint the table.
    if (row == m_delegate->hoveredRow())
        return;
    m_delegate->setHoveredRow(row);
    // Repaints the whole viewport, since both the row left and the row entered change.
    view->viewport()->update();
}

// The colours are read once, at the call, and written into the sheet as text; the nine arguments
// fill %1 to %9 in order, so the fifth is the alternate row colour. The selected:hover rule is
// needed because the delegate puts hover on every cell of a row: it keeps a selected row in its
// selection colours under the pointer.
void applyTableStyle(QTableView* view)
{
    // "palette(base)" keeps the table on the window palette's base, which the theme sets. The
    // header and its sections paint nothing of their own: the table's base shows through them,
    // inside its rounded corners and beside the last section, where a square of their own or
    // the page's colour would show.
    view->setStyleSheet(
        QStringLiteral(
            "QTableView { background: palette(base); border: 1px solid %1; border-radius: 8px; outline: none; "
            "font-size: 12px; color: %2; selection-background-color: %3; selection-color: %4; "
            "alternate-background-color: %5; }\n"
            "QTableView::item { padding: 4px 8px; border: none; }\n"
            "QTableView::item:hover { background: %6; }\n"
            "QTableView::item:selected, QTableView::item:selected:hover { background: %3; color: %4; }\n"
            "QTableView::indicator { width: 16px; height: 16px; border-radius: 4px; background: palette(base); "
            "border: 1.5px solid %9; }\n"
            "QTableView::indicator:hover { border-color: %7; }\n"
            "QTableView::indicator:checked { background: %7; border-color: %8; "
            "image: url(:/icons/misc/check-white.svg); }\n"
            "QHeaderView { background: transparent; }\n"
            "QHeaderView::section { background: transparent; color: %9; font-size: 11px; font-weight: 400; "
            "padding: 6px 8px; border: none; border-bottom: 1px solid %6; }\n"
            "QHeaderView::down-arrow { image: url(:/icons/misc/chevron-down.svg); width: 10px; height: 10px; "
            "subcontrol-position: center right; }\n"
            "QHeaderView::up-arrow { image: url(:/icons/misc/chevron-up.svg); width: 10px; height: 10px; "
            "subcontrol-position: center right; }\n"
            "QTableCornerButton::section { background: transparent; border: none; }\n"
            "QToolTip { background-color: #0F172A; color: #F8FAFC; border: none; border-radius: 6px; "
            "padding: 6px 10px; }\n")
            .arg(QLatin1String(themeColorBorder()), QLatin1String(themeColorText()),
                 QLatin1String(themeColorAccentSoft()), QLatin1String(themeColorTextEmphasis()),
                 QLatin1String(themeColorBackgroundAlt()), QLatin1String(themeColorHover()),
                 QLatin1String(themeColorAccent()), QLatin1String(themeColorAccentHover()),
                 QLatin1String(themeColorTextSecondary())));
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // With whole rows selected, highlighting would otherwise mark every header section as soon as
    // one row is selected.
    view->horizontalHeader()->setHighlightSections(false);
    installRowHover(view);
}

void setUpListTable(QTableView* view, QAbstractItemView::SelectionMode selection)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(selection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
}

void setUpRecordTable(QTableWidget* table, const QStringList& headers)
{
    // The columns must exist before their resize modes can be set, and `headers` needs at least
    // one entry. With two headers, column 0 fits its contents and column 1 stretches; with one,
    // both calls hit column 0 and the stretch wins.
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1, QHeaderView::Stretch);
    setUpListTable(table);
    // Short record lists keep the cell grid between their two columns.
    table->setShowGrid(true);
    applyTableStyle(table);
}

int selectedSourceRow(const QTableView* view, const QSortFilterProxyModel* proxy)
{
    // The view must have its model by now, as there is no selection model before that. With
    // several rows selected only the first one listed counts, and its proxy row is mapped, since
    // sorting can put source row 7 at proxy row 0.
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return -1;
    const QModelIndex source = proxy->mapToSource(rows.first());
    return source.isValid() ? source.row() : -1;
}

void configureListProxy(QSortFilterProxyModel* proxy)
{
    proxy->setFilterKeyColumn(-1);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Numbers a model returns under this role compare as numbers, 9 before 10, where their display
    // texts would put 10 first.
    proxy->setSortRole(Qt::UserRole);
}

QTableView* listTable(QWidget* parent, QAbstractItemModel* model, QAbstractItemView::SelectionMode selection,
                      int sortColumn, Qt::SortOrder order, const QList<int>& widths)
{
    auto* table = new QTableView(parent);
    // Comes first because sorting and column widths need the model's columns. The table belongs to
    // `parent`, while the model keeps its own owner.
    table->setModel(model);
    setUpListTable(table, selection);
    table->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section, so the wanted column and
    // order are set after it.
    table->sortByColumn(sortColumn, order);
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->setDefaultSectionSize(28);
    table->horizontalHeader()->setStretchLastSection(true);
    applyTableStyle(table);
    // `widths` may be shorter than the column count: columns past its end keep the default width,
    // and the last one is stretched in either case.
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    return table;
}

} // namespace tamberlode::tablestyle
