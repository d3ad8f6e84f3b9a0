/*
 * Drives the clipboard history page through its own widgets and compares it with what the shared
 * history service has recorded. Text goes onto the clipboard with `copy`, the service records it,
 * and the page turns the records into table rows with the newest on top. The helpers find the
 * table, status label and buttons by object name or caption, so a changed name or caption breaks
 * the tests as surely as changed behaviour. The service outlives each test: it is started once,
 * and `init` empties it before every test. Modal questions are answered by a driver that must be
 * prepared before the click that opens them.
 */
#include "gui/Theme.h"
#include "guiservices/ClipboardService.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/ClipboardHistoryPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

using namespace tamberlode;

namespace {

ClipboardService& history()
{
    return ClipboardService::instance();
}

// Copies `text` as any program would, and waits until the service has recorded it.
void copy(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    // Recording happens some time after setText, so rows must not be read before this wait ends. A
    // failed wait leaves just this helper, and the calling test runs on. If the newest entry
    // already holds the same text, the wait passes at once.
    QTRY_VERIFY(!history().items().isEmpty() && history().items().first().text == text);
}

// Gives null if the page has no table of that object name, and the callers use the result
// unchecked.
QTableWidget* tableOf(ClipboardHistoryPanel& page)
{
    return page.findChild<QTableWidget*>(QStringLiteral("clipboard-table"));
}

QString statusOf(ClipboardHistoryPanel& page)
{
    return page.findChild<QLabel*>(QStringLiteral("clipboard-status"))->text();
}

// Matches the whole caption and gives the first hit, or null when no button has it.
QPushButton* button(ClipboardHistoryPanel& page, const QString& text)
{
    const QList<QPushButton*> all = page.findChildren<QPushButton*>();
    for (QPushButton* candidate : all) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The content cells of the rows the search leaves shown, top to bottom.
QStringList shownTexts(ClipboardHistoryPanel& page)
{
    // Column 1 is the content and column 0 the time. Hidden rows still count in rowCount(), so
    // each row is asked whether it is hidden.
    QStringList texts;
    QTableWidget* table = tableOf(page);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            texts.append(table->item(row, 1)->text());
    }
    return texts;
}

// Reads the service and not the page, so a test can tell an entry that was really removed from a
// row that merely vanished.
QStringList recordedTexts()
{
    QStringList texts;
    for (const ClipboardItem& item : history().items())
        texts.append(item.text);
    return texts;
}

} // namespace

// QTest runs each private slot as a test, except initTestCase, init and the `_data` slots, which
// prepare the tests they belong to.
class TestClipboardHistoryPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { history().start(); }

    void init()
    {
        // Without this, entries of the previous test would shift the row numbers and counts that
        // the tests rely on. Emptying the clipboard must add no entry of its own:
        // clearingAnEmptyHistoryAsksNothing expects a count of 0 right after it.
        history().clear();
        QGuiApplication::clipboard()->clear();
    }

    void theTableFollowsTheHistoryShownOrNot()
    {
        copy(QStringLiteral("older"));
        copy(QStringLiteral("newer"));
        ClipboardHistoryPanel page;
        QTableWidget* table = tableOf(page);
        // Two entries exist already, but building the page does not load them. Rows come with the
        // first change of the history or the first show.
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(statusOf(page), QStringLiteral("● 就绪"));

        // Not yet shown, the page still follows every change.
        copy(QStringLiteral("newest"));
        // One change brings in the whole history and not just the new entry: the table goes from 0
        // rows to 3.
        QCOMPARE(shownTexts(page), QStringList({"newest", "newer", "older"}));
        QCOMPARE(statusOf(page), QStringLiteral("● 共 3 条历史"));

        // Entry 0 is the newest, so "newest" goes and two rows are left by the time the page is
        // shown.
        history().remove(0);
        page.show();
        QCOMPARE(shownTexts(page), QStringList({"newer", "older"}));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("时间"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("内容"));
        const ClipboardItem newest = history().items().first();
        QCOMPARE(table->item(0, 0)->text(), newest.time.toString(QStringLiteral("MM-dd HH:mm:ss")));
        QCOMPARE(table->item(0, 0)->foreground().color(), QColor(QLatin1String(themeColorTextTertiary())));

        // With no current row there is nothing to copy back or delete. Clearing needs entries but
        // no selection, so its button is enabled.
        QVERIFY(!button(page, QStringLiteral("回填剪贴板"))->isEnabled());
        QVERIFY(!button(page, QStringLiteral("删除"))->isEnabled());
        QVERIFY(button(page, QStringLiteral("清空"))->isEnabled());
        table->setCurrentCell(1, 1);
        QVERIFY(button(page, QStringLiteral("回填剪贴板"))->isEnabled());
        QVERIFY(button(page, QStringLiteral("删除"))->isEnabled());
    }

    void aTextOfSeveralLinesShowsOnOneLine()
    {
        const QString text = QStringLiteral("第一行\r\nsecond\nthird");
        copy(text);
        ClipboardHistoryPanel page;
        page.show();
        QTableWidgetItem* cell = tableOf(page)->item(0, 1);
        // The pair \r\n becomes one blank, not two. The tooltip and the user data keep the text
        // with its breaks, so the flattened form is for display alone.
        QCOMPARE(cell->text(), QStringLiteral("第一行 second third"));
        QCOMPARE(cell->toolTip(), text);
        QCOMPARE(cell->data(Qt::UserRole).toString(), text);
    }

    void theSearchLooksAtTheRecordedText_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QStringList>("shown");
        // The expected lists are in table order, newest first, and hold the texts as displayed,
        // with the line break of "first\nsecond" turned into a blank.
        QTest::newRow("empty shows all") << "" << QStringList({"other", "first second", "Hello World"});
        QTest::newRow("case ignored") << "hello" << QStringList({"Hello World"});
        QTest::newRow("surrounding blanks ignored") << "  WORLD \t" << QStringList({"Hello World"});
        QTest::newRow("a blank inside counts") << "o W" << QStringList({"Hello World"});
        // The row reads "first second" on screen, but the recorded text has a line feed between
        // the words. A needle with a blank there finds nothing, which shows that the search
        // ignores the displayed form.
        QTest::newRow("across a flattened break") << "first second" << QStringList();
        QTest::newRow("one side of the break") << "SECOND" << QStringList({"first second"});
        QTest::newRow("nothing matches") << "xyz" << QStringList();
    }

    void theSearchLooksAtTheRecordedText()
    {
        QFETCH(QString, needle);
        QFETCH(QStringList, shown);
        // Copied first, this text ends up in the last of three rows, row 2, which is made current
        // below.
        copy(QStringLiteral("Hello World"));
        copy(QStringLiteral("first\nsecond"));
        copy(QStringLiteral("other"));
        ClipboardHistoryPanel page;
        page.show();
        tableOf(page)->setCurrentCell(2, 1); // "Hello World"
        page.findChild<QLineEdit*>()->setText(needle);
        QCOMPARE(shownTexts(page), shown);
        // The actions work on the current row only while the search shows it.
        const bool currentShown = shown.contains(QStringLiteral("Hello World"));
        QCOMPARE(button(page, QStringLiteral("回填剪贴板"))->isEnabled(), currentShown);
        QCOMPARE(button(page, QStringLiteral("删除"))->isEnabled(), currentShown);
        // A new entry keeps the search applied.
        copy(QStringLiteral("hello again"));
        // The expectation is worked out from the needle. "hello" is in "hello again", so the new
        // row shows; "o W" is not, since that text has "o a" there, so the new row must arrive
        // hidden.
        QCOMPARE(shownTexts(page).contains(QStringLiteral("hello again")),
                 QStringLiteral("hello again").contains(needle.trimmed(), Qt::CaseInsensitive));
    }

    void copyingBackAddsARowOnlyForAnOlderEntry()
    {
        copy(QStringLiteral("older"));
        copy(QStringLiteral("newest"));
        ClipboardHistoryPanel page;
        page.resize(900, 500);
        page.show();
        // The mouse events further down need a window that is laid out and on screen, otherwise
        // the cell's rectangle could not be relied on.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableWidget* table = tableOf(page);

        table->setCurrentCell(0, 1);
        button(page, QStringLiteral("回填剪贴板"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("newest"));
        // Lets a pending clipboard change reach the service before the rows are counted. Without
        // it, an unwanted third row could turn up after the check.
        QCoreApplication::processEvents();
        QCOMPARE(shownTexts(page), QStringList({"newest", "older"}));
        QCOMPARE(statusOf(page), QStringLiteral("● 已回填到剪贴板, 可 Ctrl+V 粘贴"));

        // A double click on the older entry copies it back; it comes again on top, the old one stays.
        const QPoint cell = table->visualItemRect(table->item(1, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTRY_COMPARE(shownTexts(page), QStringList({"older", "newest", "older"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("older"));
        // The new row has already arrived here, so the message about copying back must survive the
        // reload, which would otherwise show the count of 3.
        QCOMPARE(statusOf(page), QStringLiteral("● 已回填到剪贴板, 可 Ctrl+V 粘贴"));
    }

    void deleteRemovesTheCurrentEntry()
    {
        copy(QStringLiteral("a"));
        copy(QStringLiteral("b"));
        copy(QStringLiteral("c"));
        ClipboardHistoryPanel page;
        page.show();
        // The rows are c, b, a, so row 1 is "b".
        tableOf(page)->setCurrentCell(1, 1);
        button(page, QStringLiteral("删除"))->click();
        QCOMPARE(recordedTexts(), QStringList({"c", "a"}));
        QCOMPARE(shownTexts(page), QStringList({"c", "a"}));
        QCOMPARE(statusOf(page), QStringLiteral("● 已删除 1 条"));
        QVERIFY(!button(page, QStringLiteral("删除"))->isEnabled());
    }

    void clearAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("confirmed") << int(QMessageBox::Yes);
        QTest::newRow("cancelled") << int(QMessageBox::Cancel);
        // Escape is a flag of QMessageBox and not a button, so the handler sends the key for it
        // instead of looking up a button.
        QTest::newRow("escaped") << int(QMessageBox::Escape);
    }

    void clearAsksFirst()
    {
        QFETCH(int, answer);
        copy(QStringLiteral("a"));
        copy(QStringLiteral("b"));
        ClipboardHistoryPanel page;
        page.show();

        test::ModalDialogDriver driver;
        QString title;
        QString text;
        bool cancelIsDefault = false;
        // The click on the clear button does not return until the box is closed, so the answer is
        // queued beforehand. The captured locals are filled by the time the click returns. A
        // failed QVERIFY inside leaves the handler only.
        driver.then([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            if (answer == QMessageBox::Escape)
                test::ModalDialogDriver::pressKey(dialog, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(answer))->click();
        });
        button(page, QStringLiteral("清空"))->click();

        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(title, QStringLiteral("清空剪贴板历史"));
        QCOMPARE(text, QStringLiteral("确定清空全部剪贴板历史? 该操作不可撤销。"));
        QVERIFY(cancelIsDefault);
        if (answer == QMessageBox::Yes) {
            QVERIFY(history().items().isEmpty());
            QCOMPARE(tableOf(page)->rowCount(), 0);
            QCOMPARE(statusOf(page), QStringLiteral("● 已清空"));
        } else {
            // A refusal leaves the records, the rows and the status text as they were.
            QCOMPARE(recordedTexts(), QStringList({"b", "a"}));
            QCOMPARE(shownTexts(page), QStringList({"b", "a"}));
            QCOMPARE(statusOf(page), QStringLiteral("● 共 2 条历史"));
        }
    }

    void clearingAnEmptyHistoryAsksNothing()
    {
        ClipboardHistoryPanel page;
        page.show();
        test::ModalDialogDriver driver;
        // Should a question appear after all, this closes it, so the test fails on the dialog
        // count instead of hanging in a modal loop.
        driver.then([](QDialog* dialog) { dialog->reject(); });
        button(page, QStringLiteral("清空"))->click();
        QTest::qWait(100);
        QCOMPARE(driver.dialogsSeen(), 0);
        QCOMPARE(statusOf(page), QStringLiteral("● 共 0 条历史"));
    }

    // Run on Xvfb for the pictures: a few entries, one selected, in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        copy(QStringLiteral("https://example.com/docs/setup?lang=zh"));
        copy(QStringLiteral("第一行文字\r\n第二行 second line"));
        copy(QStringLiteral("git commit -m \"修复剪贴板\""));
        for (const char* mode : {"light", "dark"}) {
            // The theme is set before the page is built, so each page starts out under the theme
            // it is pictured in.
            test::WidgetShot::useTheme(mode);
            ClipboardHistoryPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            tableOf(page)->setCurrentCell(1, 1);
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&page, QStringLiteral("clipboard-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;

            // The table's header stays inside its rounded frame.
            const QImage picture = page.grab().toImage();
            // The grab starts at the page's own corner, so the table's position is mapped to page
            // coordinates before points are looked up in the picture.
            const QRect frame(tableOf(page)->mapTo(&page, QPoint()), tableOf(page)->size());
            // A header with square corners would paint over these points, so they must still have
            // the page's background colour.
            for (const QPoint corner : test::outsideRoundedCorners(frame))
                QCOMPARE(test::WidgetShot::colorAt(picture, corner), QString::fromLatin1(themeColorBackground()));
        }
    }
};

// The test class is declared in this source file, so the moc output has to be included here, after
// the class.
TAMBERLODE_GUI_TEST_MAIN(TestClipboardHistoryPanel)
#include "tst_clipboardhistorypanel.moc"
