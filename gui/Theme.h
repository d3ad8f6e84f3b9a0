#pragma once

#include <QPalette>
#include <QString>

// The shared colour vocabulary of both looks. Every token asks themeIsDark on each call, so a
// widget that rebuilds its style after a theme change gets the new colours without a cache.
namespace tamberlode {

// The stored theme mode: "dark" and "light" decide, anything else follows the desktop.
bool themeIsDark();

// A token as text, for the %-arguments of a style sheet or an HTML colour.
inline QString tokenText(const char* token)
{
    return QString::fromLatin1(token);
}

const char* themeColorBackground();
const char* themeColorBackgroundAlt();
const char* themeColorHover();
const char* themeColorBorder();
const char* themeColorBorderStrong();
const char* themeColorDisabledBackground();
const char* themeColorText();
const char* themeColorTextSecondary();
const char* themeColorTextTertiary();
const char* themeColorTextSoft();
const char* themeColorTextHeading();
const char* themeColorTextEmphasis();
const char* themeColorIconMuted();
const char* themeColorAccent();
const char* themeColorAccentHover();
const char* themeColorAccentSoft();
const char* themeColorAccentSubtle();
const char* themeColorInfo();
const char* themeColorSuccess();
const char* themeColorSuccessSoft();
const char* themeColorWarning();
const char* themeColorWarningSoft();
const char* themeColorWarningBorder();
const char* themeColorDanger();
const char* themeColorDangerSoft();
const char* themeColorDangerBorder();
const char* themeColorWhite();

QPalette themeDarkPalette();
QPalette themeLightPalette();

// Application style sheets for Qt's stock widgets (message boxes, menus, scroll bars, ...).
QString themeDarkStyleSheet();
QString themeLightStyleSheet();

// Sets colour-scheme hint, palette and style sheet of the running application for the
// current theme; widgets that built styles from tokens rebuild them themselves.
void applyTheme();

} // namespace tamberlode
