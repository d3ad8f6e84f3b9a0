#include "gui/ToolTipStyle.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace tamberlode {

namespace {

// The light look's tool tip in both themes: dark enough to read on either background.
const QString kToolTipRule = QStringLiteral("QToolTip { background-color: #0F172A; color: #F8FAFC; border: none; "
                                            "border-radius: 6px; padding: 6px 10px; }");

// Qt reads a sheet either as bare declarations or as rules, never as both: a rule after bare
// declarations would void them. Qt itself reads bare declarations as "* { … }", so wrapped
// that way they keep their meaning beside the rule.
QString withToolTipStyle(const QString& sheet)
{
    if (sheet.isEmpty() || sheet.contains(QLatin1String("QToolTip")))
        return sheet;
    if (sheet.contains(QLatin1Char('{')))
        return sheet + kToolTipRule;
    return QStringLiteral("* { %1 }").arg(sheet) + kToolTipRule;
}

void applyTo(QWidget* widget)
{
    const QString sheet = widget->styleSheet();
    const QString styled = withToolTipStyle(sheet);
    if (styled != sheet)
        widget->setStyleSheet(styled);
}

} // namespace

void setToolTipStyledSheet(QWidget* widget, const QString& sheet)
{
    widget->setStyleSheet(withToolTipStyle(sheet));
}

QString toolTipRule()
{
    return kToolTipRule;
}

void applyToolTipStyle(QWidget* root)
{
    if (!root)
        return;
    // Children before their parents: a new sheet restyles the widget's subtree when anything
    // in it is styled already, so going down from the root would restyle every subtree again
    // below the first styled one. Going up, a parent restyles its subtree at most once.
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    for (auto widget = descendants.crbegin(); widget != descendants.crend(); ++widget)
        applyTo(*widget);
    applyTo(root);
}

} // namespace tamberlode
