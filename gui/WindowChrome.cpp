/*
 * Hands moving, maximizing and raising of a window to Qt and the window system; the calls share
 * only the flag that limits logging to one line.
 */
#include "gui/WindowChrome.h"

#include <QDebug>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace tamberlode {

bool WindowChrome::beginDrag(QWidget* window)
{
    if (!window)
        return false;
    QWindow* handle = window->windowHandle();
    // The handle exists only once the native window was created, usually by the first show.
    if (!handle) {
        qWarning() << "[WindowChrome] beginDrag: windowHandle is null,可能窗口未 show";
        return false;
    }
    logFirstUse("beginDrag");
    if (handle->startSystemMove())
        return true;
    // Wayland clients cannot position their own windows, so a manual move cannot replace a refused
    // one there.
    if (isWayland())
        qWarning() << "[WindowChrome] startSystemMove 返回 false on Wayland — compositor 可能不支持 xdg_toplevel.move";
    return false;
}

void WindowChrome::toggleMaximize(QWidget* window)
{
    if (!window)
        return;
    logFirstUse("toggleMaximize");
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void WindowChrome::bringToFront(QWidget* window)
{
    if (!window)
        return;
    logFirstUse("bringToFront");
    // Minimized is tested first because Qt still counts a minimized window as visible, and raising
    // alone would not restore it.
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

bool WindowChrome::isWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void WindowChrome::logFirstUse(const char* operation)
{
    static bool logged = false; // main thread only
    if (logged)
        return;
    logged = true;
    qInfo() << "[WindowChrome] first " << operation << " on platform=" << QGuiApplication::platformName()
            << " isWayland=" << (isWayland() ? "yes" : "no");
}

} // namespace tamberlode
