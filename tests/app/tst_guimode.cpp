#include "app/GuiMode.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QFontDatabase>
#include <QLibraryInfo>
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

    void qtsChineseTextsAreInstalled()
    {
        QVERIFY(installQtTranslation(*qApp, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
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
