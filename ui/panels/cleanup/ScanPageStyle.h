#pragma once

#include <QString>

// The looks of the scan pages' root and filter rows and bottom buttons, built from the theme tokens when a page styles
// a widget; nothing is kept, since pages are rebuilt on a theme change.
namespace tamberlode::scanpagestyle {

// A QLineEdit on the base colour whose border turns accent with focus.
QString textField();
QString comboBox();
// The "浏览…" button beside the root field.
QString browseButton();
// The filled accent button that starts a scan.
QString startButton();
// The danger-coloured cancel button of a running scan.
QString cancelButton();
// The outline buttons of the bottom row.
QString secondaryButton();

} // namespace tamberlode::scanpagestyle
