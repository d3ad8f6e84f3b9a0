#pragma once

#include "gui/Theme.h"

#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace tamberlode {
class HoverIconButton;
struct ToolResult;
} // namespace tamberlode

// The style sheets the pages share, built from the theme tokens at the moment they are called:
// a page calls them when it styles a widget (at construction and on a theme rebuild) and
// keeps no copy. A page's own sheet holds only what is its own (paddings, margins, layout).
namespace tamberlode::stylesheet {

// The text (and icon) colour on a filled accent, danger or emphasis background: white reads on
// the light theme's deep fills, the page background on the dark theme's bright ones.
const char* textOnFill();

// A label's text: "color: …; font-size: …px;" and, when a weight is given, "font-weight: …;".
// Callers append their own paddings or margins.
QString label(const char* color, int pixelSize, int weight = 0);

// A framed panel: the QFrame with this object name gets the alternate background, a 1 px
// border and rounded corners; the labels inside it stay transparent.
QString card(const QString& objectName, int radius = 10, const QString& background = {});

// A small rounded tag label (11 px text), muted unless other colours are given.
QString chip(const char* color = themeColorTextSecondary(), const char* background = themeColorHover(),
             const char* padding = "1px 9px");

// A QPushButton for ordinary actions: base background, strong border, accent on hover.
QString outlineButton();

// The outline look for buttons of another size or kind: a row of smaller buttons, or a tool
// button that opens a menu. A null disabled border keeps the strong border when disabled.
struct OutlineLook {
    const char* selector = "QPushButton";
    const char* padding = "6px 14px";
    int fontSize = 12;
    const char* disabledBorder = nullptr;
    const char* textColor = nullptr;   // themeColorText when not given
    const char* borderColor = nullptr; // themeColorBorderStrong when not given
};
QString outlineButton(const OutlineLook& look);

// A QPushButton filled with one colour, the text on fill, a deeper fill under the pointer.
// Without a disabled background it has no disabled look of its own.
struct FilledLook {
    const char* fill = themeColorAccent();
    const char* hover = themeColorAccentHover();
    const char* padding = "6px 16px";
    const char* font = "font-size: 12px; font-weight: 500;"; // the text's declarations
    const char* disabledBackground = nullptr;
};
QString filledButton(const FilledLook& look);

// A QPushButton for the one main action of a view: filled with the accent colour.
QString primaryButton(const char* padding = "6px 16px");

// A QPushButton whose action destroys or discards: the outline shape in the danger colours,
// tinted on hover.
QString dangerOutlineButton();

// Gives a page's root its background, with the tool-tip rule in the sheet from the start: the
// page's children are styled while it is built, and the rule appended once it is built would
// restyle every one of them again.
void setPageBackground(QWidget* page);

// A page's QPushButton: the pointing-hand cursor every page button has, and the given sheet.
QPushButton* button(const QString& text, const QString& styleSheet, QWidget* parent);

// One checkable QToolButton of a row that switches a page between views (scopes, modes): the
// checked one is filled with the accent tint.
QToolButton* segmentButton(const QString& text, QWidget* parent);

// A QPushButton for a destructive action on the cleanup pages: danger text and border, filled
// with the danger colour on hover, muted while disabled.
QString dangerOutlineFillButton();

// How a bordered button is cut; the defaults are outlineButton's. Without a disabled
// background a disabled button keeps the base one.
struct ButtonShape {
    const char* padding = "6px 14px";
    int pixelSize = 12;
    int weight = 0;
    const char* disabledBackground = nullptr;
};

// A QPushButton on the base background with a 1 px border and text in the given colours; it
// takes `hoverRules` while enabled under the pointer, secondary text on a plain border while
// disabled.
QString borderedButton(const char* border, const char* text, const QString& hoverRules, const ButtonShape& shape = {});

// Hover rules of a bordered button that tints: the soft background, the edge colour, and the
// text colour when one is given.
QString tintedHover(const char* soft, const char* edge, const char* text = nullptr);

// A bordered button in one tone (warning, danger …): tone text on a toned border, tinted with
// the tone's soft colour on hover, where the text takes the page's own colour.
QString toneButton(const char* border, const char* tone, const char* soft);

// The "explain with AI" button: the accent's deeper shade on the subtle accent tint (the accent
// itself is too light on the tint to read), filled with that shade on hover with the text on
// fill, secondary text on the hover colour while disabled.
QString aiButton(const char* padding = "5px 14px", int weight = 500);

// An "explain with AI" button with the sparkles icon, accent normally and the text on fill on hover.
HoverIconButton* explainButton(const QString& text, const char* padding, QWidget* parent);

// A QLineEdit on the base colour whose border turns accent with focus.
QString textField();

// How a page sets its status line: the text size, and whether a "● " leads the text.
struct StatusLook {
    int pixelSize = 11;
    bool bullet = false;
};

// A page's status line: the text in the page's look and the colour of its kind.
void showStatus(QLabel* status, const QString& text, const char* color, StatusLook look = {});

// The message of a finished action: in the success colour when it worked, the danger one when not.
void showOutcome(QLabel* status, const ToolResult& result, StatusLook look = {});

// A QComboBox on the base background with the strong border, like the text fields.
QString comboBox();

// A label that shows its text as it is, never as markup, in the given sheet.
QLabel* plainLabel(const QString& text, const QString& styleSheet, QWidget* parent = nullptr);
// The same for a page's status or result line: it stands in a row of its own and wraps, so a
// person reads the whole of it at any window size.
QLabel* statusLine(const QString& text, const QString& styleSheet, QWidget* parent = nullptr);
// The same for a name or path that shares its row: cut with "…" (whole text in the tool tip)
// where the row is too narrow, rather than squeezing what stands beside it.
QLabel* elidedLabel(const QString& text, const QString& styleSheet, QWidget* parent = nullptr);

// Appended to an outline button's sheet: while disabled its border recedes to the plain one.
QString plainBorderWhenDisabled();

// Appended to a shared button's sheet where a page's button differs only in shape (padding,
// text size or weight): "QPushButton { <declarations> }".
QString buttonShapeRule(const char* declarations);

} // namespace tamberlode::stylesheet
