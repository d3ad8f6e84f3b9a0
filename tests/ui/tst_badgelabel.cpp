/*
 * Checks how BadgeLabel sizes, colours and paints itself and how it behaves inside a row. Size and
 * painting are judged on a badge that stands alone. The repaint and click tests put one in a
 * BadgeRow, wait for the window to be exposed and only then attach an EventCounter, so the events
 * of the first showing are not counted.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/BadgeLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWindow>

using namespace tamberlode;

namespace {

using Token = const char* (*)();

// Counts the paint events of one widget and the layout requests of another.
class EventCounter : public QObject {
public:
    // Does not own either widget; the pointers only tell the two event sources apart.
    EventCounter(QWidget* painted, QWidget* laidOut)
        : m_painted(painted)
        , m_laidOut(laidOut)
    {
        painted->installEventFilter(this);
        laidOut->installEventFilter(this);
    }
    int paints = 0;
    int layoutRequests = 0;
    int presses = 0;      // on the row
    int badgePresses = 0; // on the badge itself

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_painted && event->type() == QEvent::Paint)
            ++paints;
        if (watched == m_laidOut && event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        // Only the two widgets are watched, so a press that is not on the badge belongs to the
        // row. A press the badge ignored would be passed to its parent and counted in both.
        if (event->type() == QEvent::MouseButtonPress)
            ++(watched == m_painted ? badgePresses : presses);
        // Lets the event go on to its widget, so counting does not change the behaviour.
        return false;
    }

private:
    QWidget* m_painted;
    QWidget* m_laidOut;
};

int advanceAt8pt(const QWidget& widget, const QString& text)
{
    // Starts from the widget's own font so that family and weight agree; only the size is fixed.
    QFont font = widget.font();
    font.setPointSize(8);
    return QFontMetrics(font).horizontalAdvance(text);
}

// A row like the sidebar's: a wide parent with a layout and the badge at its right end.
struct BadgeRow {
    QWidget row;
    BadgeLabel* badge;
    explicit BadgeRow(const QString& text)
    {
        auto* layout = new QHBoxLayout(&row);
        layout->addStretch();
        badge = new BadgeLabel(text, QColor("#EA580C"), QColor(Qt::white), &row);
        layout->addWidget(badge, 0, Qt::AlignVCenter);
        row.resize(160, 40);
        row.show();
    }
};

} // namespace

class TestBadgeLabel : public QObject {
    Q_OBJECT

private slots:
    void sizeFollowsTheTextOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tag") << QStringLiteral("AI");
        QTest::newRow("three digits") << QStringLiteral("128");
        QTest::newRow("empty") << QString();
    }

    void sizeFollowsTheTextOnly()
    {
        QFETCH(QString, text);
        const BadgeLabel badge(text, Qt::red, Qt::white);
        // 12 px is added to the text's width and the height stays 16, so an empty text gives 12 x
        // 16.
        const QSize expected(advanceAt8pt(badge, text) + 12, 16);
        QCOMPARE(badge.sizeHint(), expected);
        QCOMPARE(badge.minimumSizeHint(), expected);
        QCOMPARE(badge.maximumHeight(), 16);
        if (text.isEmpty())
            QCOMPARE(badge.sizeHint().width(), 12);
    }

    void longerTextWidensTheBadge()
    {
        BadgeLabel badge(QStringLiteral("9"), Qt::red, Qt::white);
        const int narrow = badge.sizeHint().width();
        badge.setText(QStringLiteral("999"));
        QVERIFY(badge.sizeHint().width() > narrow);
        QCOMPARE(badge.sizeHint().height(), 16);
    }

    void colorsOfEachRole_data()
    {
        QTest::addColumn<QString>("role");
        // Theme functions are kept as plain integers, because a colour stored here would be fixed
        // to the theme active when the table was built.
        QTest::addColumn<quintptr>("background");
        QTest::addColumn<quintptr>("foreground"); // null: opaque white
        const auto row = [](const char* name, const char* role, Token background, Token foreground) {
            QTest::newRow(name) << QString::fromLatin1(role) << quintptr(background) << quintptr(foreground);
        };
        row("count", "badge-count", themeColorBorder, themeColorTextSoft);
        row("ai", "badge-ai", themeColorAccentSoft, themeColorAccent);
        row("mcp", "badge-mcp", themeColorAccentSoft, themeColorAccent);
        row("alert", "badge", themeColorWarning, nullptr);
        row("empty", "", themeColorWarning, nullptr);
        // Roles match by exact case; the unrecognised ones here get the warning colour with white.
        row("other letter case", "Badge-count", themeColorWarning, nullptr);
        row("unknown", "badge-new", themeColorWarning, nullptr);
    }

    // Asked again after a theme switch, the same role answers with the new theme's colours.
    void colorsOfEachRole()
    {
        QFETCH(QString, role);
        QFETCH(quintptr, background);
        QFETCH(quintptr, foreground);
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            const BadgeColors colors = badgeColorsForRole(role);
            QCOMPARE(colors.background, QColor(reinterpret_cast<Token>(background)()));
            const QColor expected = foreground ? QColor(reinterpret_cast<Token>(foreground)()) : QColor(Qt::white);
            QCOMPARE(colors.foreground, expected);
            // The comparison above would also hold for a translucent theme colour, so opacity is
            // checked apart.
            QCOMPARE(colors.foreground.alpha(), 255);
        }
    }

    void paintsAPillInItsBackground()
    {
        BadgeLabel badge(QStringLiteral("3"), QColor("#EA580C"), Qt::white);
        const QImage picture = test::WidgetShot::paintedAlone(&badge);
        // 4 px in at half the height is left of the digit, where only the pill shows.
        QCOMPARE(test::WidgetShot::colorAt(picture, QPoint(4, 8)), QStringLiteral("#EA580C"));
        // Round ends: the corners stay clear.
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(picture.pixelColor(picture.width() - 1, picture.height() - 1).alpha(), 0);
    }

    void equalValuesCauseNoRepaintOrRelayout()
    {
        BadgeRow fixture(QStringLiteral("7"));
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.row));
        // Delivers what the first showing left queued before the counter starts.
        QCoreApplication::processEvents();
        EventCounter counter(fixture.badge, &fixture.row);

        fixture.badge->setText(QStringLiteral("7"));
        fixture.badge->setColors(QColor("#EA580C"), QColor(Qt::white));
        // Repaints and layout requests are posted, so they must be delivered before a zero means
        // anything.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(counter.layoutRequests, 0);

        fixture.badge->setText(QStringLiteral("70"));
        QTRY_VERIFY(counter.paints > 0);
        QVERIFY(counter.layoutRequests > 0);
        QTRY_COMPARE(fixture.badge->width(), fixture.badge->sizeHint().width());

        // The new text has already raised this count, so it restarts before the colour alone is
        // changed.
        counter.paints = 0;
        fixture.badge->setColors(QColor("#EA580C"), QColor(Qt::black));
        QTRY_VERIFY(counter.paints > 0);
    }

    void clicksPassThroughToTheRow()
    {
        BadgeRow fixture(QStringLiteral("AI"));
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.row));
        EventCounter counter(fixture.badge, &fixture.row);
        const QPoint onBadge = fixture.badge->geometry().center();
        // Sent to the window, not to the badge, so Qt itself works out which widget lies under the
        // point. The row is the window, so the badge's geometry is already in its coordinates.
        QTest::mouseClick(fixture.row.windowHandle(), Qt::LeftButton, {}, onBadge);
        // Not a press the badge ignored and passed up: it never saw one.
        QCOMPARE(counter.badgePresses, 0);
        QCOMPARE(counter.presses, 1);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestBadgeLabel)
#include "tst_badgelabel.moc"
