#include "gui/ConsentDialog.h"
#include "gui/MessageBoxes.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"

#include <QPointer>

using namespace tamberlode;

class TestMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void askConsentShowsAParentlessDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("granted");
        QTest::newRow("allowed") << "允许" << true;
        QTest::newRow("refused") << "拒绝" << false;
    }

    // A page asking from inside a window must not parent the dialog to itself: the dialog stays
    // on top of every window on its own, and a rebuilt page must not take it along.
    void askConsentShowsAParentlessDialog()
    {
        QFETCH(QString, button);
        QFETCH(bool, granted);
        QWidget page;
        page.show();
        QPointer<QWidget> parent = &page;
        QString title;
        test::ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            parent = dialog->parentWidget();
            title = dialog->windowTitle();
            QVERIFY(qobject_cast<ConsentDialog*>(dialog));
            test::ModalDialogDriver::clickButton(dialog, button);
        });
        const ConsentRequest request{QStringLiteral("delete_file"),
                                     QStringLiteral("删除文件"),
                                     QStringLiteral("即将把文件「a」移到回收站"),
                                     {},
                                     {}};
        QCOMPARE(messagebox::askConsent(request), granted);
        QCOMPARE(driver.dialogsSeen(), 1);
        QVERIFY(parent.isNull());
        QCOMPARE(title, QStringLiteral("删除文件"));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
