#pragma once

#include "app/Theme.h"

#include <QString>

class QPushButton;
class QWidget;

namespace tamberlode {
class HoverIconButton;
}

// The style sheets the pages share, built from the theme tokens at the moment they are called:
// a page calls them when it styles a widget (at construction and on a theme rebuild) and
// keeps no copy. A page's own sheet holds only what is its own (paddings, margins, layout).
namespace tamberlode::stylesheet {

// A label's text: "color: …; font-size: …px;" and, when a weight is given, "font-weight: …;".
// Callers append their own paddings or margins.
QString label(const char* color, int pixelSize, int weight = 0);

// A framed panel: the QFrame with this object name gets the background (the alternate one
// when none is given), a 1 px border and rounded corners; the labels inside it stay transparent.
QString card(const QString& objectName, int radius = 10, const QString& background = {});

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

// A list page's search QLineEdit: the outline shape, accent border on focus.
QString searchEdit();

// A list page's filter QComboBox in the outline shape.
QString comboBox();

// The "explain with AI" QPushButton: accent text on an accent-tinted ground, filled on hover.
QString aiButton();

// That button with the sparkles icon in the accent colour, white while the pointer is over it.
HoverIconButton* aiButton(const QString& text, QWidget* parent);

} // namespace tamberlode::stylesheet
