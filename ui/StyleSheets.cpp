#include "ui/StyleSheets.h"

#include <QPushButton>

namespace tamberlode::stylesheet {

namespace {

QString token(const char* color) { return QString::fromLatin1(color); }

} // namespace

QString label(const char* color, int pixelSize, int weight)
{
    QString sheet = QStringLiteral("color: %1; font-size: %2px;").arg(token(color)).arg(pixelSize);
    if (weight > 0)
        sheet += QStringLiteral(" font-weight: %1;").arg(weight);
    return sheet;
}

QString card(const QString& objectName, int radius)
{
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                          "QFrame#%1 QLabel { background: transparent; }")
        .arg(objectName, token(themeColorBackgroundAlt()), token(themeColorBorder()))
        .arg(radius);
}

QString chip(const char* color, const char* background, const char* padding)
{
    return QStringLiteral("padding: %3; border-radius: 8px; font-size: 11px; background: %1; color: %2;")
        .arg(token(background), token(color), token(padding));
}

QString outlineButton()
{
    return outlineButton(themeColorText(), "6px 14px");
}

QString outlineButton(const char* textColor, const char* padding, const char* borderColor)
{
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; padding: %5; "
                          "border-radius: 8px; color: %2; font-size: 12px; }"
                          "QPushButton:hover { border-color: %3; color: %3; }"
                          "QPushButton:disabled { color: %4; border-color: %1; }")
        .arg(token(borderColor), token(textColor), token(themeColorAccent()), token(themeColorTextTertiary()),
             token(padding));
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
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; padding: 6px 14px; "
                          "border-radius: 8px; color: %2; font-size: 12px; }"
                          "QPushButton:hover:enabled { background: %3; border-color: %2; }"
                          "QPushButton:disabled { color: %4; border-color: %5; }")
        .arg(token(themeColorDangerBorder()), token(themeColorDanger()), token(themeColorDangerSoft()),
             token(themeColorTextTertiary()), token(themeColorBorder()));
}

QPushButton* button(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(styleSheet);
    return button;
}

QString aiButton(int weight)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 5px 14px; "
                          "border-radius: 8px; font-size: 12px; font-weight: %5; }"
                          "QPushButton:hover { background: %2; color: white; }"
                          "QPushButton:disabled { background: %3; color: %4; }")
        .arg(token(themeColorAccentSoft()), token(themeColorAccent()), token(themeColorHover()),
             token(themeColorTextTertiary()))
        .arg(weight);
}

} // namespace tamberlode::stylesheet
