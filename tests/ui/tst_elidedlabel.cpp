#include "gui/ElidedLabel.h"
#include "support/GuiTestMain.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPushButton>

using namespace tamberlode;

class TestElidedLabel : public QObject {
    Q_OBJECT

private:
    static void askForToolTip(QWidget* widget)
    {
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(widget, &event);
    }

private slots:
    // A text that does not fit is drawn cut and shown whole in the tool tip, also after a new
    // text arrives between two paints; once it fits again the caller's own tip is back.
    void cutTextIsWholeInItsToolTip()
    {
        const QString whole = QStringLiteral("枚举失败: 当前平台不支持启动项管理");
        ElidedLabel label(whole);
        label.setToolTip(QStringLiteral("own tip"));
        label.resize(label.fontMetrics().horizontalAdvance(whole) / 2, 20);
        askForToolTip(&label);
        QVERIFY(label.isElided());
        QVERIFY(label.shownText().endsWith(QStringLiteral("…")));
        QCOMPARE(label.text(), whole);
        QCOMPARE(label.toolTip(), whole);

        label.setText(QStringLiteral("短"));
        askForToolTip(&label);
        QVERIFY(!label.isElided());
        QCOMPARE(label.toolTip(), QStringLiteral("own tip"));
    }

    // Beside buttons in a row too narrow for all, the label gives way and the buttons keep
    // the width their text needs.
    void givesWayToTheButtonsBesideIt()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* label = new ElidedLabel(QStringLiteral("点击「开始扫描」开始查找大文件"), &row);
        layout->addWidget(label, 1);
        QList<QPushButton*> buttons;
        for (int i = 0; i < 4; ++i) {
            buttons << new QPushButton(QStringLiteral("复制文件详情"), &row);
            layout->addWidget(buttons.last());
        }
        int buttonsWidth = 0;
        for (const QPushButton* button : std::as_const(buttons))
            buttonsWidth += button->sizeHint().width() + layout->spacing();
        row.resize(buttonsWidth + label->minimumSizeHint().width() + 2 * layout->contentsMargins().left(), 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        for (const QPushButton* button : std::as_const(buttons))
            QCOMPARE(button->width(), button->sizeHint().width());
        QVERIFY(label->isElided());
        QVERIFY(label->width() >= label->minimumSizeHint().width());
        QVERIFY(label->minimumSizeHint().width() < label->sizeHint().width());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
