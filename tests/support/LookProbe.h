#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tamberlode::test {

// Reads a shown widget tree back as a person would see it: which texts do not fit the space
// their widget gives them, and which texts are hard to read on what is painted behind them.
class LookProbe {
public:
    // One line per visible label, button, line of a tab bar or header section whose text is cut:
    // wider or taller than its widget, drawn partly outside the window, or elided with "…" (a
    // status line, a result or a figure must be read whole). Texts inside a scroll area's
    // viewport count only for the width the viewport shows when they cannot be scrolled to.
    static QStringList cutTexts(QWidget* root);

    // One line per visible label whose text colour has less than `minimum` contrast with the
    // colour painted most behind it in `picture` (a grab of `root`). Labels drawn in one of the
    // `quietColours` (the theme's own low-emphasis tokens, quiet by design) are not judged.
    static QStringList lowContrastTexts(QWidget* root, const QImage& picture, double minimum,
                                        const QList<QColor>& quietColours = {});

    // One line per visible push or tool button with a text whose text has less than `minimum`
    // contrast with its own background at rest, under the pointer or pressed (each state drawn
    // into a grab of `root`), or less than `disabledMinimum` while disabled. A disabled button is
    // enabled for a moment to judge its enabled states too.
    static QStringList lowContrastButtons(QWidget* root, double minimum, double disabledMinimum);

    // One line per visible check box or radio button whose indicator, checked or not, shows
    // nothing of at least `minimum` contrast against what is painted around the button.
    static QStringList faintIndicators(QWidget* root, double minimum);

    // The strongest contrast between the widget drawn with the keyboard focus and without it, pixel
    // by pixel (1 when the focus changes nothing). The widget's window must be active.
    static double focusMarkContrast(QWidget* widget);
};

} // namespace tamberlode::test
