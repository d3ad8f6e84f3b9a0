/*
 * Calls clipboardreport::copy() twice on one label, first with its default look and then with a
 * colour and style of its own, and checks the clipboard, the message and the styled label after
 * each.
 */
#include "gui/ClipboardReport.h"
#include "support/GuiTestMain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

using namespace tamberlode;

class TestClipboardReport : public QObject {
    Q_OBJECT

private slots:
    // The whole report lands on the clipboard and the status line says so in the page's look.
    void copyPutsTheReportOnTheClipboardAndConfirms()
    {
        QLabel status;
        // The %1 must come through untouched, in the report and in the message.
        const QString report = QStringLiteral("进程: a%1.exe\nPID: 7\n");
        clipboardreport::copy(&status, report, QStringLiteral("已复制进程详情: a%1.exe"));
        QCOMPARE(QGuiApplication::clipboard()->text(), report);
        QCOMPARE(status.text(), QStringLiteral("已复制进程详情: a%1.exe"));
        // The label is never shown, so the style has to be applied by hand before its palette is
        // read.
        status.ensurePolished();
        QCOMPARE(status.palette().color(QPalette::WindowText), QColor(QLatin1String(themeColorSuccess())));

        clipboardreport::copy(&status, QStringLiteral("C:/a"), QStringLiteral("已复制 1 个目标路径"),
                              themeColorAccent(), {12, true});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C:/a"));
        QCOMPARE(status.text(), QStringLiteral("● 已复制 1 个目标路径"));
        status.ensurePolished();
        QCOMPARE(status.font().pixelSize(), 12);
        QCOMPARE(status.palette().color(QPalette::WindowText), QColor(QLatin1String(themeColorAccent())));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestClipboardReport)
#include "tst_clipboardreport.moc"
