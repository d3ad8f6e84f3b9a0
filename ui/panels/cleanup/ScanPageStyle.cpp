/*
 * Builds Qt style sheet strings for the input fields and buttons of the scan pages. Theme colours
 * are looked up on each call and passed through token() into numbered places of a fixed template,
 * so a string already set on a widget does not follow a later theme change.
 */
#include "ui/panels/cleanup/ScanPageStyle.h"

#include "app/Theme.h"

namespace tamberlode::scanpagestyle {

namespace {

// Turns a theme colour into a QString, the type the multi-string arg() overload takes to fill all
// places at once.
QString token(const char* color) { return QString::fromLatin1(color); }

} // namespace

QString textField()
{
    // palette(base) is resolved from the widget's palette, not from a theme token.
    return QStringLiteral("QLineEdit { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 5px 10px; font-size: 12px; color: %2; }"
                          "QLineEdit:focus { border-color: %3; }")
        .arg(token(themeColorBorderStrong()), token(themeColorText()), token(themeColorAccent()));
}

QString comboBox()
{
    return QStringLiteral("QComboBox { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 4px 8px; font-size: 12px; color: %2; }")
        .arg(token(themeColorBorderStrong()), token(themeColorText()));
}

QString browseButton()
{
    // %3 stands twice, so one accent argument colours both border and text on hover.
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 5px 12px; font-size: 12px; color: %2; }"
                          "QPushButton:hover { border-color: %3; color: %3; }")
        .arg(token(themeColorBorderStrong()), token(themeColorText()), token(themeColorAccent()));
}

QString startButton()
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 5px 18px; "
                          "border-radius: 8px; font-size: 12px; font-weight: 500; }"
                          "QPushButton:hover { background: %2; }")
        .arg(token(themeColorAccent()), token(themeColorTextEmphasis()));
}

QString cancelButton()
{
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; color: %1; "
                          "padding: 5px 14px; border-radius: 8px; font-size: 12px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(token(themeColorDanger()), token(themeColorDangerSoft()));
}

QString secondaryButton()
{
    // The disabled rule comes after the hover rule; of two equally specific rules the later one
    // wins. Its border reuses %2, the normal border colour.
    return QStringLiteral("QPushButton { background: palette(base); color: %1; border: 1px solid %2; "
                          "border-radius: 8px; padding: 5px 14px; font-size: 12px; }"
                          "QPushButton:hover { border-color: %3; color: %3; }"
                          "QPushButton:disabled { background: %4; color: %5; border-color: %2; }")
        .arg(token(themeColorTextSecondary()), token(themeColorBorder()), token(themeColorAccent()),
             token(themeColorHover()), token(themeColorTextTertiary()));
}

} // namespace tamberlode::scanpagestyle
