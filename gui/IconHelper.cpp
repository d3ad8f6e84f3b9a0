/*
 * Loads images from the compiled-in resources, registering them first, and paints SVG drawings in
 * a given colour at the screen's resolution, with icon a wrapper that turns a failed pixmap into
 * an empty icon.
 */
#include "gui/IconHelper.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include <mutex>

// The icon set lives in a static library, whose resource initialiser the linker would drop
// unless something refers to it.
static void initIconResources()
{
    static std::once_flag once;
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function has to stay above
    // tamberlode.
    std::call_once(once, [] { Q_INIT_RESOURCE(icons); });
}

namespace tamberlode {

namespace {

QByteArray colourText(const QColor& color)
{
    // HexRgb leaves out the alpha channel, so a translucent colour is drawn opaque.
    return color.name(QColor::HexRgb).toUtf8();
}

qreal screenPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

QIcon IconHelper::appIcon()
{
    initIconResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/app/logo-%1.png").arg(size), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

QPixmap IconHelper::pixmap(const QString& relativePath, const QColor& color, int size)
{
    initIconResources();
    QFile file(QStringLiteral(":/icons/") + relativePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("IconHelper: 找不到 :/icons/%s", relativePath.toLocal8Bit().constData());
        return {};
    }
    QByteArray svg = file.readAll();
    svg.replace("currentColor", colourText(color));
    if (svg.isEmpty())
        return {};

    const qreal ratio = screenPixelRatio();
    // A size of 14 at ratio 1.5 gives 21 device pixels. With the ratio set on the pixmap, the
    // painter still counts in logical units, so the drawing fills 0 to 14.
    const int side = qRound(size * ratio);
    QPixmap result(side, side);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSvgRenderer renderer(svg);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return result;
}

QIcon IconHelper::icon(const QString& relativePath, const QColor& color, int size)
{
    QIcon result;
    const QPixmap image = pixmap(relativePath, color, size);
    // A null pixmap is not added, so callers can test the result with isNull, as HoverIconButton
    // does.
    if (!image.isNull())
        result.addPixmap(image, QIcon::Normal, QIcon::Off);
    return result;
}

} // namespace tamberlode
