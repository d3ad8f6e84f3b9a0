/*
 * Works through a queue of views on the event loop: a pass feeds the first view until it runs dry,
 * then the next, and a zero-delay timer schedules another pass while views remain.
 */
#include "ai/pages/ReplyFeed.h"

#include "ai/pages/ReplyView.h"

#include <QElapsedTimer>

namespace tamberlode {

ReplyFeed::ReplyFeed(QObject* parent)
    : QObject(parent)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ReplyFeed::runPass);
}

void ReplyFeed::add(ReplyView* view)
{
    m_views.append(view);
    if (!m_next.isActive())
        runPass();
}

void ReplyFeed::clear()
{
    m_views.clear();
    m_next.stop();
}

void ReplyFeed::runPass()
{
    QElapsedTimer pass;
    pass.start();
    while (!m_views.isEmpty() && pass.elapsed() < kPassBudgetMs) {
        // The queue holds guarded pointers, so a view deleted meanwhile reads as null and is
        // dropped.
        ReplyView* view = m_views.first();
        if (view && view->hasPendingPieces())
            view->appendPiece();
        else
            m_views.removeFirst();
    }
    if (!m_views.isEmpty())
        m_next.start();
}

} // namespace tamberlode
