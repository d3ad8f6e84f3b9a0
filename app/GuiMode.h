#pragma once

#include <QFont>
#include <QString>

class QCoreApplication;

namespace tamberlode {

// The GUI mode of tamber-lode: start-up, main window, event loop; returns the exit code.
int runGuiMode(int& argc, char** argv);

// The application-wide UI font.
QFont uiFont();

// Loads Qt's Chinese standard texts (buttons, dialogs) from `folder` and installs them;
// without them the GUI goes on with Qt's English texts after one warning.
bool installQtTranslation(QCoreApplication& app, const QString& folder);

} // namespace tamberlode
