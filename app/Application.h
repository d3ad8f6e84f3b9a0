#pragma once

#include <QApplication>

namespace tamberlode {

// The GUI mode's application object; the MCP modes run on a plain QCoreApplication.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

private:
    // The one quit handler: stops every service that may be running, while the event loop
    // and this object still exist, so the services' destructors at exit find nothing running.
    void stopServices();
};

} // namespace tamberlode
