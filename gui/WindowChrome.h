#pragma once

class QWidget;

namespace tamberlode {

// What a window frame would do for the frameless main window. Every operation accepts a
// null widget and then does nothing.
class WindowChrome {
public:
    // True when the window system started an interactive move; the caller then accepts the
    // mouse press, otherwise it falls back to the widget's own handling.
    static bool beginDrag(QWidget* window);
    static void toggleMaximize(QWidget* window);
    static void bringToFront(QWidget* window);
    static bool isWayland();

private:
    // Only the run's very first window operation logs, whichever it is.
    static void logFirstUse(const char* operation);
};

} // namespace tamberlode
