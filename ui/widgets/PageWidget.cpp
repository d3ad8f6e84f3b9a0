/*
 * Turns Qt's show and hide events into the page hooks, with one flag that keeps firstShown() to a
 * single run.
 */
#include "ui/widgets/PageWidget.h"

#include "gui/StyleSheets.h"

#include <QHideEvent>
#include <QShowEvent>

namespace tamberlode {

PageWidget::PageWidget(QWidget* parent)
    : QWidget(parent)
{
    stylesheet::setPageBackground(this);
}

void PageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownBefore) {
        // Set before the hook runs, so a show event nested inside firstShown() cannot run it
        // again.
        m_shownBefore = true;
        firstShown();
    }
    shown();
}

void PageWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    hidden();
}

} // namespace tamberlode
