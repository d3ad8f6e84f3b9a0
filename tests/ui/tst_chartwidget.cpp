/*
 * Tests ChartWidget in three ways: its static scale and text functions by table, its drawing by
 * rendering off screen and probing single pixels, and its properties through the meta-object. The
 * drawing tests set a colour that nothing else in the picture has, then look for it at coordinates
 * worked out from the margins: 10 px left, 12 right, 28 above and 18 below. Changing those margins
 * in the widget therefore means reworking the numbers here.
 */
#include "support/GuiTestMain.h"
#include "ui/widgets/ChartWidget.h"

#include <QImage>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// Pure red cannot come from the card, the texts or the gradient (which is the chart colour
// at alpha 0.45 or less), only from the line and the marker.
const QColor kChartColor(255, 0, 0);

// The limits leave room for softened edges. Even over white, the gradient at alpha 0.45 has green
// and blue near 140, far above 40.
bool isChartColour(QRgb pixel)
{
    return qRed(pixel) > 220 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

QImage render(ChartWidget& chart, QSize size)
{
    chart.setMinimumHeight(0); // small sizes are part of what is checked
    chart.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which could pass for the line.
    image.fill(Qt::transparent);
    chart.render(&image);
    return image;
}

// Whether the line or marker appears anywhere between the plot's top (y 28) and its bottom.
bool plotShowsCurve(const QImage& image)
{
    // The bottom line is at height - 18; 3 more rows take in the lower half of the line or marker.
    // At height 120 that is y 28 to 105.
    for (int y = 28; y <= image.height() - 18 + 3 && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isChartColour(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

// The highest line pixel in column x, or -1.
int topOfCurve(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (isChartColour(image.pixel(x, y)))
            return y;
    }
    return -1;
}

void addValues(ChartWidget& chart, const QList<double>& values)
{
    for (double value : values)
        chart.addValue(value);
}

} // namespace

class TestChartWidget : public QObject {
    Q_OBJECT

private slots:
    void scale_data()
    {
        // Without a cap the scale is 1, 2 or 5 times a power of ten, with some room above the
        // sample: 7.7 gives 20, not 10, and 4 gives 10, not 5. A cap only lowers the result, so 30
        // under 100 stays at 50, and -1 means no cap.
        QTest::addColumn<double>("largest");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<double>("scale");
        QTest::newRow("90 capped at 100") << 90.0 << 100.0 << 100.0;
        QTest::newRow("30 under cap 100") << 30.0 << 100.0 << 50.0;
        QTest::newRow("1500 without cap") << 1500.0 << -1.0 << 2000.0;
        QTest::newRow("just past 1 x 10^e") << 7.7 << -1.0 << 20.0;
        QTest::newRow("5 times") << 3.0 << -1.0 << 5.0;
        QTest::newRow("10 times") << 4.0 << -1.0 << 10.0;
        // Without a positive sample the scale is 1, so it does not become zero; a smaller cap
        // still wins.
        QTest::newRow("all zero") << 0.0 << 100.0 << 1.0;
        QTest::newRow("all zero, smaller cap") << 0.0 << 0.5 << 0.5;
        QTest::newRow("t below 1") << 0.5 << -1.0 << 1.0;
        QTest::newRow("negative samples only") << -40.0 << -1.0 << 1.0;
    }

    void scale()
    {
        QFETCH(double, largest);
        QFETCH(double, maxValue);
        QFETCH(double, scale);
        QCOMPARE(ChartWidget::scaleFor(largest, maxValue), scale);
    }

    void valueText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The number of decimals goes by the value before rounding: 99.96 is below 100, so it
        // keeps one.
        QTest::newRow("rounds up below 100") << 99.96 << QStringLiteral("100.0");
        QTest::newRow("100 without decimals") << 100.0 << QStringLiteral("100");
        QTest::newRow("large") << 1234.56 << QStringLiteral("1235");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("negative keeps its sign") << -3.5 << QStringLiteral("-3.5");
    }

    void valueText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ChartWidget::valueText(value), text);
    }

    // 280 x 120: plot width 258 from x 10, plot height 74, bottom line y 102.
    void newestPointAtTheRightEdge_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("y");
        // 50 on a scale of 100 is half the plot height: 102 - 74 / 2 = 65.
        QTest::newRow("half of the scale") << QList<double>{50, 50} << 65;
        QTest::newRow("negative on the bottom line") << QList<double>{10, -5} << 102;
        // The cap is 100 by default, so 150 is held at the top instead of leaving the plot.
        QTest::newRow("above the cap on the top line") << QList<double>{50, 150} << 28;
    }

    void newestPointAtTheRightEdge()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, y);
        ChartWidget chart;
        chart.setColor(kChartColor);
        addValues(chart, values);
        const QImage image = render(chart, {280, 120});
        QVERIFY(isChartColour(image.pixel(268, y)));
        // x 274 is 6 px past the right edge, beyond the reach of the marker.
        QVERIFY(!isChartColour(image.pixel(274, y)));
        QVERIFY(!isChartColour(image.pixel(200, y))); // a window not yet full leaves the left empty
    }

    void sixtyFirstSampleDropsTheOldest()
    {
        ChartWidget chart;
        chart.setColor(kChartColor);
        // Together with the 50s that follow this fills the window exactly, so the zero is still
        // drawn.
        chart.addValue(0);
        addValues(chart, QList<double>(ChartWidget::kCapacity - 1, 50.0));
        // The oldest sample (0) sits at x 10 on the bottom line (y 102); the line rises from
        // there to y 65 at the next sample, 4.4 px further right, so column 11 stays low.
        QImage image = render(chart, {280, 120});
        QVERIFY(topOfCurve(image, 11) > 75);

        chart.addValue(50);
        image = render(chart, {280, 120});
        // With the zero gone the line is flat at y 65, and its upper edge is about one pixel
        // higher.
        QVERIFY(qAbs(topOfCurve(image, 11) - 64) <= 1);
        QVERIFY(isChartColour(image.pixel(268, 65)));
    }

    void curveNeedsTwoSamplesAndRoom_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("curve");
        QTest::newRow("no sample") << 0 << QSize(280, 120) << false;
        QTest::newRow("one sample") << 1 << QSize(280, 120) << false;
        QTest::newRow("two samples") << 2 << QSize(280, 120) << true;
        // The margins take 22 px across and 46 px down, so 27 x 120 and 280 x 51 each leave 5 px
        // of plot in the tight direction; with 4 px nothing is drawn.
        QTest::newRow("26 px wide") << 2 << QSize(26, 120) << false;
        QTest::newRow("27 px wide") << 2 << QSize(27, 120) << true;
        QTest::newRow("50 px high") << 2 << QSize(280, 50) << false;
        QTest::newRow("51 px high") << 2 << QSize(280, 51) << true;
    }

    void curveNeedsTwoSamplesAndRoom()
    {
        QFETCH(int, samples);
        QFETCH(QSize, size);
        QFETCH(bool, curve);
        ChartWidget chart;
        chart.setColor(kChartColor);
        addValues(chart, QList<double>(samples, 50.0));
        QCOMPARE(plotShowsCurve(render(chart, size)), curve);
    }

    void changeSignals_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        // Set second; it counts as the same value, so it must not add a signal.
        QTest::addColumn<QVariant>("equalValue");
        QTest::addColumn<int>("changes");
        QTest::newRow("title") << QByteArray("title") << QVariant(QStringLiteral("CPU 使用率"))
                               << QVariant(QStringLiteral("CPU 使用率")) << 1;
        QTest::newRow("unit") << QByteArray("unit") << QVariant(QStringLiteral("%")) << QVariant(QStringLiteral("%"))
                              << 1;
        QTest::newRow("color") << QByteArray("color") << QVariant(kChartColor) << QVariant(QColor(0xFF0000)) << 1;
        QTest::newRow("maxValue") << QByteArray("maxValue") << QVariant(-1.0) << QVariant(-1.0) << 1;
        // The two differ by a relative 1e-13, inside the 1e-12 tolerance of qFuzzyCompare for
        // doubles.
        QTest::newRow("maxValue within fuzz")
            << QByteArray("maxValue") << QVariant(250.0) << QVariant(250.0 * (1 + 1e-13)) << 1;
        QTest::newRow("maxValue default") << QByteArray("maxValue") << QVariant(100.0) << QVariant(100.0) << 0;
        QTest::newRow("maxValue zero") << QByteArray("maxValue") << QVariant(0.0) << QVariant(0.0) << 1;
    }

    void changeSignals()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QVariant, equalValue);
        QFETCH(int, changes);
        ChartWidget chart;
        QSignalSpy title(&chart, &ChartWidget::titleChanged);
        QSignalSpy unit(&chart, &ChartWidget::unitChanged);
        QSignalSpy color(&chart, &ChartWidget::colorChanged);
        QSignalSpy maxValue(&chart, &ChartWidget::maxValueChanged);
        const QHash<QByteArray, QSignalSpy*> spies{
            {"title", &title}, {"unit", &unit}, {"color", &color}, {"maxValue", &maxValue}};

        // setProperty returns false for a name that is not a declared property, so a renamed one
        // fails here.
        QVERIFY(chart.setProperty(property, value));
        QVERIFY(chart.setProperty(property, equalValue));
        QCOMPARE(chart.property(property), value);
        for (auto it = spies.cbegin(); it != spies.cend(); ++it)
            QCOMPARE(it.value()->count(), it.key() == property ? changes : 0);
    }

    void propertiesInDeclaredOrder()
    {
        const QMetaObject& meta = ChartWidget::staticMetaObject;
        // Skips the properties inherited from the base classes.
        const int first = meta.propertyOffset();
        QCOMPARE(meta.propertyCount() - first, 4);
        const char* names[] = {"title", "unit", "color", "maxValue"};
        for (int i = 0; i < 4; ++i) {
            const QMetaProperty property = meta.property(first + i);
            QCOMPARE(property.name(), names[i]);
            QVERIFY(property.hasNotifySignal());
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestChartWidget)
#include "tst_chartwidget.moc"
