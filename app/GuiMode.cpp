#include "app/GuiMode.h"

#include "app/Application.h"
#include "app/GuiOptions.h"
#include "core/AppIdentity.h"
#include "core/AppPaths.h"
#include "core/SettingsService.h"
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "guiservices/ActionManager.h"
#include "guiservices/TrayService.h"
#include "platform/DescriptorLimit.h"
#include "platform/SystemThemeWatcher.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QDebug>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace tamberlode {

namespace {

constexpr int kShotPanelDelayMs = 900;
constexpr int kShotPictureDelayMs = 500;
constexpr int kUsageExitCode = 2;
constexpr int kNoDisplayExitCode = 1;

// Lets the window settle, selects the requested panel, lets that settle, then saves a
// picture of the whole window and ends the program.
void scheduleShot(MainWindow& window, const GuiOptions& options)
{
    QTimer::singleShot(kShotPanelDelayMs, Qt::PreciseTimer, &window, [&window, options] {
        if (!options.panelId.isEmpty())
            window.showPanel(options.panelId);
        QTimer::singleShot(kShotPictureDelayMs, Qt::PreciseTimer, &window, [&window, path = options.shotPath] {
            // The format follows the file name's suffix; an unwritable path still quits.
            window.grab().save(path);
            // Through the window's quit action: any other close only puts the window away,
            // and a window that refuses to close holds the application's quit back.
            window.findChild<ActionManager*>()->action(QStringLiteral("app.quit"))->trigger();
        });
    });
}

// Qt ends the program with abort() when it finds no display to open its windows on. Said while
// the application object is being made, that fatal message gets a hint and a plain exit status.
QtMessageHandler gHandlerBeforeStart = nullptr;

void exitWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        gHandlerBeforeStart(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    std::fputs("tamber-lode needs a display: start it in a desktop session (DISPLAY or WAYLAND_DISPLAY set), "
               "or without one with QT_QPA_PLATFORM=offscreen (enough for --shot)\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(kNoDisplayExitCode);
}

// Reads the options before the application object exists, so the usage is printed without a
// display; Qt's own options are still among them, so only the help request counts here.
bool helpRequested(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return GuiOptions::parse(arguments).helpRequested;
}

// Shows the window as the options and the setting ask; a window kept out of sight stays hidden
// in the tray, or waits minimised in the task bar where there is no tray icon.
void showAtStart(MainWindow& window, const GuiOptions& options, bool startMinimizedSetting)
{
    if (options.takesShot()) {
        window.show();
        scheduleShot(window, options);
    } else if (options.showsWindow(startMinimizedSetting)) {
        window.show();
    } else if (options.minimizesToTaskBar(startMinimizedSetting, TrayService::instance().isShown())) {
        window.showMinimized();
    }
}

} // namespace

QFont uiFont()
{
    QFont font(QStringLiteral("Microsoft YaHei UI"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

bool installQtTranslation(QCoreApplication& app, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        qWarning().noquote() << QStringLiteral("qtbase_zh_CN.qm 加载失败 — 标准按钮将回退英文");
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

int runGuiMode(int& argc, char** argv)
{
    if (helpRequested(argc, argv)) {
        std::fputs(qUtf8Printable(GuiOptions::usage(QStringLiteral("tamber-lode"))), stdout);
        return 0;
    }
    platform::raiseDescriptorLimit();
    gHandlerBeforeStart = qInstallMessageHandler(exitWithoutDisplay);
    Application app(argc, argv);
    qInstallMessageHandler(gHandlerBeforeStart);
    applyApplicationIdentity([] { QGuiApplication::setApplicationDisplayName(kApplicationName); });
    const GuiOptions options = GuiOptions::parse(QCoreApplication::arguments().mid(1));
    if (!options.unknownArguments.isEmpty()) {
        std::fprintf(stderr, "tamber-lode: unknown argument '%s' (see tamber-lode --help)\n",
                     qUtf8Printable(options.unknownArguments.first()));
        return kUsageExitCode;
    }
    QApplication::setWindowIcon(IconHelper::appIcon());
    QApplication::setFont(uiFont());
    installQtTranslation(app, QStringLiteral(":/i18n"));
    ensureAppDataDirs();

    app.startServices();
    SettingsService& settings = SettingsService::instance();
    applyTheme();
    auto* themeWatcher = new platform::SystemThemeWatcher(&app);
    themeWatcher->start();
    QObject::connect(themeWatcher, &platform::SystemThemeWatcher::systemThemeChanged, &settings,
                     &SettingsService::onSystemThemeChanged);

    MainWindow window;
    showAtStart(window, options, settings.startMinimized());
    return app.exec();
}

} // namespace tamberlode
