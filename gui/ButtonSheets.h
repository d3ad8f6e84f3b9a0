#pragma once

#include <QString>

// The sheets of the particular kinds of QPushButton, beside the shared ones of StyleSheets.h and
// built the same way: from the theme tokens at the moment they are called, never kept.
namespace tamberlode::stylesheet {

// A borderless text button in the given colour that underlines under the pointer.
QString linkButton(const char* color);

// A borderless, left-aligned text button in the secondary colour that takes the accent on the
// hover background under the pointer.
QString highlightLinkButton();

// A borderless text button in the soft text colour, accent under the pointer: a quiet action
// beside what it acts on.
QString textButton();

// A left-aligned outline button for a prompt to pick: accent border and text on the accent tint
// under the pointer.
QString suggestionButton();

// A filled accent button with 13 px text that greys out on the strong border colour while
// disabled.
QString accentFilledButton(const char* padding);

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

// The shared outline button in the same muted look, 5px 14px.
QString quietOutlineButton();

// The shared outline button, 5px 14px, on the hover background while disabled: a row of actions
// that are often not available.
QString slimOutlineButton();

// An outline button in the accent colour, tinted with the accent under the pointer. Callers
// append their own shape.
QString accentOutlineButton();

// The buttons of a dense list of rows (5px 12px or 14px, 12 px text): filled accent, outline,
// and a danger outline that fills with the danger colour under the pointer while enabled.
QString compactPrimaryButton();
QString compactOutlineButton();
QString compactDangerButton();

// A transparent button with a plain border and secondary text whose border turns accent under
// the pointer: the button that closes a dialog.
QString ghostButton();

// A smaller one (11 px text, 6 px corners) whose text turns accent too.
QString smallGhostButton();

// One button of a row of categories; the selected one is tinted with the accent.
QString categoryButton(bool selected);

} // namespace tamberlode::stylesheet
