#pragma once

#include <QList>
#include <QString>

namespace tamberlode {

// One entry of a conversation as it goes to the model; a list of them, oldest first, is the
// history of a chat request.
struct ChatMessage {
    QString role; // "user" or "assistant"
    QString content;
};

using ChatHistory = QList<ChatMessage>;

} // namespace tamberlode
