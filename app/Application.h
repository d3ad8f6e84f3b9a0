#pragma once

#include <QApplication>

namespace tamberlode {

// The GUI mode's application object; the MCP modes run on a plain QCoreApplication. It makes the
// services start-up needs, in a stated order, and ends every service, newest first, in its
// destructor: after the window has gone and before the Qt application does.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Once the program's identity is set (the settings are read under it).
    void startServices();

private:
    // The one quit handler: stops every service that may be running, while the event loop
    // still exists, so nothing ticks or listens once it has gone.
    void stopServices();
};

} // namespace tamberlode
