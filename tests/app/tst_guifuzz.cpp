// Random input for the real program on a real X server: it starts on one page (reached through
// the command palette, or through the sidebar for the pages only the sidebar lists), or with the
// command palette open, or on the settings page with its dialogs, gets a few hundred keys and
// clicks from a fixed seed, and must neither end, nor report a sanitizer finding, nor leave its
// event loop without an answer for 2 s. Runs one start per test case, seeds in turn.
//
// Chosen by the environment (the ctest runs set the first): TAMBERLODE_FUZZ_START (a page id,
// "palette" or "settings-dialogs"), TAMBERLODE_FUZZ_SEEDS (comma-separated, default "1,2"),
// TAMBERLODE_FUZZ_ACTIONS (per seed, default 200). DISPLAY must be an X server of its own.

#include "support/ChildProcess.h"
#include "support/GuiConsentProbe.h"
#include "support/ImageProbe.h"
#include "support/TestMain.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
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

// The pages the palette does not list, by the label the sidebar's search finds each under.
const QList<std::pair<QString, QString>> kSidebarWay{{"junk-clean", "垃圾清理"},
                                                     {"oplog", "操作记录"},
                                                     {"env-editor", "环境变量"},
                                                     {"virus-scan", "病毒扫描"},
                                                     {"clipboard", "剪贴板历史"}};

// The window's fixed frame: a 200 px sidebar with its search field below a 40 px logo strip
// and the settings row at its foot, the page's floating controls in the top 40 px beside it,
// and a 24 px status bar, whose figures change by themselves, along the bottom.
constexpr int kSidebarWidth = 200;
constexpr int kSearchFieldY = 56;
constexpr int kTopStrip = 40;
constexpr int kStatusBarHeight = 24;
constexpr int kSettingsRowStrip = 60;

// The start the environment names (the ctest runs name one each).
QString startFromEnvironment()
{
    return qEnvironmentVariable("TAMBERLODE_FUZZ_START", QStringLiteral("unlocker"));
}

QString labelIn(const QList<std::pair<QString, QString>>& way, const QString& pageId)
{
    for (const auto& [id, label] : way) {
        if (id == pageId)
            return label;
    }
    return {};
}

// The label the sidebar's search finds `start` under, when only the sidebar lists it.
QString sidebarLabelOf(const QString& start)
{
    return labelIn(kSidebarWay, start);
}

// The palette label typed to reach `start`, when the palette leads there.
QString paletteLabelOf(const QString& start)
{
    if (start == QLatin1String("unlocker") || start == QLatin1String("palette"))
        return {};
    return labelIn(kPaletteWay, start == QLatin1String("settings-dialogs") ? QStringLiteral("settings") : start);
}

// The palette command that leads to `start`, as the palette records it once used.
QString paletteIdOf(const QString& start)
{
    if (start == QLatin1String("settings") || start == QLatin1String("settings-dialogs"))
        return QStringLiteral("app.open-settings");
    if (paletteLabelOf(start).isEmpty())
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

QImage shotOf(const Window& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, window.x, window.y, window.width, window.height).toImage();
}

// Where the shown page is drawn, in window coordinates.
QRect pageArea(const Window& window)
{
    return QRect(kSidebarWidth, kTopStrip, window.width - kSidebarWidth, window.height - kTopStrip - kStatusBarHeight);
}

// The window once its page is drawn: two pictures a moment apart show the same page.
QImage settledShot(const Window& window)
{
    QImage shot = shotOf(window);
    for (int tries = 0; tries < 30; ++tries) {
        QTest::qWait(300);
        QImage next = shotOf(window);
        if (test::differingPixels(shot, next, pageArea(window)) == 0)
            return next;
        shot = next;
    }
    return shot;
}

// Whether a sidebar row opened another page than the start page, and not the settings row:
// the page area has changed in a good part, while the foot of the sidebar, where the settings
// row stands outside the search, looks as it did at the start (neither marked nor focused).
bool sidebarRowOpened(const QImage& start, const QImage& now, const Window& window)
{
    const QRect page = pageArea(window);
    const QRect foot(0, window.height - kStatusBarHeight - kSettingsRowStrip, kSidebarWidth, kSettingsRowStrip);
    return test::differingPixels(start, now, page) > page.width() * page.height() / 100
        && test::differingPixels(start, now, foot) == 0;
}

// Gives each character of `text` that the X server's keyboard map lacks a keycode of its own.
// Otherwise xdotool binds a spare keycode for such a character and unbinds it right after the
// key, and a program slow to read its input (a sanitizer build) sees the key unbound and loses
// the character. One spare keycode stays free for xdotool.
bool bindMissingCharacters(const QString& text)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(connection.get(),
                                       xcb_get_keyboard_mapping(connection.get(), setup->min_keycode, count), nullptr),
        std::free);
    if (!map)
        return false;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perKeycode = map->keysyms_per_keycode;
    QSet<xcb_keysym_t> present;
    QList<xcb_keycode_t> spare;
    for (int index = 0; index < count; ++index) {
        bool empty = true;
        for (int level = 0; level < perKeycode; ++level) {
            if (const xcb_keysym_t keysym = keysyms[index * perKeycode + level]) {
                present.insert(keysym);
                empty = false;
            }
        }
        if (empty)
            spare.append(xcb_keycode_t(setup->min_keycode + index));
    }
    for (const char32_t character : text.toUcs4()) {
        const xcb_keysym_t keysym = character < 0x100 ? character : 0x01000000 | character; // the Unicode keysym
        if (present.contains(keysym))
            continue;
        if (spare.size() < 2)
            return false;
        xcb_change_keyboard_mapping(connection.get(), 1, spare.takeFirst(), 1, &keysym);
        present.insert(keysym);
    }
    // The binding is in place before any program reads the map.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    return !xcb_connection_has_error(connection.get());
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

    // Reaches the starting point through the palette or the sidebar, as a user would.
    void goTo(const QString& start, const Window& window)
    {
        xdotool({"windowfocus", window.id});
        xdotool({"mousemove", QString::number(window.x + window.width / 2), QString::number(window.y + 20)});
        if (start == QLatin1String("unlocker"))
            return;
        // The sidebar's search leaves the page's row alone in its group; Tab reaches it after
        // the group's header, and Space opens it.
        if (const QString label = sidebarLabelOf(start); !label.isEmpty()) {
            xdotool({"mousemove", QString::number(window.x + kSidebarWidth / 2),
                     QString::number(window.y + kSearchFieldY), "click", "1", "sleep", "0.3", "type", "--delay", "30",
                     label});
            xdotool({"sleep", "0.3", "key", "Tab", "Tab", "space", "sleep", "0.5"});
            return;
        }
        if (const QString label = paletteLabelOf(start); !label.isEmpty()) {
            xdotool({"key", "ctrl+shift+p", "sleep", "0.5", "type", "--delay", "30", label});
            xdotool({"sleep", "0.3", "key", "Return", "sleep", "0.5"});
        }
        if (start == QLatin1String("palette"))
            xdotool({"key", "ctrl+shift+p", "sleep", "0.5"});
    }

private slots:
    void initTestCase()
    {
        test::TestSandbox::markUpdateCheckedNow();
        fillHome(test::TestSandbox::current()->root());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server of its own (tests/support/xvfb_session)");
        QVERIFY2(xdotool({"version"}), "xdotool is missing");
        const QString start = startFromEnvironment();
        QVERIFY2(bindMissingCharacters(sidebarLabelOf(start) + paletteLabelOf(start)),
                 "no spare keycodes to type the page's name with");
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
        const QString start = startFromEnvironment();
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
        const bool fromSidebar = !sidebarLabelOf(start).isEmpty();
        const QImage startPage = fromSidebar ? settledShot(*window) : QImage();
        goTo(start, *window);
        if (const QString used = paletteIdOf(start); !used.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(recentCommands().contains(used),
                                      qPrintable(failure("the palette did not open " + start)), 10000);
        if (fromSidebar)
            QTRY_VERIFY2_WITH_TIMEOUT(sidebarRowOpened(startPage, shotOf(*window), *window),
                                      qPrintable(failure("the sidebar did not open " + start)), 10000);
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

TAMBERLODE_TEST_MAIN_WITH_APP(QGuiApplication, TestGuiFuzz)
#include "tst_guifuzz.moc"
