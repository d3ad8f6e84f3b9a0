#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tamberlode {

// The application logo and the built-in icon set (":/icons/"), whose line drawings take the
// colour given here in place of "currentColor". Nothing is cached: after a theme change the
// caller asks again with the new colour.
class IconHelper {
public:
    static QIcon appIcon();
    // A square pixmap of `size` logical pixels, sharp at the primary screen's pixel ratio;
    // null when the file is missing or empty.
    static QPixmap pixmap(const QString& relativePath, const QColor& color, int size);
    static QIcon icon(const QString& relativePath, const QColor& color, int size);
};

} // namespace tamberlode
