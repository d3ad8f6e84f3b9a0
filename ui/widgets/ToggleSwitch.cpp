/*
 * Draws a sliding switch by hand on a checkable button of fixed size, leaving clicks and state to
 * QAbstractButton.
 */
#include "ui/widgets/ToggleSwitch.h"

#include "gui/Theme.h"

#include <QPainter>

namespace tamberlode {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 22);
}

QSize ToggleSwitch::sizeHint() const
{
    return {40, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const qreal radius = height() / 2.0;
    painter.setBrush(QColor(isChecked() ? themeColorAccent() : themeColorBorderStrong()));
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);

    const qreal knob = height() - 4;
    // At 40 by 22 the knob is 18 px wide; its left edge is at 2 when off and at 40 - 2 - 18 = 20
    // when on.
    const qreal left = isChecked() ? width() - 2 - knob : 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(left, 2, knob, knob));
}

} // namespace tamberlode
