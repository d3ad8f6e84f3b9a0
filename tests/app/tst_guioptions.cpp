/*
 * Checks how GuiOptions turns a command line into start-up choices, and which of these choices win
 * over the stored start-minimised setting. Each test is a pair: the function ending in _data fills
 * a table, and Qt Test runs the function of the same name once per row, fetching the columns by
 * name. No state passes between rows, as each one parses its own argument list.
 */
#include "app/GuiOptions.h"
#include "support/TestMain.h"

using namespace tamberlode;

class TestGuiOptions : public QObject {
    Q_OBJECT

private slots:
    // An empty string in the shot or panel column means the option was absent or had no value
    // after it. Rows with a help option belong in helpIsReadAnywhere_data(), since parse() expects
    // helpRequested to be false for each row.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("none") << QStringList() << false << ""
                              << "" << QStringList();
        QTest::newRow("minimized") << QStringList({"--minimized"}) << true << ""
                                   << "" << QStringList();
        QTest::newRow("shot and panel") << QStringList({"--shot", "a.png", "--panel", "monitor"}) << false << "a.png"
                                        << "monitor" << QStringList();
        // A trailing --shot has no value to take: the path stays empty, and the option is still
        // not listed as unknown.
        QTest::newRow("shot last") << QStringList({"--minimized", "--shot"}) << true << ""
                                   << "" << QStringList();
        QTest::newRow("panel last keeps earlier") << QStringList({"--panel", "x", "--panel"}) << false << ""
                                                  << "x" << QStringList();
        QTest::newRow("later replaces") << QStringList({"--shot", "a.png", "--shot", "b.png"}) << false << "b.png"
                                        << "" << QStringList();
        // Taking a value does not consume it: --minimized becomes the shot path and also sets the
        // flag.
        QTest::newRow("value is also read as option") << QStringList({"--shot", "--minimized"}) << true << "--minimized"
                                                      << "" << QStringList();
        // The panel is "--shot", and that same argument then acts as an option and takes s.png, so
        // nothing is left over as unknown.
        QTest::newRow("value naming another option") << QStringList({"--panel", "--shot", "s.png"}) << false << "s.png"
                                                     << "--shot" << QStringList();
        // x is taken by --panel, while y follows no option and is reported. Unknown arguments keep
        // their command-line order.
        QTest::newRow("unknown, values taken")
            << QStringList({"--verbose", "--panel", "x", "y", "--mcp"}) << false << ""
            << "x" << QStringList({"--verbose", "y", "--mcp"});
        QTest::newRow("exact match only") << QStringList({"--Minimized", "--shot=a.png"}) << false << ""
                                          << "" << QStringList({"--Minimized", "--shot=a.png"});
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimized);
        QFETCH(QString, shot);
        QFETCH(QString, panel);
        QFETCH(QStringList, unknown);
        const GuiOptions options = GuiOptions::parse(arguments);
        QCOMPARE(options.minimized, minimized);
        QCOMPARE(options.shotPath, shot);
        QCOMPARE(options.panelId, panel);
        QCOMPARE(options.unknownArguments, unknown);
        QVERIFY(!options.helpRequested);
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
        // A screenshot needs the window, so --shot wins over both the flag and, in the next row,
        // the setting.
        QTest::newRow("shot beats flag") << QStringList({"--minimized", "--shot", "a.png"}) << false << true;
        QTest::newRow("shot beats setting") << QStringList({"--shot", "a.png"}) << true << true;
    }

    void showsWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, startMinimizedSetting);
        QFETCH(bool, shown);
        QCOMPARE(GuiOptions::parse(arguments).showsWindow(startMinimizedSetting), shown);
        // Without a tray icon, a window that is not shown waits minimised in the task bar.
        QCOMPARE(GuiOptions::parse(arguments).minimizesToTaskBar(startMinimizedSetting, false), !shown);
        // With a tray icon the window never goes to the task bar, whether it is shown or not.
        QVERIFY(!GuiOptions::parse(arguments).minimizesToTaskBar(startMinimizedSetting, true));
    }

    void helpIsReadAnywhere_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::newRow("--help") << QStringList({"--help"}) << true;
        QTest::newRow("-h after an option") << QStringList({"--minimized", "-h"}) << true;
        QTest::newRow("as a value, also an option") << QStringList({"--shot", "--help"}) << true;
        QTest::newRow("other spelling") << QStringList({"-help"}) << false;
    }

    void helpIsReadAnywhere()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, help);
        const GuiOptions options = GuiOptions::parse(arguments);
        QCOMPARE(options.helpRequested, help);
        // This equality holds because no row mixes a help option with an unknown argument: "-help"
        // is itself the unknown one. A row with both would need its own column.
        QCOMPARE(options.unknownArguments.isEmpty(), help);
    }
};

TAMBERLODE_TEST_MAIN(TestGuiOptions)
#include "tst_guioptions.moc"
