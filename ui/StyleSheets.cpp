/*
 * Builds Qt style sheet strings from the theme's colours and applies them to the buttons and
 * labels it creates. The sheet functions hold no state: each call reads the colour functions
 * again, so a string made before a theme change keeps the old colours until its owner asks for a
 * new one. The widget helpers take a finished sheet from the caller, except the status line, which
 * builds its own through the label sheet.
 */
#include "ui/StyleSheets.h"

#include <QLabel>
#include <QPushButton>

namespace tamberlode::stylesheet {

namespace {

// Wraps a colour as a QString because the multi-argument arg() calls below take strings only.
QString token(const char* color) { return QString::fromLatin1(color); }

} // namespace

QString label(const char* color, int pixelSize, int weight)
{
    // Each arg() fills the lowest marker left, so the colour has to come before the size: "#333"
    // with 11 gives "color: #333; font-size: 11px;".
    QString sheet = QStringLiteral("color: %1; font-size: %2px;").arg(token(color)).arg(pixelSize);
    // A weight of 0 or less adds no declaration, which leaves the weight to the label's font or an
    // outer sheet; 600 appends " font-weight: 600;".
    if (weight > 0)
        sheet += QStringLiteral(" font-weight: %1;").arg(weight);
    return sheet;
}

QString card(const QString& objectName, int radius)
{
    // The first arg() fills %1 to %3 in one pass and leaves %4 for the radius. The selector
    // matches by object name, so the frame must carry exactly this objectName or it stays
    // unstyled.
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                          "QFrame#%1 QLabel { background: transparent; }")
        .arg(objectName, token(themeColorBackgroundAlt()), token(themeColorBorder()))
        .arg(radius);
}

QString chip(const char* color, const char* background)
{
    // The declarations have no selector, so they suit a sheet set directly on the label. The
    // background fills %1 and the text colour %2, the reverse of the parameter order.
    return QStringLiteral("padding: 1px 9px; border-radius: 8px; font-size: 11px; background: %1; color: %2;")
        .arg(token(background), token(color));
}

QString outlineButton()
{
    // The disabled rule stands after the hover rule on purpose: both are equally specific, so for
    // a disabled button under the pointer the later one wins.
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; padding: 6px 14px; "
                          "border-radius: 8px; color: %2; font-size: 12px; }"
                          "QPushButton:hover { border-color: %3; color: %3; }"
                          "QPushButton:disabled { color: %4; border-color: %1; }")
        .arg(token(themeColorBorderStrong()), token(themeColorText()), token(themeColorAccent()),
             token(themeColorTextTertiary()));
}

QString primaryButton()
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 6px 16px; "
                          "border-radius: 8px; font-size: 12px; font-weight: 500; }"
                          "QPushButton:hover { background: %2; }")
        .arg(token(themeColorAccent()), token(themeColorAccentHover()));
}

QString dangerOutlineButton()
{
    // Hover is limited to enabled buttons, so the soft danger fill does not appear on a disabled
    // one.
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; padding: 6px 14px; "
                          "border-radius: 8px; color: %2; font-size: 12px; }"
                          "QPushButton:hover:enabled { background: %3; border-color: %2; }"
                          "QPushButton:disabled { color: %4; border-color: %5; }")
        .arg(token(themeColorDangerBorder()), token(themeColorDanger()), token(themeColorDangerSoft()),
             token(themeColorTextTertiary()), token(themeColorBorder()));
}

QPushButton* button(const QString& text, const QString& styleSheet, QWidget* parent)
{
    // With a parent, Qt deletes the button along with it; with null the caller owns it. The local
    // name hides the function inside this body.
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(styleSheet);
    return button;
}

QString dangerOutlineFillButton()
{
    // The disabled rule sets background, text and border again, so nothing of the filled hover
    // look remains once the button is disabled.
    return QStringLiteral("QPushButton { background: palette(base); color: %1; border: 1px solid %1; "
                          "border-radius: 8px; padding: 5px 14px; font-size: 12px; font-weight: 500; }"
                          "QPushButton:hover { background: %1; color: white; }"
                          "QPushButton:disabled { background: %2; color: %3; border-color: %4; }")
        .arg(token(themeColorDanger()), token(themeColorHover()), token(themeColorTextTertiary()),
             token(themeColorBorder()));
}

QString aiButton()
{
    // Hover swaps in the text colour %2 as the fill, which is why the text must turn white there.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                          "padding: 5px 14px; font-size: 12px; font-weight: 500; }"
                          "QPushButton:hover { background: %2; color: white; }"
                          "QPushButton:disabled { background: %3; color: %4; }")
        .arg(token(themeColorAccentSoft()), token(themeColorAccent()), token(themeColorHover()),
             token(themeColorTextTertiary()));
}

QString textField()
{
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

QLabel* plainLabel(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The default format guesses from the content and would render a name such as "<b>x</b>" in
    // bold.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(styleSheet);
    return label;
}

void showStatus(QLabel* status, const QString& text, const char* color)
{
    status->setText(text);
    // Replaces the label's whole sheet, so paddings or margins a page had appended are gone after
    // this call and must be set again.
    status->setStyleSheet(label(color, 11));
}

} // namespace tamberlode::stylesheet
