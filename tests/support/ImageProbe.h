#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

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

} // namespace tamberlode::test
