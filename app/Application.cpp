#include "app/Application.h"

#include "guiservices/ConsentService.h"
#include "guiservices/MonitorService.h"
#include "guiservices/TrayService.h"
#include "services/AlertService.h"

namespace tamberlode {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The window hides to the tray when closed and dialogs come and go while it is hidden:
    // only an explicit quit ends the program.
    setQuitOnLastWindowClosed(false);
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::stopServices);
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
