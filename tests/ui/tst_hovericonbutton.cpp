/*
 * Checks which of two icons a HoverIconButton shows as the pointer enters and leaves. The events
 * are built by hand and sent straight to the widget, so no window has to be shown and no real
 * cursor moved. Icons are told apart by cacheKey, and each data row says whether the hover icon is
 * expected.
 */
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "support/GuiTestMain.h"

#include <QEnterEvent>

using namespace tamberlode;

namespace {

void enter(QWidget& widget)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

class TestHoverIconButton : public QObject {
    Q_OBJECT

private slots:
    void iconOnEnterAndLeave_data()
    {
        // The first two columns are the input, hoverShown the expected result: only the row with
        // both inputs true expects the hover icon, the other two keep the normal one.
        QTest::addColumn<bool>("withHoverIcon");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hoverShown");
        QTest::newRow("enabled") << true << true << true;
        QTest::newRow("without hover icon") << false << true << false;
        QTest::newRow("disabled") << true << false << false;
    }

    void iconOnEnterAndLeave()
    {
        QFETCH(bool, withHoverIcon);
        QFETCH(bool, enabled);
        QFETCH(bool, hoverShown);
        const QIcon normal = IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor("#0078D4"), 14);
        const QIcon hover =
            withHoverIcon ? IconHelper::icon(QStringLiteral("app/sparkles.svg"), Qt::white, 14) : QIcon();
        QVERIFY(!normal.isNull());

        HoverIconButton button;
        QVERIFY(button.icon().isNull());
        button.setIcons(normal, hover);
        button.setEnabled(enabled);
        QCOMPARE(button.icon().cacheKey(), normal.cacheKey());

        enter(button);
        QCOMPARE(button.icon().cacheKey(), (hoverShown ? hover : normal).cacheKey());
        leave(button);
        QCOMPARE(button.icon().cacheKey(), normal.cacheKey());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestHoverIconButton)
#include "tst_hovericonbutton.moc"
