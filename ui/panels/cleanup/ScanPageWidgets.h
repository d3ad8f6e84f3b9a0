#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QSortFilterProxyModel;
class QTableView;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tamberlode {
class HoverIconButton;
}

// The pieces the file scan pages share. Looks are built from the theme tokens when a page
// styles a widget; nothing is kept, since pages are rebuilt on a theme change.
namespace tamberlode::scanpage {

// Adds the summary bar above a result table to `layout`: a card named `objectName` holding the
// summary label (object name "summary", stretched, first text `text`) and, when given, the
// legend at its right, both 12 px in the secondary colour. Returns the summary label.
QLabel* addSummaryBar(QVBoxLayout* layout, QWidget* page, const QString& objectName, const QString& text,
                      const QString& legend = {});
// What a scan could not read, for the end of its summary: " · 3 个文件无法读取 · 1 个文件夹无法读取",
// either part only when its count is above 0; empty when everything was read.
QString unreadableNote(int files, int folders);
// A horizontal row without margins.
QHBoxLayout* rowLayout(int spacing);
// The result search field: placeholder, clear button and the text-field look.
QLineEdit* searchField(QWidget* page);
// A bottom-row button: pointing hand, disabled until the page's state allows it.
QPushButton* bottomButton(QPushButton* button, const QString& text, const QString& toolTip, const QString& styleSheet);
// The sparkles icon of an AI button, 14 px: accent-coloured, white while the button fills on hover.
void setSparklesIcons(HoverIconButton* button);

} // namespace tamberlode::scanpage
