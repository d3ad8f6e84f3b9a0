/*
 * Checks that applyToolTipStyle adds the tool tip rule to widgets that have a style sheet, and
 * that it does so without changing how they look. The first test compares style sheet texts after
 * one and two calls; the second shows a real tool tip and reads its background colour.
 */
#include "gui/ToolTipStyle.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"

#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

using namespace tamberlode;

class TestToolTipStyle : public QObject {
    Q_OBJECT

private slots:
    void styledWidgetsGetTheRuleOnce()
    {
        QWidget root;
        root.setStyleSheet(QStringLiteral("QWidget#root { border: 1px solid red; }"));
        auto* styled = new QLabel(QStringLiteral("styled"), &root);
        styled->setStyleSheet(QStringLiteral("QLabel { color: #123456; }"));
        // Sits one level deeper and has no sheet, and must still have none afterwards.
        auto* plain = new QLabel(QStringLiteral("plain"), new QWidget(&root));
        auto* hasOwn = new QLabel(&root);
        hasOwn->setStyleSheet(QStringLiteral("QToolTip { color: red; }"));

        applyToolTipStyle(&root);
        const QString once = styled->styleSheet();
        // The second call has to notice the rule that is already there and leave the text as it
        // was.
        applyToolTipStyle(&root);
        QCOMPARE(styled->styleSheet(), once);
        QCOMPARE(once.count(QStringLiteral("QToolTip")), 1);
        QVERIFY(once.startsWith(QStringLiteral("QLabel { color: #123456; }")));
        QVERIFY(once.contains(QStringLiteral("QToolTip { background-color: #0F172A; color: #F8FAFC; border: none; "
                                             "border-radius: 6px; padding: 6px 10px; }")));
        QCOMPARE(root.styleSheet().count(QStringLiteral("QToolTip")), 1);
        QVERIFY(plain->styleSheet().isEmpty());
        QCOMPARE(hasOwn->styleSheet(), QStringLiteral("QToolTip { color: red; }"));
        // A null root must be accepted; the test passes if the call returns.
        applyToolTipStyle(nullptr);
    }

    // A rule after bare declarations is dropped by Qt's parser, so such widgets would show
    // their tool tips in their own colours; they get the rule and keep their look.
    void bareDeclarationsKeepTheirLookAndGetTheRule()
    {
        QWidget root;
        auto* layout = new QVBoxLayout(&root);
        auto* label = new QLabel(QStringLiteral("状态"), &root);
        label->setStyleSheet(QStringLiteral("background: #FF0000; color: #00FF00;"));
        layout->addWidget(label);
        new QLabel(QStringLiteral("子"), label); // bare declarations reach children too
        root.resize(120, 60);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        // The whole window is compared before and after, which covers the child label that takes
        // its colours from its parent's bare declarations.
        const QImage before = root.grab().toImage();
        applyToolTipStyle(&root);
        QCOMPARE(root.grab().toImage(), before);

        QToolTip::showText(label->mapToGlobal(QPoint(2, 2)), QStringLiteral("提示文字"), label);
        QWidget* tip = nullptr;
        // The tip may appear a little after showText, so the lookup is repeated until it finds one
        // or times out.
        QTRY_VERIFY((tip = shownToolTip()));
        const QImage picture = tip->grab().toImage();
        // Two pixels below the top edge is inside the 6 px padding and so above the text, and the
        // middle of the width is away from the rounded corners.
        QCOMPARE(test::WidgetShot::colorAt(picture, QPoint(picture.width() / 2, 2)), QStringLiteral("#0F172A"));
        QToolTip::hideText();
    }

private:
    static QWidget* shownToolTip()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // QTipLabel is private to Qt, so it can only be recognised by its class name.
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestToolTipStyle)
#include "tst_tooltipstyle.moc"
