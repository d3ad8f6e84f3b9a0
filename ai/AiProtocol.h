#pragma once

#include "ai/AiProfile.h"
#include "ai/ChatMessage.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

namespace tamberlode {

// The two provider protocols: how a request is written and how a reply or an error status is
// read. Pure functions, so every byte that leaves for a provider can be checked without one.
class AiProtocol {
public:
    struct Request {
        QNetworkRequest request;
        QByteArray body; // compact JSON, UTF-8
    };

    // The POST for the profile's provider: history, then userText as the new user turn; an
    // empty systemPrompt sends none.
    static Request build(const AiProfile& profile, const QString& userText, const ChatHistory& history,
                         const QString& systemPrompt);
    // The assistant's text, empty when the body is not a reply of that protocol.
    static QString replyText(AiProvider provider, const QByteArray& body);
    // The readable text of an HTTP error status, with the provider's "error" → "message".
    static QString httpErrorText(int status, const QString& body);

    AiProtocol() = delete;
};

} // namespace tamberlode
