/*
 * Switches the file cleanup page between its large file and duplicate file tools and checks that
 * the mode buttons, the stacked page and the header's subtitle move together. It also follows one
 * explain request from a selected row of the large file panel out through the page's own signal.
 * Widgets are found by type or by their visible text, so the Chinese labels here must match the
 * page's. The last test saves a picture of each mode in each theme.
 */
#include "CleanupPageDriver.h"
#include "gui/Theme.h"
#include "scanners/ScannerRecords.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/cleanup/DuplicateFilePanel.h"
#include "ui/panels/cleanup/FileCleanupPanel.h"
#include "ui/panels/cleanup/LargeFileModel.h"
#include "ui/panels/cleanup/LargeFilePanel.h"
#include "ui/widgets/PanelHeader.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// The match is on the whole text, and null comes back when no button has it, so callers check the
// result before use.
QToolButton* modeButton(QWidget* page, const QString& text)
{
    for (QToolButton* button : page->findChildren<QToolButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// isVisibleTo() leaves out headers inside a hidden stack page, and it works even while the page
// itself has not been shown.
QList<PanelHeader*> visibleHeaders(QWidget* page)
{
    QList<PanelHeader*> shown;
    for (PanelHeader* header : page->findChildren<PanelHeader*>()) {
        if (header->isVisibleTo(page))
            shown << header;
    }
    return shown;
}

// The header's title and subtitle, top to bottom.
QStringList headerTexts(PanelHeader* header)
{
    QStringList texts;
    for (QLabel* label : header->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestFileCleanupPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerScannerMetaTypes(); }

    void modesSwitchPageAndSubtitle()
    {
        FileCleanupPanel page;
        page.resize(1100, 720);
        page.show();
        auto* stack = page.findChild<QStackedWidget*>();
        QToolButton* large = modeButton(&page, QStringLiteral("大文件查找"));
        QToolButton* duplicates = modeButton(&page, QStringLiteral("重复文件查找"));
        QVERIFY(large && duplicates);
        QVERIFY(large->isCheckable() && duplicates->isCheckable());
        QVERIFY(large->isChecked() && !duplicates->isChecked());
        QVERIFY(qobject_cast<LargeFilePanel*>(stack->currentWidget()));

        // One visible header means the panel in the stack adds none of its own. The list is kept
        // so that its pointers can be compared after the switch.
        const QList<PanelHeader*> headers = visibleHeaders(&page);
        QCOMPARE(headers.size(), 1);
        QVERIFY(headerTexts(headers.first()).contains(QStringLiteral("文件查找")));
        QVERIFY(headerTexts(headers.first()).contains(LargeFilePanel::subtitle()));

        duplicates->click();
        QVERIFY(!large->isChecked() && duplicates->isChecked());
        QVERIFY(qobject_cast<DuplicateFilePanel*>(stack->currentWidget()));
        // Same pointers as before: the header is kept and only its subtitle is replaced.
        QCOMPARE(visibleHeaders(&page), headers);
        QVERIFY(headerTexts(headers.first()).contains(QStringLiteral("文件查找")));
        QVERIFY(headerTexts(headers.first()).contains(DuplicateFilePanel::subtitle()));

        // The button of the mode shown stays checked.
        duplicates->click();
        QVERIFY(duplicates->isChecked() && !large->isChecked());
        QCOMPARE(stack->currentIndex(), 1);
        // Switching from code has to update the buttons and the subtitle just as a click does.
        // Mode 0 is large files, mode 1 duplicates, the same numbers as the stack's indexes.
        page.setMode(0);
        QVERIFY(large->isChecked() && !duplicates->isChecked());
        QVERIFY(headerTexts(headers.first()).contains(LargeFilePanel::subtitle()));
    }

    void explainRequestPassesThroughUnchanged()
    {
        FileCleanupPanel page;
        // 3LL << 30 is 3221225472 bytes, more than a signed 32-bit integer holds, so a narrowed
        // size on the way would show.
        const LargeFileItem file{QStringLiteral("D:/Downloads/setup.iso"), 3LL << 30,
                                 QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6))};
        page.findChild<LargeFileModel*>()->setRecords({file});
        auto* large = page.findChild<LargeFilePanel*>();
        large->findChild<QTableView*>()->selectRow(0);
        // The spy listens to the page, not to the panel, so it counts only what the page passes
        // on.
        QSignalSpy forwarded(&page, &FileCleanupPanel::explainFileRequested);
        button(large, QStringLiteral("问 AI 详解"))->click();
        QCOMPARE(forwarded.size(), 1);
        const auto item = forwarded.first().first().value<LargeFileItem>();
        QCOMPARE(item.path, file.path);
        QCOMPARE(item.sizeBytes, file.sizeBytes);
        QCOMPARE(item.modified, file.modified);
    }

    // Drawn on Xvfb (tst_filecleanuppanel_xvfb) for a person to look at.
    void picturesInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            WidgetShot::useTheme(mode);
            FileCleanupPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            for (int pageMode : {0, 1}) {
                page.setMode(pageMode);
                // Lets the layout and repaint queued by the mode switch run before the picture is
                // taken.
                QCoreApplication::processEvents();
                const QString path = WidgetShot::save(
                    &page, QStringLiteral("file-cleanup-panel-%1-%2").arg(pageMode ? "duplicates" : "large").arg(mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
        }
        // The theme outlives the page, so the loop's last choice, dark, is undone here.
        WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestFileCleanupPanel)
#include "tst_filecleanuppanel.moc"
