#include "app/Application.h"

namespace tamberlode {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The window hides to the tray when closed and dialogs come and go while it is hidden:
    // only an explicit quit ends the program.
    setQuitOnLastWindowClosed(false);
}

} // namespace tamberlode
