// tamber-lode started as a child with arguments a new user tries first: the usage, an argument
// it does not know, and a picture asked for where there is no display.

#include "support/ChildProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

using namespace tamberlode;

namespace {

// The initial values stand for a run that did not start or did not end in time. CrashExit and -1
// match no expected result, so such a run fails the test at its first comparison.
struct Outcome {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
    QString error;
};

// Runs the GUI program to its end; with `display` false, as on a machine without one: the
// default platform plug-in and no display to connect to.
Outcome run(const QStringList& arguments, bool display)
{
    // Declared outside the if so that they last until the function returns: the child takes its
    // environment from this process when it starts.
    std::unique_ptr<test::ScopedEnvironmentVariable> platform, x11, wayland;
    if (!display) {
        platform = std::make_unique<test::ScopedEnvironmentVariable>("QT_QPA_PLATFORM", QByteArray());
        x11 = std::make_unique<test::ScopedEnvironmentVariable>("DISPLAY", QByteArray());
        wayland = std::make_unique<test::ScopedEnvironmentVariable>("WAYLAND_DISPLAY", QByteArray());
    }
    test::ChildProcess gui;
    Outcome outcome;
    // Both failures return the untouched Outcome; the wait is limited to 30 seconds so that a
    // hanging program cannot block the test.
    if (!gui.start(QStringLiteral("tamber-lode"), arguments) || !gui.waitForExit(30000))
        return outcome;
    outcome.status = gui.exitStatus();
    outcome.code = gui.exitCode();
    outcome.output = QString::fromUtf8(gui.remainingOutput());
    outcome.error = QString::fromUtf8(gui.standardError());
    return outcome;
}

} // namespace

class TestGuiArguments : public QObject {
    Q_OBJECT

private slots:
    void endsWithAClearWord_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("usageLines"); // each described on exactly one line of the output
        QTest::addColumn<QStringList>("errorTexts");
        const QStringList everyArgument{"--minimized", "--shot", "--panel", "--mcp-stdio", "--mcp-http", "--help"};
        QTest::newRow("--help") << QStringList{"--help"} << true << 0 << everyArgument << QStringList();
        // Help wins over the options around it: the program prints the usage and ends with 0
        // instead of starting minimized.
        QTest::newRow("-h among options")
            << QStringList{"--minimized", "-h"} << true << 0 << everyArgument << QStringList();
        // The usage must come out even where no window could be opened.
        QTest::newRow("help without a display")
            << QStringList{"--help"} << false << 0 << everyArgument << QStringList();
        // Code 2 stands for a wrong argument. The message has to quote it and point to --help.
        QTest::newRow("unknown alone") << QStringList{"--verbose"} << true << 2 << QStringList()
                                       << QStringList{"unknown argument '--verbose'", "--help"};
        // The word "monitor" belongs to --panel and is accepted; only "stray" is left over and
        // must be the one named.
        QTest::newRow("unknown after options") << QStringList{"--minimized", "--panel", "monitor", "stray"} << true << 2
                                               << QStringList() << QStringList{"unknown argument 'stray'", "--help"};
        // The arguments are valid here but cannot be carried out, so the code is 1, not 2, and the
        // message names a setting that works without a display.
        QTest::newRow("shot without a display")
            << QStringList{"--shot", QDir::temp().filePath("never.png")} << false << 1 << QStringList()
            << QStringList{"needs a display", "QT_QPA_PLATFORM=offscreen"};
    }

    void endsWithAClearWord()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, code);
        QFETCH(QStringList, usageLines);
        QFETCH(QStringList, errorTexts);
        const Outcome outcome = run(arguments, display);
        // Qt aborts the process when no platform plug-in can start, so the rows without a display
        // pass only if the program ends before that.
        QCOMPARE(outcome.status, QProcess::NormalExit); // never an abort
        QCOMPARE(outcome.code, code);
        const QStringList lines = outcome.output.split('\n');
        for (const QString& argument : usageLines) {
            // Only lines that begin with the argument count, after their indentation; a mention
            // further along in another option's description does not.
            const qsizetype described = std::count_if(
                lines.cbegin(), lines.cend(), [&](const QString& line) { return line.trimmed().startsWith(argument); });
            QVERIFY2(described == 1, qPrintable(argument + " in:\n" + outcome.output));
        }
        for (const QString& text : errorTexts)
            QVERIFY2(outcome.error.contains(text), qPrintable(outcome.error));
        // Holds for every row, though just the last one names this file: a refused picture must
        // leave nothing behind.
        QVERIFY(!QFile::exists(QDir::temp().filePath("never.png")));
    }
};

TAMBERLODE_TEST_MAIN(TestGuiArguments)
#include "tst_guiarguments.moc"
