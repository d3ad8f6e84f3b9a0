#pragma once

#include <QApplication>

namespace tamberlode {

// The GUI mode's application object; the MCP modes run on a plain QCoreApplication.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
};

} // namespace tamberlode
