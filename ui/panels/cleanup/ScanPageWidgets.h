#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QString>

class QHBoxLayout;
class QSortFilterProxyModel;
class QTableView;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the file scan pages share. Looks are built from the theme tokens when a page
// styles a widget; nothing is kept, since pages are rebuilt on a theme change.
namespace tamberlode::scanpage {

QString comboBox();
// The "浏览…" button beside the root field.
QString browseButton();
// The filled accent button that starts a scan.
QString startButton();
// The danger-coloured cancel button of a running scan.
QString cancelButton();
// The outline buttons of the bottom row.
QString secondaryButton();

// A label that shows file names and paths as they are, never as markup.
QLabel* plainLabel(const QString& text, const QString& styleSheet);
// The status line's text in the 11 px look and the colour of its kind.
void showStatus(QLabel* status, const QString& text, const char* color);
// A horizontal row without margins.
QHBoxLayout* rowLayout(int spacing);
// The result search field: placeholder, clear button and the text-field look.
QLineEdit* searchField(QWidget* page);
// Sets the proxy the way both scan pages search and sort: the text looked for in every
// column, ignoring case, and every column sorted by its Qt::UserRole value.
void configureResultProxy(QSortFilterProxyModel* proxy);
// The result table on `proxy`: whole rows, no editing, no grid, alternating rows, rows 28 px,
// texts elided in the middle, the last column stretched, the shared table look, sorted by
// `sortColumn` and the first columns `widths` wide.
QTableView* resultTable(QWidget* page, QSortFilterProxyModel* proxy, QAbstractItemView::SelectionMode selection,
                        int sortColumn, Qt::SortOrder order, const QList<int>& widths);
// A bottom-row button: pointing hand, disabled until the page's state allows it.
QPushButton* bottomButton(QPushButton* button, const QString& text, const QString& toolTip, const QString& styleSheet);

} // namespace tamberlode::scanpage
