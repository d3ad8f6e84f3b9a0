// The GUI program on a real X server (Xvfb): the picture mode and the start out of sight.
// Each check runs the program under an X server of its own, where this program starts itself again as a probe
// that looks at the screen beside the GUI.

#include "support/ChildProcess.h"
#include "support/GuiConsentProbe.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tamberlode;

namespace {

const char* const kProbeVariable = "TAMBERLODE_SCREEN_PROBE";
// Bounds of waits for a condition, wide enough for a sanitizer build on a busy machine.
constexpr int kStartMs = 60000;
// A window the GUI shows is drawn soon after its event loop runs; one that has not appeared
// by then is taken as not shown (absence can only be seen by looking for a while).
constexpr int kDrawnMs = 3000;

// Runs `arguments` under a fresh Xvfb with the xcb platform; the exit code, or -1.
int runUnderXvfb(const QStringList& arguments, QByteArray* output, int timeoutMs = 2 * kStartMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TAMBERLODE_XVFB_SESSION), QStringList{"1600x1000x24"} + arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    *output = process.readAll();
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Whether anything but the empty black root is on the screen.
bool screenShowsAWindow()
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int y = 0; y < screen.height(); y += 8) {
        for (int x = 0; x < screen.width(); x += 8) {
            if (qGray(screen.pixel(x, y)) > 32)
                return true;
        }
    }
    return false;
}

// Whether the GUI's window asked to start minimised (an X client says so in its WM_HINTS; the
// bare server shows it all the same, having no window manager to keep it in a task bar).
bool windowStartsIconic()
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
    if (!tree.waitForFinished(10000))
        return false;
    // The main window is the one of the program's window class; its first word is its id.
    for (const QByteArray& line : tree.readAllStandardOutput().split('\n')) {
        if (!line.contains(R"(("tamber-lode" "TamberLode"))"))
            continue;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {"-id", QString::fromLatin1(line.trimmed().split(' ').first()), "WM_HINTS"});
        if (xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("Initial state is Iconic"))
            return true;
    }
    return false;
}

// Probe mode: starts the GUI with the given arguments on this display, waits until its event
// loop runs (by then it has shown its window or decided not to), prints whether a window
// appeared and whether it is minimised, and ends the GUI.
int probeScreen(const QStringList& guiArguments)
{
    test::ChildProcess gui;
    if (!gui.start(QStringLiteral("tamber-lode"), guiArguments))
        return 3;
    const bool running =
        QTest::qWaitFor([&gui] { return test::GuiConsentProbe::eventLoopAnswers() || gui.waitForExit(0); }, kStartMs)
        && !gui.waitForExit(0);
    const bool shown = running && QTest::qWaitFor(screenShowsAWindow, kDrawnMs);
    std::printf("running=%d shown=%d iconic=%d\n", int(running), int(shown), int(shown && windowStartsIconic()));
    return 0;
}

} // namespace

class TestGuiShot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // xvfb is on the package list: without it the install is broken, not the test optional.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
                 "Xvfb is not installed (scripts/install-deps installs it)");
        test::TestSandbox::markUpdateCheckedNow();
    }

    void shotWritesThePictureAndQuits()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("shot.png"));
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(
            runUnderXvfb({test::ChildProcess::builtProgram(QStringLiteral("tamber-lode")), "--shot", path}, &output),
            0);
        QVERIFY2(clock.elapsed() >= 1400, "the picture waits for 900 + 500 ms");
        const QImage picture(path);
        QVERIFY2(!picture.isNull(), output.constData());
        QCOMPARE(picture.size(), QSize(1320, 800));
    }

    void unwritablePathStillQuits()
    {
        QByteArray output;
        const QString path = QStringLiteral("/nonexistent-folder/shot.png");
        QCOMPARE(runUnderXvfb({test::ChildProcess::builtProgram(QStringLiteral("tamber-lode")), "--shot", path,
                               "--panel", "no-such-panel"},
                              &output),
                 0);
        QVERIFY(!QFile::exists(path));
    }

    void windowAppearsOnlyWhenAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("seen");
        // Xvfb has no tray: a window kept out of sight waits minimised instead of vanishing.
        QTest::newRow("minimized") << QStringList{"--minimized"} << QByteArray("running=1 shown=1 iconic=1");
        QTest::newRow("minimized with panel")
            << QStringList{"--minimized", "--panel", "monitor"} << QByteArray("running=1 shown=1 iconic=1");
        QTest::newRow("plain start") << QStringList() << QByteArray("running=1 shown=1 iconic=0");
    }

    void windowAppearsOnlyWhenAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, seen);
        QByteArray output;
        qputenv(kProbeVariable, arguments.join(QLatin1Char('\n')).toUtf8().prepend("probe:"));
        const int code = runUnderXvfb({QCoreApplication::applicationFilePath()}, &output);
        qunsetenv(kProbeVariable);
        QCOMPARE(code, 0);
        QVERIFY2(output.contains(seen), output.constData());
    }
};

// As a probe the program is no test: it only reports what the screen shows.
int main(int argc, char** argv)
{
    const QByteArray probe = qgetenv(kProbeVariable);
    if (probe.startsWith("probe:")) {
        QGuiApplication app(argc, argv);
        const QString list = QString::fromUtf8(probe.mid(6));
        return probeScreen(list.isEmpty() ? QStringList() : list.split(QLatin1Char('\n')));
    }
    test::TestSandbox sandbox;
    QCoreApplication app(argc, argv);
    applyApplicationIdentity();
    TestGuiShot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guishot.moc"
