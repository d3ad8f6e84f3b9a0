/*
 * Draws widgets under a chosen theme and font, and turns the result into PNG files or colour
 * strings that tests can compare. Theme changes go through the stored setting and stay in force
 * until the next one, while the font change ends with its scope.
 */
#include "support/WidgetShot.h"

#include "app/GuiMode.h"
#include "core/SettingsService.h"
#include "gui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace tamberlode::test {

WidgetShot::ProgramFont::ProgramFont()
    : m_previous(QApplication::font())
{
    QApplication::setFont(uiFont());
}

WidgetShot::ProgramFont::~ProgramFont()
{
    QApplication::setFont(m_previous);
}

void WidgetShot::useTheme(const char* mode)
{
    SettingsService::instance().setThemeMode(QString::fromLatin1(mode));
    applyTheme();
}

void WidgetShot::addThemeRows()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

QString WidgetShot::useThemeOfRow()
{
    // QFETCH takes the variable's name as the column name, so it must match the one in
    // addThemeRows().
    QFETCH(QString, theme);
    SettingsService::instance().setThemeMode(theme);
    applyTheme();
    return theme;
}

QString WidgetShot::save(QWidget* widget, const QString& name)
{
    return saveImage(widget->grab().toImage(), name);
}

QString WidgetShot::saveImage(const QImage& image, const QString& name)
{
    const QByteArray buildDir = qgetenv("TAMBERLODE_BUILD_DIR");
    QDir folder(buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir));
    // mkpath() also succeeds when the folder exists; a later shot of the same name and platform
    // overwrites the earlier one.
    if (!folder.mkpath(QStringLiteral("shots")) || !folder.cd(QStringLiteral("shots")))
        return {};
    // Named after the platform too, so the offscreen and the Xvfb run of a test never write one file.
    const QString path = folder.filePath(QStringLiteral("%1-%2.png").arg(name, QGuiApplication::platformName()));
    return image.save(path) ? path : QString();
}

QImage WidgetShot::paintedAlone(QWidget* widget)
{
    // The widget keeps this size afterwards.
    widget->resize(widget->sizeHint());
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and render() leaves unpainted ones as they are.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString WidgetShot::colorAt(const QImage& image, QPoint point)
{
    // A point outside the image yields an invalid colour, which reads as "#000000".
    return image.pixelColor(point).name(QColor::HexRgb).toUpper();
}

QString WidgetShot::textColorOf(QWidget* widget)
{
    // A widget not yet shown may still lack its style sheet's colours in the palette.
    widget->ensurePolished();
    return widget->palette().color(widget->foregroundRole()).name(QColor::HexRgb).toUpper();
}

} // namespace tamberlode::test
