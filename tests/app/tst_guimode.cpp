#include "app/Application.h"
#include "app/GuiMode.h"
#include "gui/ConsentDialog.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

using namespace tamberlode;
using tamberlode::test::MessageRecorder;

class TestGuiMode : public QObject {
    Q_OBJECT

private slots:
    void uiFontIsThirteenPixelsAntialiased()
    {
        const QFont font = uiFont();
        QCOMPARE(font.family(), QStringLiteral("Microsoft YaHei UI"));
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(int(font.styleStrategy()), int(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    }

    // Without a font for Chinese every label of the GUI is a row of boxes, and nothing else
    // would notice.
    void aFontForChineseIsInstalled()
    {
        QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
                 "no font with Simplified Chinese glyphs (install fonts-wqy-microhei)");
    }

    // The program carries them itself rather than relying on Qt's files on the machine.
    void qtsChineseTextsAreInstalled()
    {
        QVERIFY(QFile::exists(QStringLiteral(":/i18n/qtbase_zh_CN.qm")));
        QVERIFY(installQtTranslation(*qApp, QStringLiteral(":/i18n")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        qDeleteAll(qApp->findChildren<QTranslator*>());
    }

    void missingTranslationWarnsOnce()
    {
        QTemporaryDir empty;
        MessageRecorder log;
        QVERIFY(!installQtTranslation(*qApp, empty.path()));
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("qtbase_zh_CN.qm 加载失败 — 标准按钮将回退英文")), 1);
        QCOMPARE(log.messages().size(), 1);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // With the main window hidden in the tray, answering a dialog closes the last visible
    // window; the program must keep running until it is told to quit.
    void closingTheLastWindowKeepsTheProgramRunning()
    {
        QWidget mainWindow;
        mainWindow.show();
        mainWindow.hide();
        ConsentDialog dialog({QStringLiteral("kill_process"), {}, {}, {}, {}});
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.show();
            QTimer::singleShot(50, &dialog, &QWidget::close); // as the title bar's close button does
        });
        QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 7); // ended by the explicit exit, not by the closed dialog
    }
};

// The GUI mode's own application object.
TAMBERLODE_TEST_MAIN_WITH_APP(tamberlode::Application, TestGuiMode)
#include "tst_guimode.moc"
