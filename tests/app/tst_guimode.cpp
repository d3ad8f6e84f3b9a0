#include "app/GuiMode.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QFontDatabase>
#include <QFile>
#include <QTemporaryDir>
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
};

TAMBERLODE_GUI_TEST_MAIN(TestGuiMode)
#include "tst_guimode.moc"
