// The shared widgets together on a real X server (Xvfb), in both themes, with the CJK font:
// a picture per theme beside the test program for a person to look at, and the checks that
// a picture can answer (the whole hovered row lit, the switches' knobs).

#include "app/GuiMode.h"
#include "core/SettingsService.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

using namespace tamberlode;

namespace {

// The row after the hovered one is the unlit row that picture() compares with, so the selection
// stands at 3 and leaves row 2 neither hovered nor selected.
constexpr int kHoveredRow = 1;
constexpr int kSelectedRow = 3;

// A window with one of each shared widget, filled with fixed data so that every run draws the same
// content. The public pointers are set while the constructor runs and the widgets are children of
// the window, so a test may use them for as long as the Gallery lives but must not delete them.
class Gallery : public QWidget {
public:
    Gallery()
    {
        setObjectName(QStringLiteral("app-root"));
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 0, 24, 24);
        layout->setSpacing(12);

        auto* header =
            new PanelHeader(QStringLiteral("进程管理"), QStringLiteral("查看正在运行的进程和它们的签名"), this);
        header->addChip(QStringLiteral("Ctrl+Alt+U"));
        header->addChip(QStringLiteral("Ctrl+,"));
        layout->addWidget(header);

        auto* charts = new QHBoxLayout;
        cpu = addChart(charts, QStringLiteral("CPU 使用率"), QStringLiteral("%"), QColor("#36A2EB"), 100);
        net = addChart(charts, QStringLiteral("下载速度"), QStringLiteral("KB/s"), QColor("#4BC0C0"), -1);
        // The sample index is the only input. The first curve swings between 15 and 75, inside its
        // maximum of 100, and the second between 200 and 1400.
        for (int i = 0; i < 45; ++i) {
            cpu->addValue(45 + 30 * std::sin(i / 5.0));
            net->addValue(800 + 600 * std::cos(i / 4.0));
        }
        layout->addLayout(charts);

        // The stretch of 1 gives the table the height that the header, charts and controls leave
        // over. The call also fills in the table member, as buildControls() on the next line does
        // for on and off.
        layout->addWidget(buildTable(), 1);
        layout->addLayout(buildControls());
        resize(900, 720);
    }

    QTableView* table = nullptr;
    ToggleSwitch* on = nullptr;
    ToggleSwitch* off = nullptr;
    ChartWidget* cpu = nullptr;
    ChartWidget* net = nullptr;

private:
    // Adds one chart to the row and returns it, so that the constructor can keep the pointer and
    // feed it values. The chart is a child of the window from the start; the layout only places
    // it.
    ChartWidget* addChart(QHBoxLayout* row, const QString& title, const QString& unit, const QColor& color,
                          double maxValue)
    {
        auto* chart = new ChartWidget(this);
        chart->setTitle(title);
        chart->setUnit(unit);
        chart->setColor(color);
        chart->setMaxValue(maxValue);
        chart->setMinimumHeight(130);
        row->addWidget(chart);
        return chart;
    }

    QTableView* buildTable()
    {
        auto* model = new QStandardItemModel(0, 4, this);
        model->setHorizontalHeaderLabels({"进程名", "PID", "签名", "路径"});
        // The last row has a PID of 0, a dash and an empty path, so the picture also shows cells
        // with next to nothing in them.
        const QList<QStringList> rows{{"资源管理器", "4120", "已签名", "C:/Windows/explorer.exe"},
                                      {"微信", "8836", "已签名", "C:/Program Files/Tencent/WeChat.exe"},
                                      {"后台更新服务", "3012", "未签名", "C:/ProgramData/Updater/upd.exe"},
                                      {"浏览器", "9920", "已签名", "C:/Program Files/Browser/browser.exe"},
                                      {"系统空闲进程", "0", "—", ""}};
        for (int r = 0; r < rows.size(); ++r) {
            QList<QStandardItem*> items;
            for (const QString& text : rows.at(r))
                items.append(new QStandardItem(text));
            items.first()->setCheckable(true);
            // Odd rows are checked: 1 and 3 get a tick, 0, 2 and 4 do not. The hovered and the
            // selected row are therefore both drawn with a ticked box.
            items.first()->setCheckState(r % 2 ? Qt::Checked : Qt::Unchecked);
            model->appendRow(items);
        }
        table = new QTableView(this);
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setAlternatingRowColors(true);
        table->setShowGrid(false);
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(28);
        table->horizontalHeader()->setStretchLastSection(true);
        // This only draws the arrow in the header. Sorting is not enabled on the table, so the
        // rows stay in the order they were appended and the row constants keep pointing at the
        // same entries.
        table->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
        table->horizontalHeader()->setSortIndicatorShown(true);
        table->setColumnWidth(0, 180);
        table->setColumnWidth(2, 100);
        table->setToolTip(QStringLiteral("悬停整行高亮"));
        tablestyle::applyTableStyle(table);
        // Selecting needs the model in place, so this has to come after setModel().
        table->selectRow(kSelectedRow);
        return table;
    }

    // Creates both switches and the icon button. The layout has no parent when it is returned;
    // addLayout() in the constructor takes ownership of it.
    QHBoxLayout* buildControls()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        on = new ToggleSwitch(this);
        on->setChecked(true);
        off = new ToggleSwitch(this);
        // Each std::pair deduces its text as a const char*, whatever the length of the literal, so
        // both have one type and fit one braced list. That is also why the text goes through
        // fromUtf8() below.
        for (auto [toggle, text] : {std::pair{on, "开机自启动"}, std::pair{off, "NumLock 守护"}}) {
            row->addWidget(toggle);
            auto* label = new QLabel(QString::fromUtf8(text), this);
            // The colour is written into the sheet as text when the label is made. A later theme
            // change would not reach it, so the theme has to be chosen before a Gallery is
            // constructed.
            label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(themeColorText())));
            row->addWidget(label);
        }
        row->addStretch(1);
        auto* explain = new HoverIconButton(this);
        explain->setText(QStringLiteral("AI 解释这个进程"));
        explain->setIcons(IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(themeColorAccent()), 14),
                          IconHelper::icon(QStringLiteral("app/sparkles.svg"), Qt::white, 14));
        explain->setIconSize({14, 14});
        // The placeholder %1 stands twice and a single arg() fills both, so text and border share
        // the accent colour.
        explain->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; "
                                              "padding: 5px 12px; background: transparent; }")
                                   .arg(QLatin1String(themeColorAccent())));
        row->addWidget(explain);
        return row;
    }
};

// Hovers a row without moving the real pointer: a move event with no button held goes straight to
// the viewport, aimed at the centre of the cell in column 1. sendEvent() delivers it before
// returning, which is why the event can live on the stack.
void hoverRow(QTableView* table, int row)
{
    QWidget* viewport = table->viewport();
    // visualRect() answers in viewport coordinates and depends on the current layout, so the table
    // should be shown and sized before this is called.
    const QPointF position = table->visualRect(table->model()->index(row, 1)).center();
    QMouseEvent move(QEvent::MouseMove, position, viewport->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
}

} // namespace

class TestWidgetGallery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The checks are meant for a real X server. On another platform plugin this comparison
        // fails, and Qt Test then runs none of the test functions.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QApplication::setFont(uiFont());
        QApplication::setWindowIcon(IconHelper::appIcon());
    }

    // Puts the shared settings on the light theme at the end, whichever theme row ran last.
    void cleanupTestCase() { SettingsService::instance().setThemeMode(QStringLiteral("light")); }

    void picture_data() { test::WidgetShot::addThemeRows(); }

    // Runs once per theme row: sets the theme, shows and hovers the gallery, saves a picture and
    // then reads single pixels from that same picture.
    void picture()
    {
        // This has to come before the Gallery, whose sheets and icons take their colours while it
        // is being built.
        const QString theme = test::WidgetShot::useThemeOfRow();
        Gallery gallery;
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        hoverRow(gallery.table, kHoveredRow);
        // The event loop runs here, so that queued repaints and timed work set off by showing and
        // hovering can finish before the grab.
        QTest::qWait(200);

        const QImage picture = gallery.grab().toImage();
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("widget-gallery-%1.png").arg(theme));
        // The picture is saved before any pixel is compared, so it is there to look at when a
        // colour check fails.
        QVERIFY2(picture.save(path), qPrintable(path));
        qInfo().noquote() << "picture:" << path;

        const qreal ratio = picture.devicePixelRatio();
        // Widget positions are logical while the image is in device pixels, hence the factor. At a
        // ratio of 2, a local point (10, 11) in a widget placed at (100, 50) becomes (110, 61) in
        // the window and is read at (220, 122).
        const auto pixelAt = [&](QWidget* widget, QPoint local) {
            return picture.pixel((widget->mapTo(&gallery, local) * ratio));
        };
        // The left padding of every cell of the hovered row, across all columns.
        const QRgb hover = QColor(themeColorHover()).rgb();
        for (int column = 0; column < 4; ++column) {
            const QRect cell = gallery.table->visualRect(gallery.table->model()->index(kHoveredRow, column));
            QCOMPARE(pixelAt(gallery.table->viewport(), QPoint(cell.left() + 2, cell.center().y())), hover);
            // The next row is read at the same place in each column and must differ, or a table
            // painted in the hover colour all over would pass.
            const QRect other = gallery.table->visualRect(gallery.table->model()->index(kHoveredRow + 1, column));
            QVERIFY(pixelAt(gallery.table->viewport(), QPoint(other.left() + 2, other.center().y())) != hover);
        }
        // A white knob is expected at the right of the switch that is on and at the left of the
        // one that is off. The two checks after these read the opposite side, where the track
        // shows: accent for on, strong border for off.
        QCOMPARE(pixelAt(gallery.on, QPoint(29, 11)), qRgb(255, 255, 255));
        QCOMPARE(pixelAt(gallery.off, QPoint(11, 11)), qRgb(255, 255, 255));
        QCOMPARE(pixelAt(gallery.on, QPoint(10, 11)), QColor(themeColorAccent()).rgb());
        QCOMPARE(pixelAt(gallery.off, QPoint(30, 11)), QColor(themeColorBorderStrong()).rgb());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestWidgetGallery)
#include "tst_widgetgallery.moc"
