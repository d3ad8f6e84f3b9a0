// Times the main window against a bare Qt Widgets window (bare_window) started the same way:
// the first frame on the screen and the whole --shot run of each, in alternating rounds
// (ours, bare, ours, bare, …; the first round of each only warms the caches), then the theme
// switch of the real window in a separate process. Lower is better; a ratio is ours / bare.
//
// Run it on an X display of its own, as the tests do:
//   xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb build/bench/window_bench
//       [--rounds N] [--switches N] [--program PATH] [--bare PATH]
//
// The first frame is the moment a row of the screen across the window shows anything but the
// black root, probed every 2 ms from here; both programs open their window at the top left.
// A theme switch is timed from the settings change to the end of the synchronous repaint that
// shows it ("visible"), and to the deletion of the old pages that the event loop does next
// ("settled"): until then the window does not answer.

#include "app/Application.h"
#include "app/GuiMode.h"
#include "core/AppIdentity.h"
#include "core/AppPaths.h"
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "guiservices/ActionManager.h"
#include "guiservices/MonitorService.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kProbeRow = 400; // inside both windows, which are 800 pixels high
constexpr int kProbeIntervalMs = 2;
constexpr int kRunTimeoutMs = 60000;

struct Options {
    QString program;
    QString bare;
    int rounds = 5;
    int switches = 8;
};

struct Run {
    bool ok = false;
    double firstFrameSeconds = 0;
    double totalSeconds = 0;
};

struct Stats {
    double min = 0;
    double median = 0;
    double max = 0;
};

Stats statsOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

void printStats(const char* name, const Stats& stats, const char* unit)
{
    std::printf("%-28s min %8.3f  median %8.3f  max %8.3f %s\n", name, stats.min, stats.median, stats.max, unit);
}

// Whether the probe row shows anything but the black root window.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool screenShowsAFrame(QScreen* screen)
{
    const QImage row = screen->grabWindow(0, 0, kProbeRow, screen->geometry().width(), 1).toImage();
    for (int x = 0; x < row.width(); ++x) {
        if ((row.pixel(x, 0) & 0xFFFFFF) != 0)
            return true;
    }
    return false;
}

// A sandbox home for every child, so no run reads or writes the user's settings.
QProcessEnvironment sandboxEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(variable).toLower();
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

Run runShot(const QString& program, const QProcessEnvironment& environment, const QString& picture, QScreen* screen)
{
    QFile::remove(picture);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("--shot"), picture});
    Run run;
    bool finished = false;
    while (!finished && clock.elapsed() < kRunTimeoutMs) {
        if (run.firstFrameSeconds == 0 && screenShowsAFrame(screen))
            run.firstFrameSeconds = double(clock.nsecsElapsed()) / 1e9;
        finished = process.waitForFinished(kProbeIntervalMs);
    }
    run.totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && run.firstFrameSeconds > 0
        && !QImage(picture).isNull();
    return run;
}

// The child side of the theme measurement: the window as the GUI mode builds it, shown, then
// switched between the dark and the light theme. Prints "build <ms>" and one
// "switch <visible ms> <settled ms>" line per switch.
int runThemeSwitches(int argc, char** argv, int switches)
{
    using namespace tamberlode;
    Application app(argc, argv);
    applyApplicationIdentity([] { QGuiApplication::setApplicationDisplayName(kApplicationName); });
    QApplication::setFont(uiFont());
    ensureAppDataDirs();
    // No update check while the switches run.
    QSettings().setValue(QStringLiteral("update/lastCheckAt"), QDateTime::currentMSecsSinceEpoch());
    SettingsService::instance().setThemeMode(QStringLiteral("light"));
    applyTheme();
    MonitorService::instance();

    QElapsedTimer clock;
    clock.start();
    double cpu = threadCpuMs();
    MainWindow window;
    std::printf("build %.1f %.1f\n", double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu);
    std::fflush(stdout);
    window.show();
    clock.restart();
    while ((!window.windowHandle() || !window.windowHandle()->isExposed()) && clock.elapsed() < kRunTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();

    for (int i = 0; i < switches; ++i) {
        clock.restart();
        cpu = threadCpuMs();
        SettingsService::instance().setThemeMode(i % 2 == 0 ? QStringLiteral("dark") : QStringLiteral("light"));
        window.repaint();
        const double visible = double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        std::printf("switch %.1f %.1f %.1f\n", visible, double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu);
        std::fflush(stdout);
    }
    // Through the window's quit action: the window refuses any other close.
    QTimer::singleShot(
        0, &window, [&window] { window.findChild<ActionManager*>()->action(QStringLiteral("app.quit"))->trigger(); });
    return app.exec();
}

bool measureThemeSwitches(const Options& options, const QProcessEnvironment& environment, std::vector<double>* visible,
                          std::vector<double>* settled, double* buildMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--theme-switch"), QString::number(options.switches)});
    if (!process.waitForFinished(kRunTimeoutMs) || process.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3 && fields[0] == "build")
            *buildMs = fields[1].toDouble();
        if (fields.size() == 4 && fields[0] == "switch") {
            visible->push_back(fields[1].toDouble());
            settled->push_back(fields[2].toDouble());
        }
    }
    // The first switch of a process pays for what Qt loads once; it counts like the others
    // here, since a user's first switch pays for it too.
    return !visible->empty();
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    const QString folder = QCoreApplication::applicationDirPath();
    options.program = folder + QStringLiteral("/../tamber-lode");
    options.bare = folder + QStringLiteral("/bare_window");
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        const QString& value = arguments.at(i + 1);
        if (name == QLatin1String("--rounds"))
            options.rounds = std::max(1, value.toInt());
        else if (name == QLatin1String("--switches"))
            options.switches = std::max(1, value.toInt());
        else if (name == QLatin1String("--program"))
            options.program = value;
        else if (name == QLatin1String("--bare"))
            options.bare = value;
    }
    return options;
}

int runBenchmark(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const Options options = parseOptions(QCoreApplication::arguments());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen) {
        std::fputs("window_bench needs an X display of its own: run it under xvfb-run with QT_QPA_PLATFORM=xcb\n",
                   stderr);
        return 2;
    }
    QTemporaryDir home;
    const QProcessEnvironment environment = sandboxEnvironment(home.path());
    const QString picture = home.filePath(QStringLiteral("shot.png"));

    std::vector<double> oursFrame, bareFrame, oursShot, bareShot;
    for (int round = 0; round <= options.rounds; ++round) {
        const Run ours = runShot(options.program, environment, picture, screen);
        const Run bare = runShot(options.bare, environment, picture, screen);
        if (!ours.ok || !bare.ok) {
            std::fprintf(stderr, "round %d failed (ours %d, bare %d)\n", round, int(ours.ok), int(bare.ok));
            return 1;
        }
        if (round == 0)
            continue; // warm-up
        oursFrame.push_back(ours.firstFrameSeconds);
        bareFrame.push_back(bare.firstFrameSeconds);
        oursShot.push_back(ours.totalSeconds);
        bareShot.push_back(bare.totalSeconds);
    }
    std::vector<double> visible, settled;
    double buildMs = 0;
    if (!measureThemeSwitches(options, environment, &visible, &settled, &buildMs)) {
        std::fputs("the theme switch run failed\n", stderr);
        return 1;
    }

    std::printf("%d rounds of each after one warm-up round, %d theme switches\n", options.rounds, options.switches);
    printStats("first_frame_s (ours)", statsOf(oursFrame), "s");
    printStats("first_frame_s (bare)", statsOf(bareFrame), "s");
    printStats("shot_s (ours)", statsOf(oursShot), "s");
    printStats("shot_s (bare)", statsOf(bareShot), "s");
    printStats("theme_switch_visible_ms", statsOf(visible), "ms");
    printStats("theme_switch_settled_ms", statsOf(settled), "ms");
    std::printf("window_build_ms %.1f\n", buildMs);
    const double shotRatio = statsOf(oursShot).median / statsOf(bareShot).median;
    std::printf("first_frame_s %.3f          (target <= 0.6)\n", statsOf(oursFrame).median);
    std::printf("shot_ratio_vs_bare %.3f      (target <= 1.3)\n", shotRatio);
    std::printf("theme_switch_visible_ms %.1f (target <= 800)\n", statsOf(visible).median);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--theme-switch") == 0)
            return runThemeSwitches(argc, argv, std::max(1, QByteArray(argv[i + 1]).toInt()));
    }
    return runBenchmark(argc, argv);
}
