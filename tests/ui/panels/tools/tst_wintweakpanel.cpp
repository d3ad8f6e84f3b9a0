/*
 * Checks the tweak page in its two forms: with cards, by passing true as the second constructor
 * argument, and with the bare notice that the default gives here. The card tests compare what the
 * layout holds with the service's own table and then click the switches, which the service
 * refuses, so each must return to its old position without a trace in the log. The restart
 * button's text carries the mark for a pending Explorer restart, and the tests read the mark from
 * there.
 */
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "services/WinTweakService.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/WinTweakPanel.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

const QString kRestart = QStringLiteral("重启资源管理器");
// The mark is part of the button's text, so comparing whole texts also shows a mark added twice.
const QString kRestartMarked = QStringLiteral("重启资源管理器 ●");

// The cards column top to bottom: "# heading" for a heading, "name | description | switch" for a card.
QStringList columnShown(WinTweakPanel& page)
{
    QStringList shown;
    // Walks the layout instead of the child list, so the result follows the order on screen.
    QLayout* column = page.findChild<QWidget*>(QStringLiteral("tweak-cards"))->layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget* widget = column->itemAt(i)->widget();
        // Stretches and spacers hold no widget and are passed over.
        if (!widget)
            continue;
        if (widget->objectName() == QStringLiteral("tool-card")) {
            const QList<QLabel*> labels = widget->findChildren<QLabel*>();
            const QList<ToggleSwitch*> switches = widget->findChildren<ToggleSwitch*>();
            // Returns a single telling entry, so a card of the wrong shape fails the caller's
            // comparison with a readable reason.
            if (labels.size() != 2 || switches.size() != 1)
                return {QStringLiteral("malformed card")};
            // The switch's object name is expected to be the tweak's id, which ties each switch to
            // its table row.
            shown.append(QStringList{labels.at(0)->text(), labels.at(1)->text(), switches.at(0)->objectName()}.join(
                QStringLiteral(" | ")));
        } else if (auto* heading = qobject_cast<QLabel*>(widget)) {
            shown.append(QStringLiteral("# ") + heading->text());
        }
    }
    return shown;
}

// Takes the first push button found, which works as long as the page has just the one. The notice
// form has none and gives null.
QPushButton* restartButton(WinTweakPanel& page)
{
    return page.findChild<QPushButton*>();
}

} // namespace

class TestWinTweakPanel : public QObject {
    Q_OBJECT

private slots:
    void init() { OperationLogService::instance().clear(); }

    // Builds the expected column from the service's table, then pins the table itself by its
    // names.
    void cardsFollowTheTableUnderTheirHeadings()
    {
        WinTweakPanel page(nullptr, true);
        QStringList expected;
        QString category;
        for (const TweakDef& tweak : WinTweakService::instance().tweaks()) {
            // A heading comes wherever the category differs from the row before, so the table must
            // keep a category's rows together: the order A, B, A would yield three headings.
            if (tweak.category != category)
                expected.append(QStringLiteral("# ") + (category = tweak.category));
            expected.append(QStringList{tweak.name, tweak.description, tweak.id}.join(QStringLiteral(" | ")));
        }
        const QStringList shown = columnShown(page);
        QCOMPARE(shown, expected);
        // The landed table as the user reads it.
        QStringList outline;
        // Keeps the text before the first separator: "name | description | id" becomes "name",
        // while a heading has no separator and stays whole.
        for (const QString& line : shown)
            outline.append(line.section(QStringLiteral(" | "), 0, 0));
        // The comparison above follows any change to the table; this one does not, so a new or
        // renamed tweak has to be entered here.
        QCOMPARE(outline,
                 QStringList({"# 资源管理器", "显示文件扩展名", "显示隐藏文件", "# 任务栏", "任务栏图标左对齐",
                              "隐藏任务栏小组件", "任务栏时钟显示秒", "# 键盘", "开机锁定 NumLock", "# 右键菜单",
                              "恢复 Win10 经典右键菜单"}));
        QVERIFY(page.findChild<QScrollArea*>());
        QCOMPARE(restartButton(page)->text(), kRestart);
        QCOMPARE(restartButton(page)->cursor().shape(), Qt::PointingHandCursor);
        // Building the page switched nothing.
        QVERIFY(OperationLogService::instance().records().isEmpty());
    }

    // The service refuses every switch here: each one goes back silently, asks once and marks nothing.
    void aRefusedSwitchGoesBackSilently()
    {
        WinTweakPanel page(nullptr, true);
        page.show();
        const QList<ToggleSwitch*> switches = page.findChildren<ToggleSwitch*>();
        // Makes sure the loop below covers the whole table and does not pass on an empty list.
        QCOMPARE(switches.size(), WinTweakService::instance().tweaks().size());
        for (ToggleSwitch* toggle : switches) {
            // Compared with the position before the click, whichever that was, not with a fixed
            // "off".
            const bool before = toggle->isChecked();
            QSignalSpy toggled(toggle, &ToggleSwitch::toggled);
            QTest::mouseClick(toggle, Qt::LeftButton);
            QCOMPARE(toggled.size(), 1);
            QCOMPARE(toggle->isChecked(), before);
        }
        QCOMPARE(restartButton(page)->text(), kRestart);
        QVERIFY(OperationLogService::instance().records().isEmpty());
        // The page is the one top-level window, so no message box was opened over the refusal.
        QCOMPARE(QApplication::topLevelWidgets().size(), 1);
    }

    void theRestartMarkIsSetOnceAndClearedByARestart()
    {
        WinTweakPanel page(nullptr, true);
        // Two calls in a row must give the same text as one.
        page.markRestartNeeded();
        page.markRestartNeeded();
        QCOMPARE(restartButton(page)->text(), kRestartMarked);
        // The restart fails here; the mark goes all the same.
        restartButton(page)->click();
        QCOMPARE(restartButton(page)->text(), kRestart);
        // Clearing must not use the mark up: a later change can set it again.
        page.markRestartNeeded();
        QCOMPARE(restartButton(page)->text(), kRestartMarked);
    }

    void withoutARegistryOnlyTheNoticeIsBuilt()
    {
        WinTweakPanel page;
        QVERIFY(page.findChild<PanelHeader*>());
        QLabel* notice = nullptr;
        // Looked up by its text, since the page header may hold labels of its own.
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("系统优化仅在 Windows 平台可用。"))
                notice = label;
        }
        QVERIFY(notice);
        // The notice stands 24 px in from its edges: no ink nearer to them.
        notice->resize(notice->sizeHint());
        const QImage shown = notice->grab().toImage();
        // The corner lies inside the margin, so its pixel gives the background colour.
        const QColor ground = shown.pixelColor(0, 0);
        // Starts empty and grows by each pixel that differs from the background, ending as the
        // bounding box of the drawn text.
        QRect ink;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixelColor(x, y) != ground)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!ink.isEmpty());
        // right() and bottom() are the last inked column and row. In an image 200 wide, right()
        // may be 175 at most, which leaves columns 176 to 199, 24 of them, empty.
        QVERIFY2(ink.left() >= 24 && ink.top() >= 24 && ink.right() < shown.width() - 24
                     && ink.bottom() < shown.height() - 24,
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4 in %5x%6")
                                .arg(QString::number(ink.x()), QString::number(ink.y()), QString::number(ink.width()),
                                     QString::number(ink.height()), QString::number(shown.width()),
                                     QString::number(shown.height()))));
        QVERIFY(page.findChildren<ToggleSwitch*>().isEmpty());
        QVERIFY(!page.findChild<QPushButton*>());
        QVERIFY(!page.findChild<QScrollArea*>());
        // There is no button to mark in this form; the call must simply come back.
        page.markRestartNeeded();
    }

    // Run on Xvfb for the pictures: the cards as Windows shows them, and the Linux notice.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            // Passing the flag explicitly gives both forms on one platform, so the two themes make
            // four pictures.
            for (bool supported : {true, false}) {
                WinTweakPanel page(nullptr, supported);
                if (supported)
                    page.markRestartNeeded();
                page.resize(1100, 720);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                QCoreApplication::processEvents();
                const QString path = test::WidgetShot::save(
                    &page, QStringLiteral("tweaks-%1-%2").arg(supported ? "cards" : "notice", mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestWinTweakPanel)
#include "tst_wintweakpanel.moc"
