#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace tamberlode::test {

// True when at least one pixel of the area has exactly this colour.
inline bool hasPixel(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == color)
                return true;
        }
    }
    return false;
}

// How many pixels of the area differ between two pictures of the same size.
inline int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    const QRect inside = area & a.rect() & b.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

// The left-most column of the area holding a pixel of another colour than `background`; -1 when none does.
inline int firstInkColumn(const QImage& image, const QRect& area, const QColor& background)
{
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixelColor(x, y) != background)
                return x;
        }
    }
    return -1;
}

// One pixel in from each corner of a frame's box: outside the frame when its corners are rounded.
inline QList<QPoint> outsideRoundedCorners(const QRect& frame)
{
    return {frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1), frame.bottomLeft() + QPoint(1, -1),
            frame.bottomRight() + QPoint(-1, -1)};
}

// The `count` colours that cover most pixels of the area, the commonest first.
inline QList<QColor> commonestColours(const QImage& image, const QRect& area, int count)
{
    QHash<QRgb, int> pixels;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++pixels[image.pixel(x, y) | 0xff000000u];
    }
    QList<std::pair<int, QRgb>> ranked;
    for (auto it = pixels.cbegin(); it != pixels.cend(); ++it)
        ranked.append({it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QColor> colours;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, ranked.size()); ++i)
        colours.append(QColor::fromRgb(ranked.at(i).second));
    return colours;
}

// The contrast ratio of two colours as the WCAG defines it: 1 for equal colours, 21 for black on white.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace tamberlode::test
