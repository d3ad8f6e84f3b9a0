#pragma once

#include "guiservices/TrayService.h"

#include <QAction>
#include <QList>

namespace tamberlode::test {

// A tray service that believes a desktop tray exists and records its balloons instead of
// showing them, so tests see what a user would be shown.
class RecordingTray : public TrayService {
public:
    struct Balloon {
        QString title;
        QString text;
        QSystemTrayIcon::MessageIcon icon;
        int msecs;
    };

    bool trayAvailable = true;
    QList<Balloon> balloons;

    // Shown with the two actions the icon needs.
    void showWithActions()
    {
        setShowAction(&showAction);
        setQuitAction(&quitAction);
        show();
    }

    QAction showAction{QStringLiteral("show")};
    QAction quitAction{QStringLiteral("quit")};

protected:
    bool systemTrayAvailable() const override { return trayAvailable; }
    void displayMessage(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                        int msecs) override
    {
        balloons.append({title, text, icon, msecs});
    }
};

} // namespace tamberlode::test
