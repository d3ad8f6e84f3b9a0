#pragma once

#include <QString>
#include <QStringList>

namespace tamberlode {

// The GUI mode's own command-line options.
struct GuiOptions {
    bool minimized = false;       // start in the tray (in the task bar where there is none)
    QString shotPath;             // show, take a picture of the window into this PNG, quit
    QString panelId;              // panel to select before the picture
    bool helpRequested = false;   // print the usage and end
    QStringList unknownArguments; // neither an option nor the value of one

    // `arguments` are those after the program name that Qt's own options left over. A value
    // is read from the next argument without consuming it, so "--shot --minimized" both
    // takes "--minimized" as the path and sets the flag.
    static GuiOptions parse(const QStringList& arguments);

    // One line per argument of the program, the MCP modes included.
    static QString usage(const QString& programName);

    bool takesShot() const { return !shotPath.isEmpty(); }
    // Whether the window is shown at start-up, given the start-minimised setting.
    bool showsWindow(bool startMinimizedSetting) const;
    // Whether a window kept out of sight waits minimised in the task bar instead: where no tray
    // icon is shown, nothing else would bring it back.
    bool minimizesToTaskBar(bool startMinimizedSetting, bool trayIconShown) const;
};

} // namespace tamberlode
