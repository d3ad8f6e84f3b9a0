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

// The "浏览…" button beside the root field.
QString browseButton();
// The filled accent button that starts a scan.
QString startButton();
// The danger-coloured cancel button of a running scan.
QString cancelButton();
// The outline buttons of the bottom row.
QString secondaryButton();

// A horizontal row without margins.
QHBoxLayout* rowLayout(int spacing);
// The result search field: placeholder, clear button and the text-field look.
QLineEdit* searchField(QWidget* page);
// A bottom-row button: pointing hand, disabled until the page's state allows it.
QPushButton* bottomButton(QPushButton* button, const QString& text, const QString& toolTip, const QString& styleSheet);

} // namespace tamberlode::scanpage
