#include "ui/ClickableCard.h"

#include <QMouseEvent>

namespace tamberlode {

ClickableCard::ClickableCard(QWidget* parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the card and released elsewhere is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tamberlode
