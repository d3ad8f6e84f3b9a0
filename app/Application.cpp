#include "app/Application.h"

namespace tamberlode {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

} // namespace tamberlode
