#include "app/Application.h"

#include "core/ServiceLifetime.h"
#include "core/SettingsService.h"
#include "guiservices/ConsentService.h"
#include "guiservices/MonitorService.h"
#include "guiservices/TrayService.h"
#include "services/AlertService.h"
#include "services/ProcessService.h"
#include "services/ServiceManagerService.h"
#include "services/SignatureService.h"
#include "services/StartupService.h"

namespace tamberlode {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The window hides to the tray when closed and dialogs come and go while it is hidden:
    // only an explicit quit ends the program.
    setQuitOnLastWindowClosed(false);
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::stopServices);
}

Application::~Application()
{
    ServiceLifetime::endAll();
}

// Every other service reads the settings. The next four are the ones worker threads reach (the
// junk scan lists processes; pool threads read startup entries and services and check
// signatures), made before any worker runs. The sampler runs from start-up with the default
// thresholds; the consent endpoint listens before the window shows. The rest are made on first
// use.
void Application::startServices()
{
    SettingsService::instance();
    ProcessService::instance();
    StartupService::instance();
    ServiceManagerService::instance();
    SignatureService::instance();
    MonitorService::instance();
    ConsentService::instance().start(); // a failure is logged there; the GUI runs on without consent answers
}

// In the reverse order of their start: the alert watches start on demand, after start-up;
// the tray icon comes with the main window, after the consent endpoint and the sampler.
void Application::stopServices()
{
    AlertService::instance().stop();
    TrayService::instance().onAboutToQuit();
    ConsentService::instance().stop();
    MonitorService::instance().stop();
}

} // namespace tamberlode
