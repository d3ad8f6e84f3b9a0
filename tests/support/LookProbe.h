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
    // wider or taller than its widget, or drawn partly outside the window, and not elided with
    // "…" and its whole text in the tool tip. Texts inside a scroll area's viewport count only
    // for the width the viewport shows when they cannot be scrolled to.
    static QStringList cutTexts(QWidget* root);

    // One line per visible label whose text colour has less than `minimum` contrast with the
    // colour painted most behind it in `picture` (a grab of `root`). Labels drawn in one of the
    // `quietColours` (the theme's own low-emphasis tokens, quiet by design) are not judged.
    static QStringList lowContrastTexts(QWidget* root, const QImage& picture, double minimum,
                                        const QList<QColor>& quietColours = {});
};

} // namespace tamberlode::test
