/*
 * Turns the theme setting into colours, palettes and application-wide style sheets. themeIsDark
 * decides between the two themes, and the colour functions with a dark and a light value ask it
 * through pick on each call, so they follow a changed setting at once. applyTheme carries the
 * choice to the application, but sheets already set on single widgets keep their old colours until
 * those widgets are styled again. The palettes and the two long sheets hold colour literals of
 * their own, so a colour changed in a function must be changed there too.
 */
#include "gui/Theme.h"

#include "core/SettingsService.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QStyleHints>

namespace tamberlode {

namespace {

const char* pick(const char* dark, const char* light)
{
    // Both arguments are string literals, so the returned pointer stays valid for the whole run.
    // It does not follow the theme, though: a pointer kept across a change still names the old
    // colour, so callers should ask again.
    return themeIsDark() ? dark : light;
}

struct PaletteEntry {
    QPalette::ColorRole role;
    const char* color;
};

// Fills one palette from a list of roles. Roles missing from the list keep what a default QPalette
// gives them, and the list's colours hold in the active, inactive and disabled groups alike until
// the second loop runs.
QPalette buildPalette(std::initializer_list<PaletteEntry> all, const char* disabledText)
{
    QPalette palette;
    for (const PaletteEntry& entry : all)
        palette.setBrush(QPalette::All, entry.role, QBrush(QColor(entry.color)));
    // Must follow the loop above: QPalette::All includes the disabled group, so in the other order
    // the normal text colours would overwrite these three.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setBrush(QPalette::Disabled, role, QBrush(QColor(disabledText)));
    return palette;
}

// Several values repeat the colour functions, such as #3D9EFF for the accent and #1E3A5F for the
// soft accent, but nothing links them. The zero height and width of the add-line and sub-line
// parts remove the scroll bars' arrow buttons, and the 30px minimum keeps the handle large enough
// to grab in long content. "combobox-popup: 0" makes a combo box open a scrolling list instead of
// a menu-like popup, which the item rules below it are written for. The image urls point into the
// icon set that IconHelper registers.
const char darkStyleSheet[] =
    "QMessageBox, QInputDialog { background-color: #1E1E1E; }\n"
    "QMessageBox QLabel, QInputDialog QLabel { background: transparent; color: #E6E6E6; }\n"
    "QToolTip { background-color: #3A3A3A; color: #E6E6E6; border: 1px solid #555555; padding: 4px 6px; }\n"
    "QMenu { background-color: #2D2D2D; color: #E6E6E6; border: 1px solid #555555; }\n"
    "QMenu::item:selected { background-color: #3D9EFF; color: white; }\n"
    "QMenu::separator { height: 1px; background: #555555; margin: 4px 8px; }\n"
    "QScrollBar:vertical { background: transparent; width: 10px; }\n"
    "QScrollBar::handle:vertical { background: #555555; border-radius: 5px; min-height: 30px; }\n"
    "QScrollBar::handle:vertical:hover { background: #6E6E6E; }\n"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
    "QScrollBar:horizontal { background: transparent; height: 10px; }\n"
    "QScrollBar::handle:horizontal { background: #555555; border-radius: 5px; min-width: 30px; }\n"
    "QScrollBar::handle:horizontal:hover { background: #6E6E6E; }\n"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }\n"
    "QCheckBox { color: #E6E6E6; spacing: 6px; }\n"
    "QCheckBox::indicator { width: 16px; height: 16px; border: 1.5px solid #A0A0A0; border-radius: 4px; "
    "background: #2D2D2D; }\n"
    "QCheckBox::indicator:hover { border-color: #3D9EFF; }\n"
    "QCheckBox::indicator:checked { background: #3D9EFF; border-color: #3D9EFF; "
    "image: url(:/icons/misc/check-white.svg); }\n"
    "QCheckBox::indicator:disabled { background: #333333; border-color: #444444; }\n"
    "QComboBox { combobox-popup: 0; background: #2D2D2D; color: #E6E6E6; border: 1px solid #555555; "
    "border-radius: 6px; padding: 4px 8px; min-height: 20px; }\n"
    "QComboBox:hover { border-color: #6E6E6E; }\n"
    "QComboBox:focus { border-color: #3D9EFF; }\n"
    "QComboBox::drop-down { border: none; width: 22px; }\n"
    "QComboBox::down-arrow { image: url(:/icons/misc/chevron-down.svg); width: 14px; height: 14px; }\n"
    "QComboBox QAbstractItemView { border: 1px solid #555555; border-radius: 8px; background: #2D2D2D; "
    "padding: 4px; outline: none; }\n"
    "QComboBox QAbstractItemView::item { min-height: 18px; padding-top: 1px; padding-bottom: 1px; "
    "padding-left: 8px; padding-right: 8px; margin-top: 1px; margin-bottom: 1px; margin-left: 2px; "
    "margin-right: 2px; border-radius: 6px; color: #E6E6E6; }\n"
    "QComboBox QAbstractItemView::item:hover { background: #3A3A3A; }\n"
    "QComboBox QAbstractItemView::item:selected { background: #1E3A5F; color: #5FB3FF; }\n";

// The scroll bars differ in build from the dark ones: the 12px track is visible and the handle has
// a 2px margin, leaving it 8px across, so its 4px radius rounds the ends fully. The page parts are
// set to no background so that the track shows through beside the handle. A rule added to one of
// the two sheets is not shared with the other and usually needs a counterpart there.
const char lightStyleSheet[] =
    "QMessageBox, QInputDialog { background-color: #FFFFFF; }\n"
    "QMessageBox QLabel, QInputDialog QLabel { background: transparent; color: #1E293B; }\n"
    "QToolTip { background-color: #0F172A; color: #F8FAFC; border: none; border-radius: 6px; "
    "padding: 6px 10px; }\n"
    "QMenu { background-color: #FFFFFF; color: #334155; border: 1px solid #E2E8F0; border-radius: 8px; "
    "padding: 4px; }\n"
    "QMenu::item { padding: 6px 16px; border-radius: 6px; }\n"
    "QMenu::item:selected { background-color: #F1F5F9; color: #0078D4; }\n"
    "QMenu::item:disabled { color: #94A3B8; }\n"
    "QMenu::separator { height: 1px; background: #E2E8F0; margin: 4px 8px; }\n"
    "QScrollBar:vertical { background: #EDEFF2; width: 12px; border-radius: 6px; margin: 0; }\n"
    "QScrollBar::handle:vertical { background: #C4CAD3; border-radius: 4px; min-height: 36px; margin: 2px; }\n"
    "QScrollBar::handle:vertical:hover { background: #9CA3AF; }\n"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }\n"
    "QScrollBar:horizontal { background: #EDEFF2; height: 12px; border-radius: 6px; margin: 0; }\n"
    "QScrollBar::handle:horizontal { background: #C4CAD3; border-radius: 4px; min-width: 36px; margin: 2px; }\n"
    "QScrollBar::handle:horizontal:hover { background: #9CA3AF; }\n"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }\n"
    "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }\n"
    "QCheckBox { color: #334155; spacing: 6px; }\n"
    "QCheckBox::indicator { width: 16px; height: 16px; border: 1.5px solid #64748B; border-radius: 4px; "
    "background: #FFFFFF; }\n"
    "QCheckBox::indicator:hover { border-color: #0078D4; }\n"
    "QCheckBox::indicator:checked { background: #0078D4; border-color: #0078D4; "
    "image: url(:/icons/misc/check-white.svg); }\n"
    "QCheckBox::indicator:disabled { background: #F1F5F9; border-color: #E2E8F0; }\n"
    "QComboBox { combobox-popup: 0; background: #FFFFFF; color: #334155; border: 1px solid #E2E8F0; "
    "border-radius: 6px; padding: 4px 8px; min-height: 20px; }\n"
    "QComboBox:hover { border-color: #CBD5E1; }\n"
    "QComboBox:focus { border-color: #0078D4; }\n"
    "QComboBox::drop-down { border: none; width: 22px; }\n"
    "QComboBox::down-arrow { image: url(:/icons/misc/chevron-down.svg); width: 14px; height: 14px; }\n"
    "QComboBox QAbstractItemView { border: 1px solid #E2E8F0; border-radius: 8px; background: #FFFFFF; "
    "padding: 4px; outline: none; }\n"
    "QComboBox QAbstractItemView::item { min-height: 18px; padding-top: 1px; padding-bottom: 1px; "
    "padding-left: 8px; padding-right: 8px; margin-top: 1px; margin-bottom: 1px; margin-left: 2px; "
    "margin-right: 2px; border-radius: 6px; color: #334155; }\n"
    "QComboBox QAbstractItemView::item:hover { background: #F1F5F9; }\n"
    "QComboBox QAbstractItemView::item:selected { background: #EFF6FF; color: #0078D4; }\n";

} // namespace

// The comparison is case-sensitive, and a value other than "dark" or "light", an empty one
// included, follows the system. Nothing is cached: the setting is read again on each call, so
// building one style sheet may ask several times.
bool themeIsDark()
{
    const QString mode = SettingsService::instance().themeMode();
    if (mode == QLatin1String("dark"))
        return true;
    if (mode == QLatin1String("light"))
        return false;
    return platform::isSystemDarkMode();
}

// The colour functions return "#RRGGBB" text, a form that both QColor and style sheets accept, so
// the same value can go into an icon or a sheet.
const char* themeColorBackground()
{
    return pick("#1E1E1E", "#FFFFFF");
}
const char* themeColorBackgroundAlt()
{
    return pick("#252525", "#F8FAFC");
}
const char* themeColorHover()
{
    return pick("#2F2F2F", "#F1F5F9");
}
const char* themeColorBorder()
{
    return pick("#3A3A3A", "#E2E8F0");
}
// In the light theme this is a step darker than themeColorBorder, #CBD5E1 against #E2E8F0;
// outlined buttons and input fields use it.
const char* themeColorBorderStrong()
{
    return pick("#3A4555", "#CBD5E1");
}
const char* themeColorDisabledBackground()
{
    return pick("#2A3340", "#E2E8F0");
}
const char* themeColorText()
{
    return pick("#E6E6E6", "#1E293B");
}
const char* themeColorTextSecondary()
{
    return pick("#A0A0A0", "#64748B");
}
const char* themeColorTextTertiary()
{
    return pick("#707070", "#94A3B8");
}
const char* themeColorTextSoft()
{
    return pick("#B5BCC8", "#475569");
}
const char* themeColorTextHeading()
{
    return pick("#F3F4F6", "#0F172A");
}
const char* themeColorTextEmphasis()
{
    return pick("#E5E7EB", "#0E1B2E");
}
// Equal to themeColorTextTertiary in the light theme only; in the dark one it is #6B7280 against
// #707070.
const char* themeColorIconMuted()
{
    return pick("#6B7280", "#94A3B8");
}
const char* themeColorAccent()
{
    return pick("#3D9EFF", "#0078D4");
}
// The shade moves away from the page background in both themes: lighter than the accent on dark,
// darker on light. That is why it can also serve as text on the subtle tint in aiButton.
const char* themeColorAccentHover()
{
    return pick("#5CB0FF", "#0A6CC0");
}
const char* themeColorAccentSoft()
{
    return pick("#1E3A5F", "#DEECF9");
}
// Closer to the page background than themeColorAccentSoft, for example #EAF4FC against #DEECF9 on
// white. The soft one marks a checked segment button, this one the resting AI button.
const char* themeColorAccentSubtle()
{
    return pick("#16242F", "#EAF4FC");
}
// The same pair as themeColorTextEmphasis, so the two look alike on screen; changing one leaves
// the other as it is.
const char* themeColorInfo()
{
    return pick("#E5E7EB", "#0E1B2E");
}
const char* themeColorSuccess()
{
    return pick("#5FCC5F", "#16A34A");
}
const char* themeColorSuccessSoft()
{
    return pick("#14321F", "#DCFCE7");
}
const char* themeColorWarning()
{
    return pick("#FFB347", "#EA580C");
}
const char* themeColorWarningSoft()
{
    return pick("#3D2A14", "#FFEDD5");
}
// Border, tone and soft colour of a kind form the set that toneButton takes, in the order border,
// tone, soft.
const char* themeColorWarningBorder()
{
    return pick("#7A4E1F", "#FED7AA");
}
// Used both as text and as a fill. As a fill it is paired with textOnFill: white on #DC2626 in the
// light theme, #1E1E1E on #FF6B6B in the dark one.
const char* themeColorDanger()
{
    return pick("#FF6B6B", "#DC2626");
}
const char* themeColorDangerSoft()
{
    return pick("#3F1414", "#FEE2E2");
}
const char* themeColorDangerBorder()
{
    return pick("#7A2929", "#FECACA");
}
// The same in both themes, so it does not go through pick.
const char* themeColorWhite()
{
    return "#FFFFFF";
}

QPalette themeDarkPalette()
{
    // Base is what "palette(base)" in the shared sheets resolves to: here #2D2D2D, a step lighter
    // than the #1E1E1E window, so buttons and fields stand out by their fill as well as their
    // border. The last argument is the text colour of disabled widgets.
    return buildPalette({{QPalette::Window, "#1E1E1E"},
                         {QPalette::WindowText, "#E6E6E6"},
                         {QPalette::Base, "#2D2D2D"},
                         {QPalette::AlternateBase, "#252525"},
                         {QPalette::Text, "#E6E6E6"},
                         {QPalette::Button, "#3A3A3A"},
                         {QPalette::ButtonText, "#E6E6E6"},
                         {QPalette::BrightText, "#FFFFFF"},
                         {QPalette::ToolTipBase, "#3A3A3A"},
                         {QPalette::ToolTipText, "#E6E6E6"},
                         {QPalette::Highlight, "#3D9EFF"},
                         {QPalette::HighlightedText, "#FFFFFF"},
                         {QPalette::Link, "#5FB3FF"},
                         {QPalette::LinkVisited, "#BB86FC"},
                         {QPalette::PlaceholderText, "#808080"}},
                        "#606060");
}

QPalette themeLightPalette()
{
    // Window and Base are both white here, so buttons and fields on "palette(base)" are set off
    // from the page by their border alone. Tool tips are inverted, light text on #0F172A, and
    // disabled text has the same grey as placeholders.
    return buildPalette({{QPalette::Window, "#FFFFFF"},
                         {QPalette::WindowText, "#1E293B"},
                         {QPalette::Base, "#FFFFFF"},
                         {QPalette::AlternateBase, "#F8FAFC"},
                         {QPalette::Text, "#1E293B"},
                         {QPalette::Button, "#F1F5F9"},
                         {QPalette::ButtonText, "#1E293B"},
                         {QPalette::BrightText, "#FFFFFF"},
                         {QPalette::ToolTipBase, "#0F172A"},
                         {QPalette::ToolTipText, "#F8FAFC"},
                         {QPalette::Highlight, "#0078D4"},
                         {QPalette::HighlightedText, "#FFFFFF"},
                         {QPalette::Link, "#0078D4"},
                         {QPalette::LinkVisited, "#7C3AED"},
                         {QPalette::PlaceholderText, "#94A3B8"}},
                        "#94A3B8");
}

QString themeDarkStyleSheet()
{
    // Latin-1 reads one byte as one character, which fits while the sheets are pure ASCII; a
    // character beyond that, stored as UTF-8, would come out garbled.
    return QString::fromLatin1(darkStyleSheet);
}

QString themeLightStyleSheet()
{
    return QString::fromLatin1(lightStyleSheet);
}

// Needs a living QApplication. The theme is read once at the top so that colour scheme, palette
// and sheet agree even if the setting or the system changes meanwhile.
void applyTheme()
{
    const bool dark = themeIsDark();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Tells Qt itself which scheme holds, so parts drawn by the platform follow a theme that
    // differs from the system's. It comes before the palette and sheet, which then have the last
    // word. Qt before 6.8 has no such setter and skips this step.
    QGuiApplication::styleHints()->setColorScheme(dark ? Qt::ColorScheme::Dark : Qt::ColorScheme::Light);
#endif
    QApplication::setPalette(dark ? themeDarkPalette() : themeLightPalette());
    // Setting the application sheet makes Qt restyle the existing widgets, so the palette is put
    // in place first for them to pick up.
    qApp->setStyleSheet(dark ? themeDarkStyleSheet() : themeLightStyleSheet());
}

} // namespace tamberlode
