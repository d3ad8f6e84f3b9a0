/*
 * Checks what the consent dialog displays and which ways of closing it count as consent. Most
 * tests build the dialog from a request and inspect its child widgets without running it. The
 * endings test runs it modally, with a driver set up beforehand that acts on it while exec()
 * blocks. In the cases tried here, only a click on the allow button leaves granted() true.
 */
#include "gui/ConsentDialog.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace tamberlode;

namespace {

QStringList labelTexts(const QDialog& dialog)
{
    QStringList texts;
    const auto labels = dialog.findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        // The lists are compared exactly and in order, so a label without text would otherwise add
        // an empty entry and break the match.
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// Returns the first child whose text matches exactly, or nullptr. It works for widget types that
// have text(), here labels and buttons.
template <typename Widget>
Widget* childWithText(const QDialog& dialog, const QString& text)
{
    const auto children = dialog.findChildren<Widget*>();
    for (Widget* child : children) {
        if (child->text() == text)
            return child;
    }
    return nullptr;
}

const QString kWarningLine = QStringLiteral("仅在你了解并信任此操作时点「允许」。");

} // namespace

class TestConsentDialog : public QObject {
    Q_OBJECT

private slots:
    void bareRequestShowsTheDefaults()
    {
        ConsentDialog dialog(ConsentRequest{QStringLiteral("kill_process"), {}, {}, {}, {}});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("写操作授权"));
        QCOMPARE(labelTexts(dialog), (QStringList{QStringLiteral("AI 请求执行一项系统写操作"), kWarningLine}));
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.minimumWidth(), 520);
        // Both checks matter for the Enter key: in a QDialog a focused autoDefault button takes
        // over as the default, so the allow button must have that switched off as well.
        QVERIFY(childWithText<QPushButton>(dialog, QStringLiteral("拒绝"))->isDefault());
        QVERIFY(!childWithText<QPushButton>(dialog, QStringLiteral("允许"))->autoDefault());
        QVERIFY(!dialog.granted());
    }

    void fullRequestShowsEveryText()
    {
        const ConsentRequest request{QStringLiteral("stop_service"), QStringLiteral("停止服务"),
                                     QStringLiteral("即将停止服务「Spooler」"), QStringLiteral("依赖它的服务: 无"),
                                     QStringLiteral("打印队列卡住")};
        ConsentDialog dialog(request);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("停止服务"));
        // The summary replaces the general heading of the bare request, and the caption for the
        // reason appears along with the reason.
        QCOMPARE(labelTexts(dialog),
                 (QStringList{request.summary, request.detail, QStringLiteral("AI 给出的理由:"), request.reason,
                              kWarningLine}));
        QVERIFY(!labelTexts(dialog).contains(request.action));
    }

    // The texts come from the AI and from process and file names: markup in them is text.
    void markupInTheRequestIsShownLiterally()
    {
        // QLabel's default AutoText mode would take this string for rich text. The suffixes 1 and
        // 2 keep the three texts distinct, so each lookup finds its own label and not the first
        // one again.
        const QString markup = QStringLiteral("<b>安全</b><a href=\"https://example.test\">点此</a><img src=\"x\">");
        ConsentDialog dialog(ConsentRequest{
            QStringLiteral("unlock_file"), {}, markup, markup + QStringLiteral(" 1"), markup + QStringLiteral(" 2")});
        for (const QString& text : {markup, markup + QStringLiteral(" 1"), markup + QStringLiteral(" 2")}) {
            const QLabel* label = childWithText<QLabel>(dialog, text);
            QVERIFY2(label, qPrintable(text));
            // text() returns the source string however it is rendered, so finding the label does
            // not prove the markup is shown literally; the format does.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!label->openExternalLinks());
        }
    }

    void opensCentredOnTheWorkArea()
    {
        ConsentDialog dialog(ConsentRequest{QStringLiteral("clean_junk"), {}, {}, {}, {}});
        dialog.show();
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        const QSize size = dialog.size();
        // Uses integer halves, and the dialog has to round alike. In a 1920x1040 work area at the
        // origin the centre is (959, 519), so a 520x300 dialog opens at (699, 369).
        QCOMPARE(dialog.pos(), centre - QPoint(size.width() / 2, size.height() / 2));
    }

    void endings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("granted");
        QTest::newRow("allow") << "allow" << true;
        QTest::newRow("refuse") << "refuse" << false;
        // Return is pressed with the focus left where the dialog put it, so this covers a user who
        // is typing when the dialog pops up.
        QTest::newRow("enter at once") << "enter" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("window closed") << "close" << false;
        QTest::newRow("rejected from outside") << "reject" << false;
    }

    void endings()
    {
        QFETCH(QString, ending);
        QFETCH(bool, granted);
        test::ModalDialogDriver driver;
        // Registered before exec(), which does not return until the dialog closes. The ending is
        // captured by value, and a name that matches no branch ends in reject().
        driver.then([ending](QDialog* dialog) {
            if (ending == QLatin1String("allow"))
                test::ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
            else if (ending == QLatin1String("refuse"))
                test::ModalDialogDriver::clickButton(dialog, QStringLiteral("拒绝"));
            else if (ending == QLatin1String("enter"))
                test::ModalDialogDriver::pressKey(dialog, Qt::Key_Return);
            else if (ending == QLatin1String("escape"))
                test::ModalDialogDriver::pressKey(dialog, Qt::Key_Escape);
            else if (ending == QLatin1String("close"))
                dialog->close();
            else
                dialog->reject();
        });
        ConsentDialog dialog(ConsentRequest{QStringLiteral("kill_by_port"), {}, {}, {}, {}});
        dialog.exec();
        // Confirms that the driver met the dialog; without this, a refusal row could pass although
        // its action was never carried out.
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(dialog.granted(), granted);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestConsentDialog)
#include "tst_consentdialog.moc"
