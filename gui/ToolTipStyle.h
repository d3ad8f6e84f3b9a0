#pragma once

#include <QString>

class QWidget;

namespace tamberlode {

// Gives every widget of the tree that has a style sheet of its own the dark tool-tip rule, so
// its tool tips do not take the look of its sheet; widgets without a sheet keep the
// application's rule. A sheet that has a tool-tip rule already is left as it is, so running
// it again over the same tree changes nothing.
void applyToolTipStyle(QWidget* root);

// Sets the sheet as applyToolTipStyle would leave it. Given at once, the sheet styles the
// widget's subtree once; set bare and given the rule by the pass afterwards, it styles it twice.
void setToolTipStyledSheet(QWidget* widget, const QString& sheet);

// The tool-tip rule itself, for a widget whose sheet is replaced after the tree was styled.
QString toolTipRule();

} // namespace tamberlode
