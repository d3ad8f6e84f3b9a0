/*
 * Keeps a rolling queue of samples and paints it as a filled curve with a title, the latest value
 * and time labels. addValue and the setters only change state and call update(); the drawing
 * happens later in paintEvent, which works out the plot size and passes it to the curve painter.
 * The vertical scale is computed afresh from the queued samples on each paint, so it can shrink
 * again once a peak has left the queue. The title line shows the raw latest sample, while the
 * curve clamps samples to the scale.
 */
#include "ui/widgets/ChartWidget.h"

#include "gui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tamberlode {

namespace {

// Plot geometry, in widget pixels: the plot starts 10 px from the left, ends 12 px from the
// right, and leaves 28 px above it for title and value and 18 px below it for the labels.
constexpr int kPlotLeft = 10;
constexpr int kPlotTop = 28;
constexpr int kPlotBottomGap = 18;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// The pen can be built from m_color because the header declares m_color, with its default, before
// m_linePen, and members are initialized in declaration order.
ChartWidget::ChartWidget(QWidget* parent)
    : QWidget(parent)
    , m_titleFont(QStringLiteral("Microsoft YaHei UI"), 9, 500)
    , m_valueFont(QStringLiteral("Consolas"), 13, 400)
    , m_smallFont(QStringLiteral("Consolas"), 8)
    , m_linePen(m_color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
{
    setMinimumHeight(80);
}

void ChartWidget::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
    update();
}

void ChartWidget::setUnit(const QString& unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    emit unitChanged();
    update();
}

// The line pen holds its own copy of the color, so both must change together or the curve would
// keep the old color beside a new fill and dot.
void ChartWidget::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_linePen.setColor(color);
    emit colorChanged();
    update();
}

void ChartWidget::setMaxValue(double maxValue)
{
    if (qFuzzyCompare(maxValue, m_maxValue))
        return;
    m_maxValue = maxValue;
    emit maxValueChanged();
    update();
}

void ChartWidget::setCardBackground(bool on)
{
    if (on == m_cardBackground)
        return;
    m_cardBackground = on;
    update();
}

// The oldest sample goes once there are more than kCapacity, which keeps the slot index in
// paintCurve from going negative.
void ChartWidget::addValue(double value)
{
    m_samples.enqueue(value);
    while (m_samples.size() > kCapacity)
        m_samples.dequeue();
    update();
}

QSize ChartWidget::sizeHint() const
{
    return {280, 120};
}

QSize ChartWidget::minimumSizeHint() const
{
    return {180, 80};
}

double ChartWidget::scaleFor(double largestSample, double maxValue)
{
    // With a largest sample of 30 the target is 39, the power 10 and the ratio 3.9, giving 50. A
    // sample of 200 gives 260, ratio 2.6 and 500, which a maxValue of 100 cuts to 100. The result
    // is above zero even for an empty range, so paintCurve can divide by it.
    const double target = 1.3 * std::max(0.0, largestSample);
    double scale = 1.0;
    if (target > 1.0) {
        const double power = std::pow(10.0, std::floor(std::log10(target)));
        const double ratio = target / power;
        if (ratio <= 1.0)
            scale = power;
        else if (ratio <= 2.0)
            scale = 2.0 * power;
        else if (ratio <= 5.0)
            scale = 5.0 * power;
        else
            scale = 10.0 * power;
    }
    if (maxValue > 0.0)
        scale = std::min(scale, maxValue);
    return scale;
}

QString ChartWidget::valueText(double value)
{
    // The limit is tested before rounding, so 99.96 reads "100.0" while 100 reads "100".
    return QString::number(value, 'f', value < 100.0 ? 1 : 0);
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    if (m_cardBackground)
        paintCard(painter);
    paintTitleAndValue(painter);

    // 22 is the left and right margin together (10 + 12), 46 the top and bottom (28 + 18); they
    // must change along with the plot constants. A 280 by 120 widget leaves 258 by 74. When too
    // little is left, the title and value are still drawn, but no curve or labels.
    const int plotWidth = width() - 22;
    const int plotHeight = height() - 46;
    if (plotWidth <= 4 || plotHeight <= 4)
        return;
    paintCurve(painter, plotWidth, plotHeight);
    paintAxisLabels(painter);
}

void ChartWidget::paintCard(QPainter& painter) const
{
    painter.setPen(QPen(QColor(themeColorBorder()), 1));
    painter.setBrush(QColor(themeColorBackgroundAlt()));
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 8, 8);
    painter.setBrush(Qt::NoBrush);
}

void ChartWidget::paintTitleAndValue(QPainter& painter) const
{
    painter.setFont(m_titleFont);
    painter.setPen(QColor(themeColorTextSecondary()));
    painter.drawText(QRect(QPoint(8, 4), QPoint(width() - 5, 25)), Qt::AlignLeft | Qt::AlignVCenter, m_title);

    // Value and unit are placed from the right edge by their measured widths, with 2 px between
    // them, and share the baseline at y 20 despite their different font sizes.
    const QString value = valueText(m_samples.isEmpty() ? 0.0 : m_samples.last());
    const int valueWidth = QFontMetrics(m_valueFont, this).horizontalAdvance(value);
    const int unitWidth = QFontMetrics(m_smallFont, this).horizontalAdvance(m_unit);
    painter.setFont(m_valueFont);
    painter.setPen(m_color);
    painter.drawText(QPoint(width() - 14 - valueWidth - unitWidth, 20), value);
    painter.setFont(m_smallFont);
    painter.setPen(QColor(themeColorTextSecondary()));
    painter.drawText(QPoint(width() - 12 - unitWidth, 20), m_unit);
}

void ChartWidget::paintCurve(QPainter& painter, int plotWidth, int plotHeight) const
{
    const qsizetype count = m_samples.size();
    if (count < 2)
        return;

    const double largest = *std::max_element(m_samples.cbegin(), m_samples.cend());
    const double scale = scaleFor(largest, m_maxValue);
    // 60 slots have 59 gaps between them, so the newest sample lands exactly on the right edge of
    // the plot.
    const double step = double(plotWidth) / (kCapacity - 1);
    const double bottom = height() - kPlotBottomGap;

    QPolygonF points;
    points.reserve(count);
    // Samples fill the slots from the right: with two queued they take slots 58 and 59, and the
    // rest of the plot stays empty. Negative values sit on the bottom line and values above the
    // scale on the top; 25 on a scale of 50 is drawn at half height.
    for (qsizetype i = 0; i < count; ++i) {
        const double value = std::max(0.0, m_samples.at(i));
        const double x = kPlotLeft + double(kCapacity - count + i) * step;
        points.append(QPointF(x, bottom - std::min(scale, value) / scale * plotHeight));
    }

    // The outline drops to the bottom line at both ends, so the fill reaches down from the curve
    // and closes along the base.
    QPainterPath area;
    area.moveTo(points.first().x(), bottom);
    for (const QPointF& point : points)
        area.lineTo(point);
    area.lineTo(kPlotLeft + (kCapacity - 1) * step, bottom);
    area.closeSubpath();
    // The gradient spans the whole plot height, not the curve's own, so low stretches of the curve
    // get a fainter fill than peaks.
    QLinearGradient gradient(0, kPlotTop, 0, bottom);
    gradient.setColorAt(0, withAlpha(m_color, 0.45));
    gradient.setColorAt(1, withAlpha(m_color, 0.03));
    painter.setPen(Qt::NoPen);
    painter.fillPath(area, gradient);

    painter.setPen(m_linePen);
    painter.drawPolyline(points);

    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(m_color);
    painter.drawEllipse(points.last(), 3.0, 3.0);
    painter.setBrush(Qt::NoBrush);
}

void ChartWidget::paintAxisLabels(QPainter& painter) const
{
    const QString now = QStringLiteral("now");
    painter.setFont(m_smallFont);
    painter.setPen(QColor(themeColorTextTertiary()));
    // The text is fixed and not measured, so it matches the curve only when samples arrive about
    // one second apart.
    painter.drawText(QPoint(kPlotLeft, height() - 4), QStringLiteral("60 s"));
    const int nowWidth = QFontMetrics(m_smallFont, this).horizontalAdvance(now);
    painter.drawText(QPoint(width() - 12 - nowWidth, height() - 4), now);
}

} // namespace tamberlode
