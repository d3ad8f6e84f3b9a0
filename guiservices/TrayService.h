#pragma once

#include "core/Singleton.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QAction;
class QMenu;

namespace tamberlode {

// The tray icon, its context menu (built from actions the main window hands over, under a
// disabled status line) and the balloons the rest of the GUI shows on it.
class TrayService : public QObject, public Singleton<TrayService> {
    Q_OBJECT
public:
    TrayService();
    ~TrayService() override;

    // The actions and the submenu stay owned by the caller.
    void setShowAction(QAction* action);
    void setQuitAction(QAction* action);
    void setSettingsAction(QAction* action);
    void setQuickOpenMenu(QMenu* menu);
    void setStatusText(const QString& text);

    void show();
    // Whether the icon is on the desktop's tray, so a window hidden to it can be brought back.
    bool isShown() const { return m_icon && m_shown; }
    void showMessage(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs);
    void notifyMinimizedToTray();
    // Hides and deletes the icon and its menu, while the application they need still exists.
    void onAboutToQuit();

signals:
    void messageClicked();

protected:
    // Seams for tests, which have no desktop tray to show on.
    virtual bool systemTrayAvailable() const;
    virtual void displayMessage(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                                int msecs);

private:
    void rebuildMenu();
    void rebuildMenuIfBuilt();

    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<QAction> m_showAction;
    QPointer<QAction> m_quitAction;
    QAction* m_statusAction = nullptr;
    QPointer<QMenu> m_quickOpenMenu;
    QPointer<QAction> m_settingsAction;
    bool m_minimizedNoticeShown = false;
    bool m_shown = false;
};

} // namespace tamberlode
