#pragma once

#include "app/Theme.h"

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The style sheets the pages share, built from the theme tokens at the moment they are called:
// a page calls them when it styles a widget (at construction and on a theme rebuild) and
// keeps no copy. A page's own sheet holds only what is its own (paddings, margins, layout).
namespace tamberlode::stylesheet {

// A label's text: "color: …; font-size: …px;" and, when a weight is given, "font-weight: …;".
// Callers append their own paddings or margins.
QString label(const char* color, int pixelSize, int weight = 0);

// A framed panel: the QFrame with this object name gets the alternate background, a 1 px
// border and rounded corners; the labels inside it stay transparent.
QString card(const QString& objectName, int radius = 10);

// A small rounded tag label (11 px text), muted unless other colours are given.
QString chip(const char* color = themeColorTextSecondary(), const char* background = themeColorHover());

// A QPushButton for ordinary actions: base background, strong border, accent on hover.
QString outlineButton();

// A QPushButton for the one main action of a view: filled with the accent colour.
QString primaryButton();

// A QPushButton whose action destroys or discards: the outline shape in the danger colours,
// tinted on hover.
QString dangerOutlineButton();

// A page's QPushButton: the pointing-hand cursor every page button has, and the given sheet.
QPushButton* button(const QString& text, const QString& styleSheet, QWidget* parent);

// A QPushButton for a destructive action on the cleanup pages: danger text and border, filled
// with the danger colour on hover, muted while disabled.
QString dangerOutlineFillButton();

// The accent-tinted "问 AI" QPushButton, filled with the accent on hover.
QString aiButton();

// A QLineEdit on the base colour whose border turns accent with focus.
QString textField();
// A QComboBox on the base colour with the strong border.
QString comboBox();

// A label that shows names and paths from outside as they are, never as markup.
QLabel* plainLabel(const QString& text, const QString& styleSheet, QWidget* parent = nullptr);
// A page's status line: the text in the 11 px look and the colour of its kind.
void showStatus(QLabel* status, const QString& text, const char* color);

} // namespace tamberlode::stylesheet
