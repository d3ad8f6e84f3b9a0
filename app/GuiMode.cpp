#include "app/GuiMode.h"

#include "app/Application.h"
#include "app/GuiOptions.h"
#include "app/Theme.h"
#include "core/ActionManager.h"
#include "core/AppIdentity.h"
#include "core/AppPaths.h"
#include "core/SettingsService.h"
#include "mcp/ConsentService.h"
#include "platform/DescriptorLimit.h"
#include "platform/SystemThemeWatcher.h"
#include "services/MonitorService.h"
#include "ui/IconHelper.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QDebug>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>

namespace tamberlode {

namespace {

constexpr int kShotPanelDelayMs = 900;
constexpr int kShotPictureDelayMs = 500;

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
    platform::raiseDescriptorLimit();
    Application app(argc, argv);
    applyApplicationIdentity([] { QGuiApplication::setApplicationDisplayName(kApplicationName); });
    QApplication::setWindowIcon(IconHelper::appIcon());
    QApplication::setFont(uiFont());
    installQtTranslation(app, QStringLiteral(":/i18n"));
    ensureAppDataDirs();

    SettingsService& settings = SettingsService::instance();
    applyTheme();
    auto* themeWatcher = new platform::SystemThemeWatcher(&app);
    themeWatcher->start();
    QObject::connect(themeWatcher, &platform::SystemThemeWatcher::systemThemeChanged, &settings,
                     &SettingsService::onSystemThemeChanged);
    MonitorService::instance();
    ConsentService::instance().start(); // a failure is logged there; the GUI runs on without consent answers

    MainWindow window;
    const GuiOptions options = GuiOptions::parse(QCoreApplication::arguments().mid(1));
    if (options.takesShot()) {
        window.show();
        scheduleShot(window, options);
    } else if (options.showsWindow(settings.startMinimized())) {
        window.show();
    }
    return app.exec();
}

} // namespace tamberlode
