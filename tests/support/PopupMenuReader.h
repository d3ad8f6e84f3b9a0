#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace tamberlode::test {

// Runs `open`, which pops a menu up modally, hands that menu to `read` as soon as it shows,
// closes it, and then triggers the action `read` chose (none for nullptr), as a user's click
// would after the menu closed.
inline void readPopupMenu(const std::function<void()>& open, const std::function<QAction*(QMenu*)>& read)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        QAction* chosen = read(menu);
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    poll.start();
    open();
}

} // namespace tamberlode::test
