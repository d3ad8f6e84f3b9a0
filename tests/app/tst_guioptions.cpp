#include "app/GuiOptions.h"
#include "support/TestMain.h"

using namespace tamberlode;

class TestGuiOptions : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("panel");
        QTest::newRow("none") << QStringList() << false << ""
                              << "";
        QTest::newRow("minimized") << QStringList({"--minimized"}) << true << ""
                                   << "";
        QTest::newRow("shot and panel") << QStringList({"--shot", "a.png", "--panel", "monitor"}) << false << "a.png"
                                        << "monitor";
        QTest::newRow("shot last") << QStringList({"--minimized", "--shot"}) << true << ""
                                   << "";
        QTest::newRow("panel last keeps earlier") << QStringList({"--panel", "x", "--panel"}) << false << ""
                                                  << "x";
        QTest::newRow("later replaces") << QStringList({"--shot", "a.png", "--shot", "b.png"}) << false << "b.png"
                                        << "";
        QTest::newRow("value is also read as option") << QStringList({"--shot", "--minimized"}) << true << "--minimized"
                                                      << "";
        QTest::newRow("value naming another option") << QStringList({"--panel", "--shot", "s.png"}) << false << "s.png"
                                                     << "--shot";
        QTest::newRow("unknown ignored") << QStringList({"--verbose", "x", "--mcp"}) << false << ""
                                         << "";
        QTest::newRow("exact match only") << QStringList({"--Minimized", "--shot=a.png"}) << false << ""
                                          << "";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimized);
        QFETCH(QString, shot);
        QFETCH(QString, panel);
        const GuiOptions options = GuiOptions::parse(arguments);
        QCOMPARE(options.minimized, minimized);
        QCOMPARE(options.shotPath, shot);
        QCOMPARE(options.panelId, panel);
    }

    void showsWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("startMinimizedSetting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain") << QStringList() << false << true;
        QTest::newRow("setting") << QStringList() << true << false;
        QTest::newRow("flag") << QStringList({"--minimized"}) << false << false;
        QTest::newRow("panel without shot") << QStringList({"--panel", "monitor"}) << false << true;
        QTest::newRow("shot beats flag") << QStringList({"--minimized", "--shot", "a.png"}) << false << true;
        QTest::newRow("shot beats setting") << QStringList({"--shot", "a.png"}) << true << true;
    }

    void showsWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, startMinimizedSetting);
        QFETCH(bool, shown);
        QCOMPARE(GuiOptions::parse(arguments).showsWindow(startMinimizedSetting), shown);
    }
};

TAMBERLODE_TEST_MAIN(TestGuiOptions)
#include "tst_guioptions.moc"
