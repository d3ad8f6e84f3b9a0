/*
 * Paints a short text centred on a filled capsule and asks the layout for a width that follows
 * that text. The setters return early when nothing changes; a new text has the layout measure
 * again before the repaint, while new colours only repaint. Measuring and painting both take their
 * font from badgeFont, so the reserved width fits what is drawn.
 */
#include "ui/BadgeLabel.h"

#include "gui/Theme.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>

namespace tamberlode {

namespace {

constexpr int kHeight = 16;
constexpr int kHorizontalPadding = 12;
constexpr int kPointSize = 8;

} // namespace

// The colours are read from the theme at the moment of the call, so a badge keeps its old pair
// after a theme change until setColors hands it a new one.
BadgeColors badgeColorsForRole(const QString& role)
{
    if (role == QLatin1String("badge-count"))
        return {QColor(themeColorBorder()), QColor(themeColorTextSoft())};
    if (role == QLatin1String("badge-ai") || role == QLatin1String("badge-mcp"))
        return {QColor(themeColorAccentSoft()), QColor(themeColorAccent())};
    return {QColor(themeColorWarning()), QColor(Qt::white)};
}

BadgeLabel::BadgeLabel(const QString& text, const QColor& background, const QColor& foreground, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_background(background)
    , m_foreground(foreground)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kHeight);
    updateGeometry();
}

void BadgeLabel::setText(const QString& newText)
{
    if (newText == m_text)
        return;
    m_text = newText;
    updateGeometry();
    // The row beside the badge must give up or take back the width the text changed by.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->invalidate();
    update();
}

void BadgeLabel::setColors(const QColor& newBackground, const QColor& newForeground)
{
    if (newBackground == m_background && newForeground == m_foreground)
        return;
    m_background = newBackground;
    m_foreground = newForeground;
    update();
}

QFont BadgeLabel::badgeFont() const
{
    QFont small = font();
    small.setPointSize(kPointSize);
    return small;
}

QSize BadgeLabel::sizeHint() const
{
    // A text 14 pixels wide gives 26 by 16: the padding is the total for both ends, 6 pixels each.
    return {QFontMetrics(badgeFont()).horizontalAdvance(m_text) + kHorizontalPadding, kHeight};
}

QSize BadgeLabel::minimumSizeHint() const
{
    // The same as the hint, so a crowded row cannot squeeze the pill below its text.
    return sizeHint();
}

void BadgeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Inset by half a pixel on each side. At the fixed height of 16 the pill is 15 high and the
    // radius 7.5, which makes both ends half circles.
    const QRectF pill(0.5, 0.5, width() - 1, height() - 1);
    const qreal radius = pill.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(pill, radius, radius);
    painter.setFont(badgeFont());
    painter.setPen(m_foreground);
    painter.drawText(pill, Qt::AlignCenter, m_text);
}

} // namespace tamberlode
