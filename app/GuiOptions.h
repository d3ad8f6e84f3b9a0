#pragma once

#include <QString>
#include <QStringList>

namespace tamberlode {

// The GUI mode's own command-line options.
struct GuiOptions {
    bool minimized = false; // start in the tray
    QString shotPath;       // show, take a picture of the window into this PNG, quit
    QString panelId;        // panel to select before the picture

    // `arguments` are those after the program name that Qt's own options left over. A value
    // is read from the next argument without consuming it, so "--shot --minimized" both
    // takes "--minimized" as the path and sets the flag.
    static GuiOptions parse(const QStringList& arguments);

    bool takesShot() const { return !shotPath.isEmpty(); }
    // Whether the window is shown at start-up, given the start-minimised setting.
    bool showsWindow(bool startMinimizedSetting) const;
};

} // namespace tamberlode
