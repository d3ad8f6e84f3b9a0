/*
 * Drives a real PanelHeader and checks the order and spacing of its chips, the replacing of its
 * subtitle, and what becomes of presses and double clicks. Page is the parent around it: it
 * creates the header, and its presses list fills when the header lets a press propagate.
 * labelWithText finds the header's labels by their text, since the tests hold no pointers to them.
 * The mouse tests are data driven and build a fresh Page for each row.
 */
#include "support/GuiTestMain.h"
#include "ui/widgets/PanelHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace tamberlode;

namespace {

// The page around the header: records the presses the header leaves to default handling,
// which hands them on to the parent.
class Page : public QWidget {
public:
    Page()
    {
        auto* layout = new QVBoxLayout(this);
        header = new PanelHeader(QStringLiteral("进程管理"), QStringLiteral("查看正在运行的进程"), this);
        layout->addWidget(header);
        layout->addStretch(1);
        resize(600, 300);
    }
    PanelHeader* header = nullptr;
    QList<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.append(event->button()); }
};

// Matches the whole text and returns the first hit, or null when no label has it. Empty text is a
// valid query too: it finds a label with nothing in it.
QLabel* labelWithText(const QWidget& parent, const QString& text)
{
    for (QLabel* label : parent.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class TestPanelHeader : public QObject {
    Q_OBJECT

private slots:
    void chipsFollowTheSubtitleInCallOrder()
    {
        PanelHeader header(QStringLiteral("设置"), QString());
        for (const char* chip : {"Ctrl+,", "Ctrl+Alt+U", "F5"})
            header.addChip(QString::fromLatin1(chip));
        header.resize(500, 96);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));

        // The title and the chips all have text, so the empty query is left with the subtitle
        // built from QString().
        QLabel* subtitle = labelWithText(header, QString());
        QVERIFY(subtitle);
        auto* row = qobject_cast<QHBoxLayout*>(subtitle->parentWidget()->layout());
        // Subtitle, three chips and the trailing stretch make five items, so the stretch sits at
        // index 4.
        QCOMPARE(row->count(), 5);
        QCOMPARE(row->itemAt(0)->widget(), subtitle);
        const QStringList expected{"Ctrl+,", "Ctrl+Alt+U", "F5"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(qobject_cast<QLabel*>(row->itemAt(i + 1)->widget())->text(), expected.at(i));
        QVERIFY(row->itemAt(4)->spacerItem());
        const QWidget* firstChip = row->itemAt(1)->widget();
        // QRect::right() is left + width - 1, hence the extra 1: a subtitle at x 0 and 40 wide has
        // right() 39, and a chip at x 46 gives 46 - 39 - 1 = 6.
        QCOMPARE(firstChip->x() - subtitle->geometry().right() - 1, 6);
        QVERIFY(firstChip->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void findableByTypeAndSubtitleReplaced()
    {
        Page page;
        PanelHeader* header = page.findChild<PanelHeader*>();
        QCOMPARE(header, page.header);
        header->setSubtitle(QStringLiteral("重复文件"));
        QVERIFY(labelWithText(*header, QStringLiteral("重复文件")));
        QVERIFY(!labelWithText(*header, QStringLiteral("查看正在运行的进程")));
        QCOMPARE(header->height(), 96);
        QCOMPARE(header->cursor().shape(), Qt::SizeAllCursor);
    }

    // Offscreen refuses a system move, so the left button takes the default path like the
    // right one: the press goes on to the page.
    void pressReachesTheDefaultHandling_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left, move refused") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }

    void pressReachesTheDefaultHandling()
    {
        QFETCH(Qt::MouseButton, button);
        Page page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mousePress(page.header, button, {}, QPoint(300, 20));
        QCOMPARE(page.presses, QList<Qt::MouseButton>{button});
        QTest::mouseRelease(page.header, button, {}, QPoint(300, 20));
    }

    // Through the window, so the click lands where a user's would, labels included.
    void doubleClickTogglesMaximised_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("empty header") << QString() << Qt::LeftButton << true;
        QTest::newRow("on the title") << QStringLiteral("进程管理") << Qt::LeftButton << true;
        QTest::newRow("on the subtitle") << QStringLiteral("查看正在运行的进程") << Qt::LeftButton << true;
        QTest::newRow("right button") << QString() << Qt::RightButton << false;
    }

    void doubleClickTogglesMaximised()
    {
        QFETCH(QString, target);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, toggles);
        Page page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Worked out again for each click, because maximising changes the header's width and so
        // the point 20 px from its right end.
        const auto clickPoint = [&] {
            const QWidget* label = target.isEmpty() ? nullptr : labelWithText(*page.header, target);
            const QPoint local = label ? label->mapTo(&page, QPoint(4, label->height() / 2))
                                       : page.header->mapTo(&page, QPoint(page.header->width() - 20, 20));
            return local;
        };
        // childAt() passes over widgets that are transparent for the mouse, so getting the label
        // back here would mean that it takes the click away from the header.
        if (!target.isEmpty())
            QVERIFY(page.childAt(clickPoint()) != labelWithText(*page.header, target));

        QTest::mouseDClick(page.windowHandle(), button, {}, clickPoint());
        QTRY_COMPARE(page.isMaximized(), toggles);
        // Outlasts the double-click interval, so the second pair of clicks is not joined to the
        // first.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseDClick(page.windowHandle(), button, {}, clickPoint());
        // The left button restores the window here; in the right-button row it was not maximised
        // at all, so the check holds as well.
        QTRY_VERIFY(!page.isMaximized());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestPanelHeader)
#include "tst_panelheader.moc"
