#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

namespace tamberlode::test {

// Calls `look` each time a queued call (a signal from another thread) is about to reach
// `receiver`: what it sees then is the state the previous call left, so a test can follow
// every step of a worker's progress however quickly the calls arrive.
class QueuedCallWatcher : public QObject {
public:
    QueuedCallWatcher(QObject* receiver, std::function<void()> look)
        : m_look(std::move(look))
    {
        receiver->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            m_look();
        return false;
    }

private:
    std::function<void()> m_look;
};

} // namespace tamberlode::test
