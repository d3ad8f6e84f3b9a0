#pragma once

#include <QString>

// The sheets of the particular kinds of QPushButton, beside the shared ones of StyleSheets.h and
// built the same way: from the theme tokens at the moment they are called, never kept.
namespace tamberlode::stylesheet {

// A filled danger button (6px 16px, 13 px text) for an action that ends or destroys something,
// on the disabled background while disabled.
QString dangerFilledButton();

// The filled accent button that starts a scan.
QString startScanButton();

// The danger-coloured outline button that cancels a running scan.
QString cancelScanButton();

// The outline button beside a path field ("浏览…", the pickers): muted text while disabled.
QString browseButton();

// The outline buttons below a result table: secondary text on the plain border, accent under
// the pointer, on the hover background while disabled.
QString secondaryButton();

// The shared outline button, 5px 14px, on the hover background while disabled: a row of actions
// that are often not available.
QString slimOutlineButton();

} // namespace tamberlode::stylesheet
