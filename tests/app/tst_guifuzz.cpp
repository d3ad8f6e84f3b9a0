// Random input for the real program on a real X server: it starts on one page (or with the
// command palette open, or on the settings page with its dialogs), gets a few hundred keys and
// clicks from a fixed seed, and must neither end, nor report a sanitizer finding, nor leave its
// event loop without an answer for 2 s. Runs one start per test case, seeds in turn.
//
// Chosen by the environment (the ctest runs set the first): TAMBERLODE_FUZZ_START (a page id,
// "palette" or "settings-dialogs"), TAMBERLODE_FUZZ_SEEDS (comma-separated, default "1,2"),
// TAMBERLODE_FUZZ_ACTIONS (per seed, default 200). DISPLAY must be an X server of its own.

#include "support/ChildProcess.h"
#include "support/GuiConsentProbe.h"
#include "support/TestMain.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <memory>

using namespace tamberlode;

namespace {

constexpr int kBatch = 10; // actions per xdotool call, then the event loop is asked
constexpr int kStepDelayMs = 25;

// Keys as xdotool names them. Letters are left out where they would reach the quit command
// through the palette ("退出 TamberLode", category "App"): typing them there and pressing
// Return would end the program on purpose.
const QStringList kKeys{
    "Up",     "Down",  "Left",   "Right",     "Page_Up", "Page_Down", "Home",   "End",    "Tab", "shift+Tab",
    "Return", "space", "Escape", "BackSpace", "Delete",  "ctrl+c",    "ctrl+v", "ctrl+a", "F5",  "ctrl+shift+p",
    "c",      "f",     "g",      "h",         "i",       "k",         "n",      "s",      "u",   "w",
    "x",      "y",     "z",      "1",         "9"};

// The palette's navigation labels (and the settings entry) by page id.
const QList<std::pair<QString, QString>> kPaletteWay{
    {"unlocker", "文件解锁"}, {"ai-chat", "AI 诊断"},   {"processes", "进程管理"},   {"startup", "启动项管理"},
    {"network", "网络监视"},  {"ports", "端口占用"},    {"services", "服务管理"},    {"tweaks", "系统优化"},
    {"toolbox", "工具箱"},    {"nettools", "网络工具"}, {"uninstaller", "卸载残留"}, {"file-cleanup", "大文件查找"},
    {"monitor", "实时监控"},  {"alerts", "异常告警"},   {"mcp", "MCP Server"},       {"settings", "设置..."}};

// The palette command that leads to `start`, as the palette records it once used.
QString paletteIdOf(const QString& start)
{
    if (start == QLatin1String("settings") || start == QLatin1String("settings-dialogs"))
        return QStringLiteral("app.open-settings");
    if (start == QLatin1String("palette") || start == QLatin1String("unlocker"))
        return {};
    // The file finder's palette entry opens it under its alias.
    return QStringLiteral("nav.") + (start == QLatin1String("file-cleanup") ? QStringLiteral("large-files") : start);
}

// What the program's palette has recorded as used, read afresh from its settings file.
QStringList recentCommands()
{
    QSettings settings;
    settings.sync();
    return settings.value(QStringLiteral("commandbar/mru")).toStringList();
}

bool xdotool(const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return true;
}

// Files for the scanners to find: a large file, duplicates, junk in the Windows-style folders.
void fillHome(const QString& root)
{
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    const QString home = root + QStringLiteral("/home");
    write(home + "/big/video.bin", QByteArray(3 * 1024 * 1024, 'v'));
    for (int i = 0; i < 4; ++i)
        write(home + QStringLiteral("/photos/copy%1.jpg").arg(i), QByteArray(64 * 1024, 'p'));
    write(home + "/docs/notes.txt", "笔记\n");
    const QString local = root + QStringLiteral("/LocalAppData");
    write(local + "/CrashDumps/app.dmp", QByteArray(8192, 'd'));
    write(local + "/Temp/old.tmp", QByteArray(4096, 't'));
    qputenv("LOCALAPPDATA", QFile::encodeName(local));
}

struct Window {
    QString id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::optional<Window> findWindow(qint64 pid)
{
    QByteArray found;
    if (!xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)}, &found))
        return std::nullopt;
    const QList<QByteArray> ids = found.trimmed().split('\n');
    Window window;
    for (const QByteArray& candidate : ids) {
        QByteArray shell;
        if (!xdotool({"getwindowgeometry", "--shell", QString::fromLatin1(candidate)}, &shell))
            continue;
        Window seen;
        seen.id = QString::fromLatin1(candidate);
        for (const QByteArray& line : shell.split('\n')) {
            const QList<QByteArray> pair = line.split('=');
            if (pair.size() != 2)
                continue;
            const int value = pair[1].toInt();
            if (pair[0] == "X")
                seen.x = value;
            else if (pair[0] == "Y")
                seen.y = value;
            else if (pair[0] == "WIDTH")
                seen.width = value;
            else if (pair[0] == "HEIGHT")
                seen.height = value;
        }
        if (seen.width * seen.height > window.width * window.height)
            window = seen; // the main window is the largest of the program's windows
    }
    if (window.width < 100)
        return std::nullopt;
    return window;
}

// One batch of random actions as one chain of xdotool commands.
QStringList randomBatch(QRandomGenerator& random, const Window& window, int count)
{
    QStringList chain;
    for (int i = 0; i < count; ++i) {
        const int kind = random.bounded(10);
        if (kind < 6) {
            chain << "key"
                  << "--clearmodifiers" << kKeys.at(random.bounded(kKeys.size()));
        } else {
            const int x = window.x + random.bounded(window.width);
            const int y = window.y + random.bounded(window.height);
            chain << "mousemove" << QString::number(x) << QString::number(y) << "click" << (kind < 9 ? "1" : "3");
        }
        chain << "sleep" << QString::number(kStepDelayMs / 1000.0, 'f', 3);
    }
    return chain;
}

} // namespace

class TestGuiFuzz : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ChildProcess> m_gui;
    QString m_log; // the program's standard error so far

    const QString& log()
    {
        m_log += QString::fromUtf8(m_gui->standardError());
        return m_log;
    }

    QString failure(const QString& what) { return what + QStringLiteral("\n") + log().right(6000); }

    void startGui()
    {
        m_gui = std::make_unique<test::ChildProcess>();
        QVERIFY2(m_gui->start(QStringLiteral("tamber-lode")), qPrintable(m_gui->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(test::GuiConsentProbe::eventLoopAnswers(), 60000);
    }

    // Reaches the starting point through the palette, as a user would.
    void goTo(const QString& start, const Window& window)
    {
        xdotool({"windowfocus", window.id});
        xdotool({"mousemove", QString::number(window.x + window.width / 2), QString::number(window.y + 20)});
        if (start == QLatin1String("unlocker"))
            return;
        const QString target = start == QLatin1String("settings-dialogs") ? QStringLiteral("settings") : start;
        for (const auto& [id, label] : kPaletteWay) {
            if (id == target) {
                xdotool({"key", "ctrl+shift+p", "sleep", "0.5", "type", "--delay", "30", label});
                xdotool({"sleep", "0.3", "key", "Return", "sleep", "0.5"});
                break;
            }
        }
        if (start == QLatin1String("palette"))
            xdotool({"key", "ctrl+shift+p", "sleep", "0.5"});
    }

private slots:
    void initTestCase()
    {
        test::TestSandbox::markUpdateCheckedNow();
        fillHome(test::TestSandbox::current()->root());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server of its own (xvfb-run)");
        QVERIFY2(xdotool({"version"}), "xdotool is missing");
    }

    void cleanup()
    {
        m_gui.reset();
        m_log.clear();
    }

    void randomInputKeepsTheProgramAnswering_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("actions");
        const QString start = qEnvironmentVariable("TAMBERLODE_FUZZ_START", QStringLiteral("unlocker"));
        const QString seeds = qEnvironmentVariable("TAMBERLODE_FUZZ_SEEDS", QStringLiteral("1,2"));
        const int actions = qEnvironmentVariableIntValue("TAMBERLODE_FUZZ_ACTIONS") > 0
            ? qEnvironmentVariableIntValue("TAMBERLODE_FUZZ_ACTIONS")
            : 200;
        for (const QString& seed : seeds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QTest::addRow("%s seed %s", qPrintable(start), qPrintable(seed.trimmed()))
                << start << seed.trimmed().toUInt() << actions;
        }
    }

    void randomInputKeepsTheProgramAnswering()
    {
        QFETCH(QString, start);
        QFETCH(quint32, seed);
        QFETCH(int, actions);
        startGui();
        const std::optional<Window> window = findWindow(m_gui->processId());
        QVERIFY2(window, "the program shows no window");
        goTo(start, *window);
        if (const QString used = paletteIdOf(start); !used.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(recentCommands().contains(used),
                                      qPrintable(failure("the palette did not open " + start)), 10000);
        QRandomGenerator random(seed);
        for (int done = 0; done < actions; done += kBatch) {
            QStringList batch;
            // On the settings page each batch first presses one of its controls through the
            // focus chain, so its dialogs open and get the batch's input.
            if (start == QLatin1String("settings-dialogs"))
                batch << QStringLiteral("key") << QStringList(1 + random.bounded(30), QStringLiteral("Tab"))
                      << QStringLiteral("Return") << QStringLiteral("sleep") << QStringLiteral("0.3");
            // With the palette, each batch opens it again (a Return or Escape has closed it).
            if (start == QLatin1String("palette"))
                batch << QStringLiteral("key") << QStringLiteral("ctrl+shift+p") << QStringLiteral("sleep")
                      << QStringLiteral("0.3");
            batch += randomBatch(random, *window, std::min(kBatch, actions - done));
            xdotool(batch);
            QVERIFY2(m_gui->isRunning(),
                     qPrintable(failure(QStringLiteral("the program ended after %1 actions").arg(done + kBatch))));
            // The request is refused from the event loop, without a dialog: an answer within
            // 2 s means the loop runs, also under a modal dialog of the program.
            QVERIFY2(test::GuiConsentProbe::eventLoopAnswers(),
                     qPrintable(failure(QStringLiteral("no answer for 2 s after %1 actions").arg(done + kBatch))));
        }
        const QString messages = log();
        static const QRegularExpression finding(
            QStringLiteral("ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:"));
        QVERIFY2(!messages.contains(finding), qPrintable(messages.right(6000)));
        m_gui->terminate();
    }
};

TAMBERLODE_TEST_MAIN(TestGuiFuzz)
#include "tst_guifuzz.moc"
