/*
 * Checks the style sheets the GUI builds from theme tokens by applying them to real widgets and
 * reading back palettes, fonts, size hints and rendered pixels, or by comparing the sheet text
 * itself. The whole suite runs once per theme mode: global data rows name the modes, and a
 * per-test hook writes the current one into the shared settings service before a test body runs.
 * Expected colours come from the same theme functions the sheets are built with, so they have to
 * be read while that mode is active. The last test instead holds literal sheet text for both
 * modes.
 */
#include "core/SettingsService.h"
#include "core/records/ToolResult.h"
#include "gui/ButtonSheets.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

using namespace tamberlode;

using SheetOf = std::function<QString()>;
// Lets a data table store these functions as a column; without it addColumn and QFETCH on the type
// do not compile.
Q_DECLARE_METATYPE(SheetOf)

namespace {

// Turns a theme token such as "#0078D4" into a QColor, so that it can be compared with palette
// entries and pixels.
QColor color(const char* token)
{
    return QColor(QString::fromLatin1(token));
}

// What the widget shows: rendered, so a sheet Qt could not parse (and silently ignores)
// shows up as the wrong colour.
QImage rendered(QWidget& widget)
{
    // The hint is raised to at least 160 by 40, each dimension on its own: a hint of 90x60 becomes
    // 160x60. This leaves room between the edges and the content for the pixel probes.
    widget.resize(widget.sizeHint().expandedTo(QSize(160, 40)));
    widget.ensurePolished();
    // Callers index the image with widget coordinates, which match image pixels only at a device
    // pixel ratio of 1.
    return widget.grab().toImage();
}

} // namespace

class TestStyleSheets : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each of its data rows, so
    // every body starts in the mode of the current global row, whatever ran earlier.
    void init()
    {
        QFETCH_GLOBAL(QString, mode);
        SettingsService::instance().setThemeMode(mode);
    }

    // Global data: Qt Test repeats each test function for both rows, and the row's string is both
    // the value given to the settings service and the key the sheet text test selects by.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    // Qt writes a sheet's colour and font into the widget's palette and font when it is polished,
    // so these checks need ensurePolished() but no rendering.
    void labelSetsColourSizeAndWeight()
    {
        // Created before any sheet is applied, so that the count at the end covers both labels.
        test::MessageRecorder recorder;
        QLabel plain(QStringLiteral("文字"));
        plain.setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
        plain.ensurePolished();
        QCOMPARE(plain.palette().color(QPalette::WindowText), color(themeColorTextSecondary()));
        QCOMPARE(plain.font().pixelSize(), 12);

        QLabel weighted(QStringLiteral("文字"));
        // The result of label() is a bare list of declarations with no selector, so callers may
        // append more. This works only while it ends in a semicolon; otherwise the padding would
        // run into the last declaration and the sheet would fail to parse.
        weighted.setStyleSheet(stylesheet::label(themeColorDanger(), 13, 500) + QStringLiteral(" padding-left: 4px;"));
        weighted.ensurePolished();
        QCOMPARE(weighted.palette().color(QPalette::WindowText), color(themeColorDanger()));
        QCOMPARE(weighted.font().pixelSize(), 13);
        QCOMPARE(weighted.font().weight(), QFont::Medium);
        QCOMPARE(recorder.count(QtWarningMsg, QStringLiteral("parse")), 0);
    }

    // The status line keeps the page's look across messages and takes the outcome's colour.
    void statusLineTakesThePageLookAndTheOutcomeColour()
    {
        QLabel status;
        const stylesheet::StatusLook dotted{12, true};
        // The literal %1 must come through untouched: if the message were used as a format for a
        // later arg() call, it would be replaced.
        stylesheet::showStatus(&status, QStringLiteral("已复制 %1"), themeColorWarning(), dotted);
        status.ensurePolished();
        QCOMPARE(status.text(), QStringLiteral("● 已复制 %1"));
        QCOMPARE(status.font().pixelSize(), 12);
        QCOMPARE(status.palette().color(QPalette::WindowText), color(themeColorWarning()));

        // A failed result takes the danger colour and a successful one the success colour; the
        // caller passes no colour here.
        stylesheet::showOutcome(&status, ToolResult::failure(QStringLiteral("失败")), dotted);
        status.ensurePolished();
        QCOMPARE(status.text(), QStringLiteral("● 失败"));
        QCOMPARE(status.palette().color(QPalette::WindowText), color(themeColorDanger()));
        // With no look given, the defaults apply: no dot and 11 pixels. The dotted 12 pixel look
        // of the previous call must not linger on the label.
        stylesheet::showOutcome(&status, ToolResult::success(QStringLiteral("完成")));
        status.ensurePolished();
        QCOMPARE(status.text(), QStringLiteral("完成"));
        QCOMPARE(status.font().pixelSize(), 11);
        QCOMPARE(status.palette().color(QPalette::WindowText), color(themeColorSuccess()));
    }

    void cardFramesItsNamedFrameOnly()
    {
        QFrame card;
        card.setObjectName(QStringLiteral("info-card"));
        // The name passed here has to equal the object name set above, since the frame rule is
        // tied to it.
        card.setStyleSheet(stylesheet::card(QStringLiteral("info-card")));
        auto* layout = new QVBoxLayout(&card);
        layout->setContentsMargins(20, 20, 20, 20);
        // Created without a parent; addWidget() hands it to the card, which deletes it.
        auto* inner = new QLabel;
        inner->setMinimumSize(40, 20);
        layout->addWidget(inner);
        // Grabbing also activates the layout, so the inner label's geometry is meaningful only
        // after this call.
        const QImage image = rendered(card);
        // The top edge is probed at mid width to stay clear of the corners. Row 5 is then past the
        // border but still inside the 20 pixel margin, so it shows the card's own background.
        QCOMPARE(image.pixelColor(image.width() / 2, 0), color(themeColorBorder()));
        QCOMPARE(image.pixelColor(image.width() / 2, 5), color(themeColorBackgroundAlt()));
        // The label inside is transparent: the card's background shows through it.
        const QPoint insideLabel = inner->geometry().center();
        QCOMPARE(image.pixelColor(insideLabel), color(themeColorBackgroundAlt()));
    }

    void shapeRuleKeepsTheSharedLookAndSetsOnlyTheShape()
    {
        // Pages append it to a shared button's sheet; the later rule must change the shape alone.
        QCOMPARE(stylesheet::buttonShapeRule("padding: 4px 12px;"),
                 QStringLiteral("QPushButton { padding: 4px 12px; }"));
        QPushButton plain(QStringLiteral("暂停"));
        plain.setStyleSheet(stylesheet::outlineButton());
        QPushButton shaped(QStringLiteral("暂停"));
        // Both rules use the QPushButton selector, so for the same property the later one wins,
        // while border and colours from the first rule stay in force.
        shaped.setStyleSheet(stylesheet::outlineButton() + stylesheet::buttonShapeRule("padding: 12px 30px;"));
        plain.ensurePolished();
        shaped.ensurePolished();
        // Both buttons carry the same text, so the difference in size comes from the padding
        // alone.
        QVERIFY(shaped.sizeHint().width() > plain.sizeHint().width());
        QVERIFY(shaped.sizeHint().height() > plain.sizeHint().height());
        const QImage image = rendered(shaped);
        QCOMPARE(image.pixelColor(image.width() / 2, 0), color(themeColorBorderStrong()));
        // Column 4 lies inside the 30 pixel side padding, so the probe hits the fill and not the
        // text.
        QCOMPARE(image.pixelColor(4, image.height() / 2), shaped.palette().color(QPalette::Base));
    }

    void chipAndButtonsFillWithTheirTokens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("chip") << QStringLiteral("chip");
        QTest::newRow("primary") << QStringLiteral("primary");
        QTest::newRow("outline") << QStringLiteral("outline");
        QTest::newRow("ai") << QStringLiteral("ai");
        QTest::newRow("danger outline") << QStringLiteral("danger");
    }

    void chipAndButtonsFillWithTheirTokens()
    {
        QFETCH(QString, kind);
        QWidget* widget = nullptr;
        QColor fill;
        QColor edge;
        if (kind == QLatin1String("chip")) {
            auto* chip = new QLabel(QStringLiteral("Ctrl+Alt+U"));
            chip->setStyleSheet(stylesheet::chip());
            widget = chip;
            // One colour for both probes: the chip's edge must not differ from its fill.
            fill = edge = color(themeColorHover());
        } else if (kind == QLatin1String("ai")) {
            auto* button = new QPushButton(QStringLiteral("AI 解释"));
            button->setStyleSheet(stylesheet::aiButton());
            widget = button;
            fill = edge = color(themeColorAccentSubtle());
        } else {
            // Handles the three remaining kinds; outline is the fallback when the kind is neither
            // primary nor danger.
            auto* button = new QPushButton(QStringLiteral("确定"));
            const bool primary = kind == QLatin1String("primary");
            const bool danger = kind == QLatin1String("danger");
            button->setStyleSheet(primary      ? stylesheet::primaryButton()
                                      : danger ? stylesheet::dangerOutlineButton()
                                               : stylesheet::outlineButton());
            widget = button;
            // Only the primary button has a token fill; the two outline kinds are expected to show
            // the palette's Base colour and differ from each other in the edge.
            fill = primary ? color(themeColorAccent()) : button->palette().color(QPalette::Base);
            edge = primary ? fill : color(danger ? themeColorDangerBorder() : themeColorBorderStrong());
        }
        // A failing QCOMPARE returns from the function at once, so ownership is taken before the
        // first one to free the widget on that path too.
        std::unique_ptr<QWidget> owner(widget);
        // The fixed size gives the probes their coordinates: (60, 0) is the middle of the top
        // edge, and (4, 15) is at mid height just inside the left edge.
        widget->setFixedSize(120, 30);
        const QImage image = widget->grab().toImage();
        QCOMPARE(image.pixelColor(60, 0), edge);
        QCOMPARE(image.pixelColor(4, 15), fill);
    }

    // The buttons the whole-window record never meets (a stored profile's card, the dialog of a
    // recommended app), held to the text they have in each theme.
    void buttonsOutsideTheWindowRecordKeepTheirSheet_data()
    {
        // The column holds a function and not a finished string because the table is filled before
        // init() sets the mode for a row. The sheet is built in the test body, when the theme is
        // the right one.
        QTest::addColumn<SheetOf>("sheet");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("link, accent")
            << SheetOf([] { return stylesheet::linkButton(themeColorAccent()); })
            << QStringLiteral("QPushButton { background: transparent; border: none; color: #0078D4; font-size: 12px; "
                              "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                              "QPushButton:disabled { color: #94A3B8; }")
            << QStringLiteral("QPushButton { background: transparent; border: none; color: #3D9EFF; font-size: 12px; "
                              "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                              "QPushButton:disabled { color: #707070; }");
        // Compared with the accent row only the normal text colour changes; the disabled colour
        // stays #94A3B8 in light and #707070 in dark whatever colour is passed.
        QTest::newRow("link, secondary")
            << SheetOf([] { return stylesheet::linkButton(themeColorTextSecondary()); })
            << QStringLiteral("QPushButton { background: transparent; border: none; color: #64748B; font-size: 12px; "
                              "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                              "QPushButton:disabled { color: #94A3B8; }")
            << QStringLiteral("QPushButton { background: transparent; border: none; color: #A0A0A0; font-size: 12px; "
                              "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                              "QPushButton:disabled { color: #707070; }");
        QTest::newRow("link, danger")
            << SheetOf([] { return stylesheet::linkButton(themeColorDanger()); })
            << QStringLiteral("QPushButton { background: transparent; border: none; color: #DC2626; font-size: 12px; "
                              "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                              "QPushButton:disabled { color: #94A3B8; }")
            << QStringLiteral("QPushButton { background: transparent; border: none; color: #FF6B6B; font-size: 12px; "
                              "padding: 2px 7px; }QPushButton:hover { text-decoration: underline; }"
                              "QPushButton:disabled { color: #707070; }");
        // The padding argument lands verbatim in the rule, so it is given as CSS text with units.
        QTest::newRow("primary, dialog padding")
            << SheetOf([] { return stylesheet::primaryButton("7px 18px"); })
            << QStringLiteral("QPushButton { background: #0078D4; color: #FFFFFF; border: none; padding: 7px 18px; "
                              "border-radius: 8px; font-size: 12px; font-weight: 500; }"
                              "QPushButton:hover { background: #0A6CC0; }")
            << QStringLiteral("QPushButton { background: #3D9EFF; color: #1E1E1E; border: none; padding: 7px 18px; "
                              "border-radius: 8px; font-size: 12px; font-weight: 500; }"
                              "QPushButton:hover { background: #5CB0FF; }");
        // Can be passed without a lambda because it needs no argument, unlike linkButton().
        QTest::newRow("ghost") << SheetOf(stylesheet::ghostButton)
                               << QStringLiteral("QPushButton { background: transparent; color: #64748B; border: 1px "
                                                 "solid #E2E8F0; border-radius: 8px; padding: 7px 18px; font-size: "
                                                 "12px; }QPushButton:hover { border-color: #0078D4; }")
                               << QStringLiteral("QPushButton { background: transparent; color: #A0A0A0; border: 1px "
                                                 "solid #3A3A3A; border-radius: 8px; padding: 7px 18px; font-size: "
                                                 "12px; }QPushButton:hover { border-color: #3D9EFF; }");
    }

    void buttonsOutsideTheWindowRecordKeepTheirSheet()
    {
        QFETCH_GLOBAL(QString, mode);
        QFETCH(SheetOf, sheet);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // An exact match, spaces included: even a harmless reordering of declarations in a builder
        // means updating both texts of the row.
        QCOMPARE(sheet(), mode == QLatin1String("dark") ? dark : light);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// it.
TAMBERLODE_GUI_TEST_MAIN(TestStyleSheets)
#include "tst_stylesheets.moc"
