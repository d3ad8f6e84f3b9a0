/*
 * Exercises ClickableCard and AboutSection as live widgets, driving them with clicks and reading
 * back the clipboard, the opened URLs and the child widgets. Widgets are found by object name or
 * by exact button text, so those names and the Chinese labels are part of what is checked. Tests
 * that follow links install a UrlCatcher as the https handler, click, compare what it collected
 * and take the handler away again.
 */
#include "support/GuiTestMain.h"
#include "ui/AboutSection.h"
#include "ui/ClickableCard.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace tamberlode;

namespace {

// Stands in for the browser: the links "访问" would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by name, given as the string "open", so it has to stay a slot
    // with a single QUrl argument.
    void open(const QUrl& url) { opened << url; }
};

// Matches the whole text, so "访问" does not find a "访问官网" button. Returns null when there is none.
QPushButton* buttonOf(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QStringList labelTexts(QWidget* parent)
{
    QStringList texts;
    for (QLabel* label : parent->findChildren<QLabel*>()) {
        // Skips labels without text, such as one that holds only a pixmap, so the lists compared
        // below name just the words shown.
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

} // namespace

class TestAboutSection : public QObject {
    Q_OBJECT

private slots:
    void clickableCardReportsOnlyALeftClickInside_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left inside") << Qt::LeftButton << QPoint(50, 20) << 1;
        QTest::newRow("right inside") << Qt::RightButton << QPoint(50, 20) << 0;
        QTest::newRow("left released outside") << Qt::LeftButton << QPoint(250, 20) << 0;
        // The card is 200 px wide, so its columns run from 0 to 199 and x 200 is the first one
        // outside.
        QTest::newRow("left released on the edge") << Qt::LeftButton << QPoint(200, 20) << 0;
    }

    void clickableCardReportsOnlyALeftClickInside()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        ClickableCard card;
        card.resize(200, 40);
        auto* label = new QLabel(QStringLiteral("推荐"), &card);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy clicked(&card, &ClickableCard::clicked);
        QTest::mousePress(&card, button, {}, QPoint(10, 10));
        QTest::mouseRelease(&card, button, {}, release);
        QCOMPARE(clicked.count(), clicks);
    }

    void versionAndCardsInOrder()
    {
        AboutSection section;
        QCOMPARE(section.findChild<QLabel*>(QStringLiteral("versionLine"))->text(), QStringLiteral("版本 v0.3.0"));
        QStringList titles;
        // findChildren keeps the order in which siblings were added, and the unnamed findChild
        // takes the first label it meets, so the title has to come ahead of the card's other
        // labels.
        for (QWidget* card : section.findChildren<QWidget*>(QStringLiteral("settings-card")))
            titles << card->findChild<QLabel*>()->text();
        QCOMPARE(titles, QStringList({"关于 TamberLode", "作者 & 社区", "推荐应用"}));
    }

    void copyShowsCopiedFor1200Ms()
    {
        AboutSection section;
        QPushButton* copy = buttonOf(&section, QStringLiteral("复制"));
        QVERIFY(copy);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        QElapsedTimer clock;
        clock.start();
        copy->click();
        const QString payload = clipboard->text();
        QVERIFY(!payload.isEmpty());
        QCOMPARE(copy->text(), QStringLiteral("已复制"));
        QTest::qWait(500);
        clipboard->clear();
        // Read before the click, so a timer restarted by it could not fire earlier than this plus
        // 1200. With the second click at about 500 ms, the text must return between 1200 and about
        // 1700 ms: the second click does not extend the wait.
        const qint64 secondClick = clock.elapsed();
        copy->click();
        QCOMPARE(clipboard->text(), payload);
        // Back 1200 ms after the first click, before the second click's timer runs out.
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("复制"), 2000);
        QVERIFY(clock.elapsed() >= 1200);
        QVERIFY(clock.elapsed() < secondClick + 1200);
    }

    void visitOpensItsLink()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        AboutSection section;
        const QList<QPushButton*> visits = [&section] {
            QList<QPushButton*> found;
            for (QPushButton* button : section.findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("访问"))
                    found << button;
            }
            return found;
        }();
        // Without a button both sizes below would be 0 and the comparison would prove nothing.
        QVERIFY(!visits.isEmpty());
        for (QPushButton* visit : visits)
            visit->click();
        QCOMPARE(catcher.opened.size(), visits.size());
        for (const QUrl& url : catcher.opened)
            QCOMPARE(url.host(), QStringLiteral("tamberlode.example"));
        // The handler is set for the whole process, while the catcher is local to this function.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void aBannerClickOpensItsDetail()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        AboutSection section;
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        const QList<PromoEntry> entries = promoEntries();
        QVERIFY(!entries.isEmpty());
        auto* banner = section.findChild<ClickableCard*>(QStringLiteral("promo-banner"));
        QTest::mouseClick(banner, Qt::RightButton);
        QVERIFY(!section.findChild<QDialog*>());
        // On the title text: the labels let the click through to the card.
        QTest::mouseClick(banner, Qt::LeftButton, {}, banner->rect().center());
        // The click returns with the dialog open, so the dialog must not run a blocking loop of
        // its own, and it has to be a child of the section to be found here.
        auto* dialog = section.findChild<QDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), entries.first().title);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        buttonOf(dialog, QStringLiteral("访问官网"))->click();
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(entries.first().url)});
        // Delete on close is a deferred delete, so the pointer turns null only once the event loop
        // has run, which QTRY_VERIFY sees to.
        const QPointer<QDialog> alive(dialog);
        buttonOf(dialog, QStringLiteral("关闭"))->click();
        QTRY_VERIFY(!alive);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void aSparseEntryShowsItsTitleBlockAndCloseOnly()
    {
        QWidget parent;
        // The url stays unset, so the dialog has no link button to offer.
        PromoEntry entry;
        entry.iconPath = QStringLiteral(":/icons/app/logo.svg");
        entry.title = QStringLiteral("示例");
        entry.subtitle = QStringLiteral("只有标题");
        entry.features = {{QStringLiteral("一项"), QStringLiteral("说明")}};
        QDialog* dialog = AboutSection::showPromoDetail(&parent, entry);
        QStringList buttons;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            buttons << button->text();
        QCOMPARE(buttons, QStringList({"关闭"}));
        QCOMPARE(labelTexts(dialog), QStringList({"示例", "只有标题", "一项", "说明"}));

        // With no features the feature card must be left out altogether, not shown empty.
        entry.features.clear();
        dialog = AboutSection::showPromoDetail(&parent, entry);
        QCOMPARE(labelTexts(dialog), QStringList({"示例", "只有标题"}));
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("feat-card")));
    }

    void anEmptyPromoListHoldsNoBanner()
    {
        QWidget section;
        QWidget* list = AboutSection::buildPromoList(&section, {});
        QVERIFY(list->findChildren<QWidget*>().isEmpty());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestAboutSection)
#include "tst_aboutsection.moc"
