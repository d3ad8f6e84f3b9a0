/*
 * Builds style sheet strings from the current theme colours, and a few ready-styled widgets from
 * those strings. Small builders feed larger ones: dangerOutlineButton goes through toneButton and
 * tintedHover to borderedButton, and explainButton takes its sheet from aiButton. The results are
 * plain text with the colours written in, so a widget keeps its old colours after a theme change
 * until it is given a new sheet. Some functions return bare declarations and others whole rules
 * with selectors; the two forms cannot be mixed in one sheet.
 */
#include "gui/StyleSheets.h"

#include "core/records/ToolResult.h"
#include "gui/ElidedLabel.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/ToolTipStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tamberlode::stylesheet {

const char* textOnFill()
{
    return themeIsDark() ? themeColorBackground() : themeColorWhite();
}

QString label(const char* color, int pixelSize, int weight)
{
    // With size 12 and weight 500 this ends in "font-size: 12px; font-weight: 500;". Weight 0
    // means not given, and the font keeps the weight it has. The result has no selector, so
    // callers may append declarations but not rule blocks.
    QString sheet = QStringLiteral("color: %1; font-size: %2px;").arg(tokenText(color), QString::number(pixelSize));
    if (weight > 0)
        sheet += QStringLiteral(" font-weight: %1;").arg(weight);
    return sheet;
}

QString card(const QString& objectName, int radius, const QString& background)
{
    // QLabel is itself a QFrame, so a selector without the object name would draw the border
    // around the labels inside too. The widget must carry exactly this object name or the rule
    // matches nothing.
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                          "QFrame#%1 QLabel { background: transparent; }")
        .arg(objectName, background.isEmpty() ? tokenText(themeColorBackgroundAlt()) : background,
             tokenText(themeColorBorder()), QString::number(radius));
}

QString chip(const char* color, const char* background, const char* padding)
{
    // Placeholders are filled by number, not by their place in the text: the padding stands first
    // in the sheet but is the third argument.
    return QStringLiteral("padding: %3; border-radius: 8px; font-size: 11px; background: %1; color: %2;")
        .arg(tokenText(background), tokenText(color), tokenText(padding));
}

QString outlineButton()
{
    return outlineButton(OutlineLook{});
}

QString outlineButton(const OutlineLook& look)
{
    const char* border = look.borderColor ? look.borderColor : themeColorBorderStrong();
    // Falls back to the border already chosen above, so a button given its own borderColor keeps
    // that colour while disabled, not the theme's strong border.
    const char* disabledBorder = look.disabledBorder ? look.disabledBorder : border;
    const char* text = look.textColor ? look.textColor : themeColorText();
    // The hover and disabled rules have equal weight in the cascade, so the later one wins: a
    // disabled button under the pointer takes the disabled colours. Swapping them would let the
    // accent through.
    return QStringLiteral("%1 { background: palette(base); border: 1px solid %2; padding: %3; "
                          "border-radius: 8px; color: %4; font-size: %5px; }"
                          "%1:hover { border-color: %6; color: %6; }"
                          "%1:disabled { color: %7; border-color: %8; }")
        .arg(tokenText(look.selector), tokenText(border), tokenText(look.padding), tokenText(text),
             QString::number(look.fontSize), tokenText(themeColorAccent()), tokenText(themeColorTextSecondary()),
             tokenText(disabledBorder));
}

QString filledButton(const FilledLook& look)
{
    QString sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: %3; "
                                   "border-radius: 8px; %4 }QPushButton:hover { background: %5; }")
                        .arg(tokenText(look.fill), tokenText(textOnFill()), tokenText(look.padding),
                             tokenText(look.font), tokenText(look.hover));
    // Appended after the hover rule for the same reason: of two equally specific rules the last
    // one applies, so the disabled fill holds under the pointer.
    if (look.disabledBackground)
        sheet += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
                     .arg(tokenText(look.disabledBackground), tokenText(themeColorTextSecondary()));
    return sheet;
}

QString primaryButton(const char* padding)
{
    // The members not named here take their default initialisers, which call the theme functions
    // each time a FilledLook is made, so the colours are those of the theme at this moment.
    return filledButton({.padding = padding});
}

QString dangerOutlineButton()
{
    // In the light theme this gives #DC2626 text on a #FECACA border; on hover the background
    // turns #FEE2E2, the border #DC2626 and the text #1E293B.
    return toneButton(themeColorDangerBorder(), themeColorDanger(), themeColorDangerSoft());
}

void setPageBackground(QWidget* page)
{
    setToolTipStyledSheet(page, QStringLiteral("background: %1;").arg(tokenText(themeColorBackground())));
}

QPushButton* button(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(styleSheet);
    return button;
}

QToolButton* segmentButton(const QString& text, QWidget* parent)
{
    auto* segment = new QToolButton(parent);
    segment->setText(text);
    // This lets the button stay down when clicked; it does not release the others in its row.
    // Exclusivity is not set here.
    segment->setCheckable(true);
    segment->setCursor(Qt::PointingHandCursor);
    segment->setStyleSheet(
        QStringLiteral("QToolButton { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "padding: 6px 16px; font-size: 12px; color: %2; }"
                       "QToolButton:hover { border-color: %3; }"
                       "QToolButton:checked { background: %4; border-color: %3; color: %5; font-weight: 500; }")
            .arg(tokenText(themeColorBorderStrong()), tokenText(themeColorTextSecondary()),
                 tokenText(themeColorAccent()), tokenText(themeColorAccentSoft()),
                 tokenText(themeColorTextEmphasis())));
    return segment;
}

QString dangerOutlineFillButton()
{
    // The danger colour fills four places through %1: text and border at rest, then the background
    // on hover. The disabled rule stands last so that a disabled button does not fill with it
    // under the pointer.
    return QStringLiteral("QPushButton { background: palette(base); color: %1; border: 1px solid %1; "
                          "border-radius: 8px; padding: 5px 14px; font-size: 12px; font-weight: 500; }"
                          "QPushButton:hover { background: %1; color: %5; }"
                          "QPushButton:disabled { background: %2; color: %3; border-color: %4; }")
        .arg(tokenText(themeColorDanger()), tokenText(themeColorHover()), tokenText(themeColorTextSecondary()),
             tokenText(themeColorBorder()), tokenText(textOnFill()));
}

// Assembles three declaration lists, for the resting, hovered and disabled states, and wraps each
// in its rule at the end. hoverRules must therefore be declarations without selector or braces,
// such as tintedHover returns. Limiting hover to enabled buttons keeps it apart from the disabled
// rule, whatever the caller passes.
QString borderedButton(const char* border, const char* text, const QString& hoverRules, const ButtonShape& shape)
{
    QString base =
        QStringLiteral("background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "padding: %2; font-size: %3px; color: %4;")
            .arg(tokenText(border), tokenText(shape.padding), QString::number(shape.pixelSize), tokenText(text));
    if (shape.weight > 0)
        base += QStringLiteral(" font-weight: %1;").arg(shape.weight);
    QString disabled = QStringLiteral("color: %1; border-color: %2;")
                           .arg(tokenText(themeColorTextSecondary()), tokenText(themeColorBorder()));
    if (shape.disabledBackground)
        disabled += QStringLiteral(" background: %1;").arg(tokenText(shape.disabledBackground));
    // The three-argument arg replaces all markers in one pass, so a "%1" that happened to stand in
    // hoverRules would be left alone; chained single calls would fill it in.
    return QStringLiteral("QPushButton { %1 }\nQPushButton:enabled:hover { %2 }\nQPushButton:disabled { %3 }")
        .arg(base, hoverRules, disabled);
}

QString tintedHover(const char* soft, const char* edge, const char* text)
{
    QString rules = QStringLiteral("background: %1; border-color: %2;").arg(tokenText(soft), tokenText(edge));
    // Without a text colour the rule leaves the colour out, and the button's resting text colour
    // carries over into hover.
    if (text)
        rules += QStringLiteral(" color: %1;").arg(tokenText(text));
    return rules;
}

QString toneButton(const char* border, const char* tone, const char* soft)
{
    // On the soft tint the tone itself is too light to read; the text takes the page's colour.
    return borderedButton(border, tone, tintedHover(soft, tone, themeColorText()));
}

QString aiButton(const char* padding, int weight)
{
    // %2 serves twice, as the resting text colour and as the fill on hover, so the two always
    // match. The weight is %7 because it comes last in the argument list, though it stands in the
    // first rule.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: %3; "
                          "font-size: 12px; font-weight: %7; }\n"
                          "QPushButton:enabled:hover { background: %2; color: %4; }\n"
                          "QPushButton:disabled { background: %5; color: %6; }")
        .arg(tokenText(themeColorAccentSubtle()), tokenText(themeColorAccentHover()), tokenText(padding),
             tokenText(textOnFill()), tokenText(themeColorHover()), tokenText(themeColorTextSecondary()),
             QString::number(weight));
}

HoverIconButton* explainButton(const QString& text, const char* padding, QWidget* parent)
{
    constexpr int iconSize = 14;
    auto* button = new HoverIconButton(parent);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(aiButton(padding));
    // The icons below are drawn at this same size, so the button shows them without scaling.
    button->setIconSize(QSize(iconSize, iconSize));
    const QString sparkles = QStringLiteral("app/sparkles.svg");
    // Both icons are coloured now and stored as pixmaps; like the sheet, they do not follow a
    // later theme change. The hover icon uses the same colour as the hover text, which keeps the
    // two in step when the button fills.
    button->setIcons(IconHelper::icon(sparkles, QColor(tokenText(themeColorAccent())), iconSize),
                     IconHelper::icon(sparkles, QColor(tokenText(textOnFill())), iconSize));
    return button;
}

QString textField()
{
    return QStringLiteral("QLineEdit { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 5px 10px; font-size: 12px; color: %2; }"
                          "QLineEdit:focus { border-color: %3; }")
        .arg(tokenText(themeColorBorderStrong()), tokenText(themeColorText()), tokenText(themeColorAccent()));
}

void showStatus(QLabel* status, const QString& text, const char* color, StatusLook look)
{
    status->setText(look.bullet ? QStringLiteral("● ") + text : text);
    // This replaces the label's whole sheet, so paddings or margins it was given earlier are lost
    // on the first status shown.
    status->setStyleSheet(label(color, look.pixelSize));
}

void showOutcome(QLabel* status, const ToolResult& result, StatusLook look)
{
    // The message is shown in whatever text format the label has; a label from plainLabel or
    // statusLine shows it literally, while a default QLabel may take it for markup.
    showStatus(status, result.message, result.ok ? themeColorSuccess() : themeColorDanger(), look);
}

QString comboBox()
{
    // Only the closed box is styled here. The drop-down, arrow and list rules still come from the
    // application sheet that applyTheme sets, since a widget's sheet overrides just the properties
    // it names.
    return QStringLiteral("QComboBox { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 4px 8px; color: %2; font-size: 12px; }")
        .arg(tokenText(themeColorBorderStrong()), tokenText(themeColorText()));
}

QLabel* plainLabel(const QString& text, const QString& styleSheet, QWidget* parent)
{
    // Without a parent the label belongs to the caller until a layout or parent widget takes it.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(styleSheet);
    return label;
}

QLabel* statusLine(const QString& text, const QString& styleSheet, QWidget* parent)
{
    QLabel* line = plainLabel(text, styleSheet, parent);
    line->setWordWrap(true);
    // Wrapped text asks for a width of its own; the row gives it whatever it has.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

QLabel* elidedLabel(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setStyleSheet(styleSheet);
    return label;
}

QString plainBorderWhenDisabled()
{
    // Works by standing after the outline sheet's own disabled rule, where it replaces the border
    // colour and leaves the text colour. It names QPushButton, so it has no effect on an outline
    // made for another selector.
    return QStringLiteral("QPushButton:disabled { border-color: %1; }").arg(tokenText(themeColorBorder()));
}

QString buttonShapeRule(const char* declarations)
{
    // Passing "padding: 4px 10px;" gives "QPushButton { padding: 4px 10px; }". Placed after the
    // shared sheet it overrides only the properties it names, and the hover and disabled rules,
    // being more specific, still win over it. The text is read as Latin-1.
    return QStringLiteral("QPushButton { %1 }").arg(QLatin1String(declarations));
}

} // namespace tamberlode::stylesheet
