/*
 * Builds QPushButton style sheets as strings by filling numbered placeholders with theme tokens.
 * Several bordered looks start from one helper that turns a few overridable values into the base
 * rule, filled looks hand their values to the shared filled-button builder, and the others are
 * written out or extend the shared outline sheet. Where a disabled rule is added here it comes
 * last, because a later rule wins over an equally specific earlier one. Nothing is cached, so a
 * theme change needs a new call.
 */
#include "gui/ButtonSheets.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"

namespace tamberlode::stylesheet {

namespace {

// The base rule of a bordered button whose background, text and edge are all its own.
struct Frame {
    // These initialisers run for each Frame built, so the colour functions are called anew.
    // Designated initialisers must name the fields in the order declared here.
    const char* background = "palette(base)";
    const char* text = themeColorTextSecondary();
    const char* border = themeColorBorder();
    int radius = 8;
    const char* padding = "5px 12px";
    int pixelSize = 12;
};

QString framed(const Frame& frame)
{
    // The multi-argument arg() fills the placeholders in one pass and takes strings, hence
    // QString::number for the radius and text size. Given only a padding of 5px 14px, the rule
    // keeps the base background, 8px corners and 12px text.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; "
                          "padding: %5; font-size: %6px; }")
        .arg(tokenText(frame.background), tokenText(frame.text), tokenText(frame.border), QString::number(frame.radius),
             tokenText(frame.padding), QString::number(frame.pixelSize));
}

// Border and text both turn accent under the pointer.
QString accentUnderPointer()
{
    // The selector does not ask for :enabled, so a caller with its own disabled look must append
    // that rule after this one.
    return QStringLiteral("QPushButton:hover { border-color: %1; color: %1; }").arg(tokenText(themeColorAccent()));
}

// The filled buttons with 13 px text in the lighter weight.
constexpr const char* kLargeFont = "font-size: 13px; font-weight: 400;";

} // namespace

QString linkButton(const char* color)
{
    // The caller's token colours the normal state; the pointer adds an underline without changing
    // it, and the disabled rule replaces it with the tertiary text colour.
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1; font-size: 12px; "
                          "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                          "QPushButton:disabled { color: %2; }")
        .arg(tokenText(color), tokenText(themeColorTextTertiary()));
}

QString highlightLinkButton()
{
    // The corners are rounded only in the hover rule, since the normal state has neither a fill
    // nor a border to show them.
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1; font-size: 12px; "
                          "padding: 3px 4px; text-align: left; }"
                          "QPushButton:hover { color: %2; background: %3; border-radius: 8px; }")
        .arg(tokenText(themeColorTextSecondary()), tokenText(themeColorAccent()), tokenText(themeColorHover()));
}

QString textButton()
{
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 12px; }\n"
                          "QPushButton:hover { color: %2; }\n"
                          "QPushButton:disabled { color: %3; }")
        .arg(tokenText(themeColorTextSoft()), tokenText(themeColorAccent()), tokenText(themeColorTextSecondary()));
}

QString suggestionButton()
{
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 9px 10px; text-align: left; color: %2; font-size: 12px; }"
                          "QPushButton:hover { border-color: %3; color: %3; background: %4; }")
        .arg(tokenText(themeColorBorder()), tokenText(themeColorText()), tokenText(themeColorAccent()),
             tokenText(themeColorAccentSoft()));
}

QString accentFilledButton(const char* padding)
{
    // The fill is not named, so the builder's own default applies. The padding is a style sheet
    // value such as 5px 18px.
    return filledButton({.hover = themeColorTextEmphasis(),
                         .padding = padding,
                         .font = kLargeFont,
                         .disabledBackground = themeColorBorderStrong()});
}

QString dangerFilledButton()
{
    // Under the pointer the fill turns to the emphasis colour, as the accent ones do: the danger
    // border's pale tint would leave the text unreadable.
    return filledButton({.fill = themeColorDanger(),
                         .hover = themeColorTextEmphasis(),
                         .font = kLargeFont,
                         .disabledBackground = themeColorDisabledBackground()});
}

QString startScanButton()
{
    // Font and disabled background stay at the builder's defaults, unlike in accentFilledButton().
    return filledButton({.hover = themeColorTextEmphasis(), .padding = "5px 18px"});
}

QString cancelScanButton()
{
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; color: %1; "
                          "padding: 5px 14px; border-radius: 8px; font-size: 12px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(tokenText(themeColorDanger()), tokenText(themeColorDangerSoft()));
}

QString browseButton()
{
    // Each arg() call binds to its own literal before the pieces are joined, so %1 is the strong
    // border colour here and the secondary text colour in the disabled rule. Joining first would
    // mix up the numbering.
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 5px 12px; font-size: 12px; color: %2; }")
               .arg(tokenText(themeColorBorderStrong()), tokenText(themeColorText()))
        + accentUnderPointer()
        + QStringLiteral("QPushButton:disabled { color: %1; }").arg(tokenText(themeColorTextSecondary()));
}

QString secondaryButton()
{
    // The disabled rule sets the border as well as the text, because the hover rule before it
    // turns both accent.
    return framed({.padding = "5px 14px"}) + accentUnderPointer()
        + QStringLiteral("QPushButton:disabled { background: %1; color: %2; border-color: %3; }")
              .arg(tokenText(themeColorHover()), tokenText(themeColorTextSecondary()), tokenText(themeColorBorder()));
}

QString quietOutlineButton()
{
    // The appended base rule overrides text, edge and padding of an equally specific rule in the
    // shared sheet. A hover rule there is more specific and keeps its effect.
    return outlineButton()
        + QStringLiteral("QPushButton { color: %1; border-color: %2; padding: 5px 14px; }"
                         "QPushButton:disabled { background: %3; color: %1; border-color: %2; }")
              .arg(tokenText(themeColorTextSecondary()), tokenText(themeColorBorder()), tokenText(themeColorHover()));
}

QString slimOutlineButton()
{
    // Only the background is set for the disabled state; its text and edge are left to the sheets
    // before it.
    return outlineButton() + buttonShapeRule("padding: 5px 14px;")
        + QStringLiteral(" QPushButton:disabled { background: %1; }").arg(tokenText(themeColorHover()));
}

QString accentOutlineButton()
{
    // Placeholders match arguments by number, not by place in the text: %5 is the emphasis colour,
    // passed last though used before %3. Hover leaves the border accent.
    return QStringLiteral("QPushButton { background: palette(base); color: %1; border: 1px solid %1; "
                          "border-radius: 8px; }"
                          "QPushButton:hover:enabled { background: %2; color: %5; }"
                          "QPushButton:disabled { color: %3; border-color: %4; }")
        .arg(tokenText(themeColorAccent()), tokenText(themeColorAccentSoft()), tokenText(themeColorTextSecondary()),
             tokenText(themeColorBorder()), tokenText(themeColorTextEmphasis()));
}

QString compactPrimaryButton()
{
    return filledButton({.hover = themeColorTextEmphasis(),
                         .padding = "5px 14px",
                         .font = "font-size: 12px;",
                         .disabledBackground = themeColorHover()});
}

QString compactOutlineButton()
{
    // The frame's defaults are secondary text on the plain border; both are raised here, and the
    // disabled rule goes back to exactly those two colours.
    return framed({.text = themeColorText(), .border = themeColorBorderStrong()}) + accentUnderPointer()
        + QStringLiteral("QPushButton:disabled { color: %1; border-color: %2; }")
              .arg(tokenText(themeColorTextSecondary()), tokenText(themeColorBorder()));
}

// Under the pointer the edge takes the same colour as the fill, so the button shows as one solid
// block, and the text changes to the colour meant for filled areas.
QString compactDangerButton()
{
    // The fill is for enabled buttons only: a disabled row's action must not light up red.
    return framed({.text = themeColorDanger(), .border = themeColorDangerBorder()})
        + QStringLiteral("QPushButton:hover:enabled { background: %1; color: %2; border-color: %1; }"
                         "QPushButton:disabled { color: %3; border-color: %4; }")
              .arg(tokenText(themeColorDanger()), tokenText(textOnFill()), tokenText(themeColorTextSecondary()),
                   tokenText(themeColorBorder()));
}

QString ghostButton()
{
    // Hover changes the edge alone, so accentUnderPointer() does not fit here: it would recolour
    // the text too.
    return framed({.background = "transparent", .padding = "7px 18px"})
        + QStringLiteral("QPushButton:hover { border-color: %1; }").arg(tokenText(themeColorAccent()));
}

QString smallGhostButton()
{
    return framed({.background = "transparent", .radius = 6, .padding = "3px 12px", .pixelSize = 11})
        + accentUnderPointer();
}

QString categoryButton(bool selected)
{
    // With selected true the edge is already accent, so the hover rule changes nothing visible; on
    // the other buttons it turns the plain border accent. The border is 1px in both cases, so
    // selecting a button does not change its thickness.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                          "padding: 7px 12px; font-size: 12px; font-weight: %4; }"
                          "QPushButton:hover { border-color: %5; }")
        .arg(tokenText(selected ? themeColorAccentSoft() : themeColorBackgroundAlt()),
             tokenText(selected ? themeColorTextEmphasis() : themeColorTextSecondary()),
             tokenText(selected ? themeColorAccent() : themeColorBorder()), QString::number(selected ? 400 : 500),
             tokenText(themeColorAccent()));
}

} // namespace tamberlode::stylesheet
