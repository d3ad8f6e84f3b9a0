/*
 * Checks that icons rendered from SVG files come out at the screen's pixel ratio, take the
 * requested colour unless the drawing brings its own, and are null when the file is missing or
 * empty. The expected ratio is read from QT_SCALE_FACTOR, so the same cases hold at each scale,
 * and colours are judged by the pixel in the middle.
 */
#include "gui/IconHelper.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

using namespace tamberlode;

namespace {

QColor centreOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// Run once per screen ratio: ctest sets QT_SCALE_FACTOR for each run.
class TestIconHelper : public QObject {
    Q_OBJECT

private slots:
    void pixmapIsSharpAtTheScreenRatio_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("16") << 16;
        QTest::newRow("20") << 20;
        QTest::newRow("24") << 24;
    }

    void pixmapIsSharpAtTheScreenRatio()
    {
        QFETCH(int, size);
        const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), ratio);
        const QPixmap pixmap = IconHelper::pixmap("chrome/close.svg", Qt::black, size);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // The pixel side is rounded first and the logical side is that result divided by the
        // ratio, so it can differ from the size asked for: 16 at a ratio of 1.3 is 20.8, hence 21
        // pixels and about 16.15 logical units.
        QCOMPARE(pixmap.size(), QSize(qRound(size * ratio), qRound(size * ratio)));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(qRound(size * ratio) / ratio, qRound(size * ratio) / ratio));
    }

    void currentColorTakesTheGivenColour()
    {
        const QColor themed(0x3d, 0x9e, 0xff, 0x40); // alpha is ignored
        QCOMPARE(centreOf(IconHelper::pixmap("test/filled.svg", themed, 16)), QColor(0x3d, 0x9e, 0xff));
        QCOMPARE(centreOf(IconHelper::pixmap("test/own-colours.svg", themed, 16)), QColor(0x00, 0xff, 0x00));
        QCOMPARE(centreOf(IconHelper::icon("test/filled.svg", Qt::red, 16).pixmap(QSize(16, 16))), QColor(Qt::red));
    }

    void missingOrEmptyFileGivesNothing()
    {
        test::MessageRecorder recorder;
        QVERIFY(IconHelper::pixmap("app/none.svg", Qt::black, 16).isNull());
        QVERIFY(IconHelper::icon("app/none.svg", Qt::black, 16).isNull());
        // Two warnings, as the pixmap call and the icon call each give one. The recorder is then
        // cleared to show that an empty file gives none.
        QCOMPARE(recorder.count(QtWarningMsg, "IconHelper: 找不到 :/icons/app/none.svg"), 2);
        recorder.clear();
        QVERIFY(IconHelper::pixmap("test/empty.svg", Qt::black, 16).isNull());
        QVERIFY(recorder.messages().isEmpty());
    }

    void appIconHoldsTheSixLogos()
    {
        const QIcon icon = IconHelper::appIcon();
        QList<int> sides;
        for (const QSize& size : icon.availableSizes())
            sides.append(size.width());
        std::sort(sides.begin(), sides.end());
        QCOMPARE(sides, (QList<int>{16, 32, 48, 64, 128, 256}));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestIconHelper)
#include "tst_iconhelper.moc"
