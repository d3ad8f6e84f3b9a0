#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace tamberlode {

// One turn of a saved conversation: what went to the model and what the chat showed for it
// (an explain action sends a long prompt and shows a short line).
struct ChatTurn {
    QString role; // "user" or "assistant"
    QString content;
    QString view;
};

struct ChatSession {
    qint32 id = 0;
    QString title;
    QDateTime updatedAt;
    QList<ChatTurn> turns;
};

// The saved conversations in "ai_sessions.json" (indented). Stateless: the chat panel loads
// once and saves the whole list after each change; the store neither sorts nor limits.
class ChatSessionStore {
public:
    // The file in the application-data folder, which is created when missing.
    static QString filePath();
    // Every session with at least one turn, in file order; nextId receives the largest id + 1,
    // at least 1. A missing or unreadable file gives no sessions; so does a damaged one, which is
    // moved aside first (".bad") so that the next save cannot overwrite the chats it holds.
    // `problem`, when given, receives the sentence that tells the user of an unreadable or damaged
    // file (and where its copy went), and is emptied otherwise.
    static QList<ChatSession> load(int& nextId, QString* problem = nullptr);
    // Written for the owner alone. Write failures are not reported: the previous file then stays
    // as it was.
    static void save(const QList<ChatSession>& sessions);

    ChatSessionStore() = delete;
};

} // namespace tamberlode
