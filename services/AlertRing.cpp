/*
 * Appends at the end and cuts any excess from the front, so position in the list is order of
 * arrival; a limit below zero empties it.
 */
#include "services/AlertRing.h"

namespace tamberlode {

void AlertRing::append(const AlertEvent& event, int limit)
{
    m_events.append(event);
    trimTo(limit);
}

void AlertRing::trimTo(int limit)
{
    const qsizetype excess = m_events.size() - qMax(limit, 0);
    if (excess > 0)
        m_events.remove(0, excess);
}

QList<AlertEvent> AlertRing::recent(int n) const
{
    if (n < 1)
        return {};
    if (n >= m_events.size())
        return m_events;
    return m_events.mid(m_events.size() - n);
}

} // namespace tamberlode
