#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace tamberlode {

class ReplyView;

// Fills the reply views of the chat a piece at a time, in the order they were added, for at
// most kPassBudgetMs of each pass of the event loop: a long reply, or a session of long
// replies, arrives without holding the window up.
class ReplyFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kPassBudgetMs = 25;

    explicit ReplyFeed(QObject* parent = nullptr);

    // Fills the view at once as far as the budget goes, unless earlier views still wait.
    void add(ReplyView* view);
    void clear();

private:
    void runPass();

    QList<QPointer<ReplyView>> m_views;
    QTimer m_next;
};

} // namespace tamberlode
