/*
 * Checks how ToggleSwitch draws itself and how it answers clicks and theme changes. render paints
 * the switch into an image without showing a window, and the tests compare single pixels with the
 * theme's colours or the knob's white. The theme mode is state shared through SettingsService, so
 * cleanup sets it back to light after each test.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QImage>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

QImage render(ToggleSwitch& toggle)
{
    QImage image(toggle.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before the switch is drawn over it.
    image.fill(Qt::transparent);
    toggle.render(&image);
    return image;
}

const QRgb kWhite = qRgb(255, 255, 255);

} // namespace

class TestToggleSwitch : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SettingsService::instance().setThemeMode(QStringLiteral("light")); }

    // The 18 px knob spans x 2..19 (off) or 20..37 (on); the track shows on either side.
    void knobPosition_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("knobLeft");
        QTest::newRow("off") << false << 2;
        QTest::newRow("on") << true << 20;
    }

    void knobPosition()
    {
        QFETCH(bool, checked);
        QFETCH(int, knobLeft);
        ToggleSwitch toggle;
        toggle.setChecked(checked);
        QCOMPARE(toggle.size(), QSize(40, 22));
        QCOMPARE(toggle.sizeHint(), QSize(40, 22));
        const QImage image = render(toggle);
        const QRgb track = QColor(checked ? themeColorAccent() : themeColorBorderStrong()).rgb();
        // With the knob at 2, white is expected at x 11, 3 and 18, and track at 1 and 20, just
        // outside it. The last check looks above the knob, at y 1.
        QCOMPARE(image.pixel(knobLeft + 9, 11), kWhite);
        QCOMPARE(image.pixel(knobLeft + 1, 11), kWhite);
        QCOMPARE(image.pixel(knobLeft + 16, 11), kWhite);
        QCOMPARE(image.pixel(knobLeft - 1, 11), track);
        QCOMPARE(image.pixel(knobLeft + 18, 11), track);
        QCOMPARE(image.pixel(knobLeft + 9, 1), track);
    }

    void trackFollowsTheThemeAtTheNextPaint()
    {
        ToggleSwitch toggle;
        // The knob covers x 2..19 while off, so x 30 is track; once checked it covers 20..37 and x
        // 10 is read instead.
        QCOMPARE(render(toggle).pixel(30, 11), QColor(themeColorBorderStrong()).rgb());
        const QRgb lightAccent = QColor(themeColorAccent()).rgb();

        SettingsService::instance().setThemeMode(QStringLiteral("dark"));
        QVERIFY(themeIsDark());
        QCOMPARE(render(toggle).pixel(30, 11), QColor(themeColorBorderStrong()).rgb());
        toggle.setChecked(true);
        const QRgb darkAccent = render(toggle).pixel(10, 11);
        QCOMPARE(darkAccent, QColor(themeColorAccent()).rgb());
        QVERIFY(darkAccent != lightAccent);
    }

    void clickToggles()
    {
        ToggleSwitch toggle;
        QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        // A disabled switch must ignore the click: the signal count stays at 1 and the state stays
        // checked.
        toggle.setEnabled(false);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(toggled.count(), 1);
        QVERIFY(toggle.isChecked());
        QCOMPARE(toggle.cursor().shape(), Qt::PointingHandCursor);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestToggleSwitch)
#include "tst_toggleswitch.moc"
