#pragma once

#include "services/AlertEvent.h"

#include <QList>

namespace tamberlode {

// The most recent alert events, oldest first, never more than the limit it is given.
class AlertRing {
public:
    void append(const AlertEvent& event, int limit);
    // Drops the oldest events until at most `limit` remain; a larger limit removes nothing.
    void trimTo(int limit);
    // The newest n events, oldest first among them.
    QList<AlertEvent> recent(int n) const;
    qsizetype size() const { return m_events.size(); }

private:
    QList<AlertEvent> m_events;
};

} // namespace tamberlode
