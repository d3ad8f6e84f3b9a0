#include "ui/BadgeLabel.h"

#include "app/Theme.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>

namespace tamberlode {

namespace {

constexpr int kHeight = 16;
constexpr int kHorizontalPadding = 12;
constexpr int kPointSize = 8;

} // namespace

BadgeColors badgeColorsForRole(const QString& role)
{
    if (role == QLatin1String("badge-count"))
        return {QColor(themeColorBorder()), QColor(themeColorTextSoft())};
    if (role == QLatin1String("badge-ai") || role == QLatin1String("badge-mcp"))
        return {QColor(themeColorAccentSoft()), QColor(themeColorAccent())};
    return {QColor(themeColorWarning()), QColor(Qt::white)};
}

BadgeLabel::BadgeLabel(const QString& initialText, const QColor& initialBackground, const QColor& initialForeground,
                       QWidget* parent)
    : QWidget(parent)
    , text(initialText)
    , background(initialBackground)
    , foreground(initialForeground)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kHeight);
    updateGeometry();
}

void BadgeLabel::setText(const QString& newText)
{
    if (newText == text)
        return;
    text = newText;
    updateGeometry();
    // The row beside the badge must give up or take back the width the text changed by.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->invalidate();
    update();
}

void BadgeLabel::setColors(const QColor& newBackground, const QColor& newForeground)
{
    if (newBackground == background && newForeground == foreground)
        return;
    background = newBackground;
    foreground = newForeground;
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
    return {QFontMetrics(badgeFont()).horizontalAdvance(text) + kHorizontalPadding, kHeight};
}

QSize BadgeLabel::minimumSizeHint() const
{
    return sizeHint();
}

void BadgeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF pill(0.5, 0.5, width() - 1, height() - 1);
    const qreal radius = pill.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(pill, radius, radius);
    painter.setFont(badgeFont());
    painter.setPen(foreground);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace tamberlode
