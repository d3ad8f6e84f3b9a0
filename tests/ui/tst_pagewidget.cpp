// The page base: its hooks run in the order the pages rely on, over repeated shows and hides
// of the page itself and of the window around it, and its background is the shared page sheet.

#include "gui/StyleSheets.h"
#include "support/GuiTestMain.h"
#include "ui/widgets/PageWidget.h"

#include <QStackedWidget>

using namespace tamberlode;

namespace {

class RecordingPage : public PageWidget {
public:
    using PageWidget::PageWidget;
    QStringList calls;

protected:
    void firstShown() override { calls << QStringLiteral("first"); }
    void shown() override { calls << QStringLiteral("shown"); }
    void hidden() override { calls << QStringLiteral("hidden"); }
};

} // namespace

class TestPageWidget : public QObject {
    Q_OBJECT

private slots:
    void firstShowOnceThenEveryShowAndHide()
    {
        QStackedWidget stack;
        auto* page = new RecordingPage(&stack);
        auto* other = new QWidget(&stack);
        stack.addWidget(page);
        stack.addWidget(other);
        QVERIFY(page->calls.isEmpty()); // building the page shows nothing

        stack.show();
        stack.setCurrentWidget(other);
        stack.setCurrentWidget(page);
        stack.hide(); // the window going away hides the page too
        stack.show();
        QCOMPARE(page->calls, (QStringList{"first", "shown", "hidden", "shown", "hidden", "shown"}));
    }

    void backgroundIsTheSharedPageSheet()
    {
        RecordingPage page;
        QWidget reference;
        stylesheet::setPageBackground(&reference);
        QCOMPARE(page.styleSheet(), reference.styleSheet());
        QVERIFY(page.styleSheet().contains(QLatin1String("background:")));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestPageWidget)
#include "tst_pagewidget.moc"
