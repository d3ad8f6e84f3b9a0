/*
 * Holds the actions handed over by the main window and turns them into a tray icon with a context
 * menu once show() succeeds. Setters may be called before or after that: without a menu they only
 * store, with one they have it built again from the stored pointers. Balloons go through
 * showMessage(), which drops them unless the icon is up. onAboutToQuit() takes icon and menu down
 * for good, since m_shown stays set and makes a later show() return at once.
 */
#include "guiservices/TrayService.h"

#include "gui/IconHelper.h"

#include <QAction>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>

namespace tamberlode {

TrayService::TrayService() = default;

// The menu has no Qt parent. The service ends before the application object does, so the
// menu goes while widgets still may.
TrayService::~TrayService()
{
    delete m_menu;
}

void TrayService::setShowAction(QAction* action)
{
    // Held through a QPointer, like the other actions and the submenu handed over: one deleted by
    // its owner reads as null, and the next rebuild leaves its entry out.
    m_showAction = action;
    rebuildMenuIfBuilt();
}

void TrayService::setQuitAction(QAction* action)
{
    m_quitAction = action;
    rebuildMenuIfBuilt();
}

void TrayService::setSettingsAction(QAction* action)
{
    m_settingsAction = action;
    rebuildMenuIfBuilt();
}

void TrayService::setQuickOpenMenu(QMenu* menu)
{
    m_quickOpenMenu = menu;
    rebuildMenuIfBuilt();
}

void TrayService::setStatusText(const QString& text)
{
    // Created on first use and hidden at once, so the visibility comparison below also holds for
    // the first text: an empty one changes nothing, any other makes the line appear.
    if (!m_statusAction) {
        m_statusAction = new QAction(this);
        m_statusAction->setEnabled(false);
        m_statusAction->setVisible(false);
    }
    m_statusAction->setText(text);
    const bool visible = !text.isEmpty();
    // New text on a line already shown reaches the menu through the action itself, so going from
    // one text to another needs no rebuild.
    if (m_statusAction->isVisible() == visible)
        return;
    m_statusAction->setVisible(visible);
    // The line and its separator are in the menu only while the line is visible, so a line
    // that appears or disappears needs the menu built again.
    rebuildMenuIfBuilt();
}

void TrayService::show()
{
    if (m_shown)
        return;
    // This return and the next leave m_shown false, so show() can be tried again once the tray or
    // the actions are there.
    if (!systemTrayAvailable()) {
        qWarning().noquote() << QStringLiteral("[TrayService] 系统托盘不可用,跳过");
        return;
    }
    if (!m_showAction || !m_quitAction) {
        qWarning().noquote() << QStringLiteral("[TrayService] show() 调用前必须先 setShowAction + setQuitAction");
        return;
    }
    m_icon = new QSystemTrayIcon(IconHelper::appIcon(), this);
    const QString displayName = QGuiApplication::applicationDisplayName();
    m_icon->setToolTip(displayName.isEmpty() ? QStringLiteral("TamberLode") : displayName);
    // Must follow the creation of m_icon, without which rebuildMenu() does nothing.
    rebuildMenu();
    // The action is tested at the click, because it may have been deleted since the icon was
    // shown.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick && m_showAction)
            m_showAction->trigger();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayService::messageClicked);
    m_icon->show();
    m_shown = true;
}

void TrayService::showMessage(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs)
{
    // Messages without an icon are dropped, not queued; displayMessage() relies on this test when
    // it uses m_icon.
    if (m_icon && m_shown)
        displayMessage(title, text, icon, msecs);
}

void TrayService::notifyMinimizedToTray()
{
    if (!m_icon || !m_shown || m_minimizedNoticeShown)
        return;
    // Set only when the icon is up, so a call before show() does not use up the one notice.
    m_minimizedNoticeShown = true;
    showMessage(QStringLiteral("TamberLode 已最小化到托盘"),
                QStringLiteral("Ctrl+Alt+U 随时唤回,或右键托盘图标 → 显示主窗口。\n点击托盘菜单的「退出」可彻底退出。"),
                QSystemTrayIcon::Information, 4000);
}

bool TrayService::systemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayService::displayMessage(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                                 int msecs)
{
    m_icon->showMessage(title, text, icon, msecs);
}

void TrayService::rebuildMenuIfBuilt()
{
    if (m_menu)
        rebuildMenu();
}

void TrayService::rebuildMenu()
{
    if (!m_icon)
        return;
    if (!m_menu) {
        m_menu = new QMenu;
        m_icon->setContextMenu(m_menu);
    } else {
        // clear() deletes only actions the menu itself owns, here the separators; those handed
        // over and the status line survive to be added again.
        m_menu->clear();
    }
    if (m_statusAction && m_statusAction->isVisible()) {
        m_menu->addAction(m_statusAction);
        m_menu->addSeparator();
    }
    if (m_showAction)
        m_menu->addAction(m_showAction);
    if (m_quickOpenMenu)
        m_menu->addMenu(m_quickOpenMenu);
    if (m_settingsAction)
        m_menu->addAction(m_settingsAction);
    if (m_quitAction) {
        m_menu->addSeparator();
        m_menu->addAction(m_quitAction);
    }
}

void TrayService::onAboutToQuit()
{
    if (!m_icon)
        return;
    // The icon goes before the menu it refers to. With both pointers null, the destructor deletes
    // nothing twice and later setter calls build no new menu.
    m_icon->hide();
    delete m_icon;
    m_icon = nullptr;
    delete m_menu;
    m_menu = nullptr;
}

} // namespace tamberlode
