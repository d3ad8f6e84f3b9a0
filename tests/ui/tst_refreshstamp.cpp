// A click on 刷新 leaves a visible time beside the button on every page whose listing can come
// back empty, and only a click does: the listings the page starts by itself leave no stamp.

#include "support/GuiTestMain.h"
#include "support/TestSandbox.h"
#include "support/WidgetShot.h"
#include "ui/MainWindow.h"
#include "ui/widgets/RefreshStamp.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

using namespace tamberlode;

namespace {

QPushButton* refreshButtonOf(QWidget* page)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("刷新"))
            return button;
    }
    return nullptr;
}

} // namespace

class TestRefreshStamp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::TestSandbox::markUpdateCheckedNow(); }

    void textHasTheTime()
    {
        QCOMPARE(RefreshStamp::textAt(QTime(9, 5, 7)), QStringLiteral("已刷新 09:05:07"));
        QCOMPARE(RefreshStamp::textAt(QTime(23, 59, 0)), QStringLiteral("已刷新 23:59:00"));
    }

    void clickLeavesAStamp_data()
    {
        QTest::addColumn<QString>("panelId");
        QTest::addColumn<QString>("theme");
        for (const char* id : {"processes", "startup", "network", "services", "uninstaller", "env-editor"}) {
            for (const char* theme : {"light", "dark"})
                QTest::addRow("%s-%s", id, theme) << QString::fromLatin1(id) << QString::fromLatin1(theme);
        }
    }

    void clickLeavesAStamp()
    {
        QFETCH(QString, panelId);
        QFETCH(QString, theme);
        const test::WidgetShot::ProgramFont font;
        test::WidgetShot::useTheme(qPrintable(theme));
        MainWindow window;
        window.resize(1120, 760);
        window.show();
        window.showPanel(panelId);
        QWidget* page = window.findChild<QStackedWidget*>()->currentWidget();
        // The page's own first listing runs to its end and leaves the stamp hidden.
        QPushButton* button = nullptr;
        QTRY_VERIFY((button = refreshButtonOf(page)) != nullptr && button->isEnabled());
        auto* stamp = page->findChild<RefreshStamp*>(QStringLiteral("refresh-stamp"));
        QVERIFY(stamp);
        QVERIFY(!stamp->isVisible());

        // It sits right beside the button.
        auto* row = qobject_cast<QBoxLayout*>(button->parentWidget()->layout());
        if (row == nullptr || row->indexOf(button) < 0) {
            for (QBoxLayout* nested : button->parentWidget()->findChildren<QBoxLayout*>()) {
                if (nested->indexOf(button) >= 0)
                    row = nested;
            }
        }
        QVERIFY(row);
        QCOMPARE(row->indexOf(stamp), row->indexOf(button) + 1);

        const QRegularExpression shape(QStringLiteral("^已刷新 \\d\\d:\\d\\d:\\d\\d$"));
        for (int click = 0; click < 2; ++click) {
            stamp->clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(stamp->isVisible() && !stamp->text().isEmpty());
            QVERIFY2(shape.match(stamp->text()).hasMatch(), qPrintable(stamp->text()));
            QTRY_VERIFY(button->isEnabled());
            // Laid out whole, not squeezed by its row.
            QTRY_VERIFY(stamp->width() >= stamp->sizeHint().width());
        }
        QVERIFY(!test::WidgetShot::save(&window, QStringLiteral("refresh-%1-%2").arg(panelId, theme)).isEmpty());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestRefreshStamp)
#include "tst_refreshstamp.moc"
