#pragma once

#include "ai/AiProfile.h"
#include "ai/ChatMessage.h"
#include "core/Singleton.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tamberlode {

class ProviderExchange;

// Sends prompts to the active profile's provider. The chat has at most one request in flight
// (a newer one replaces it) and answers every listener through signals without a request
// identity; ask() is a one-shot question beside it that answers its own callbacks only. Each
// question is a ProviderExchange of its own, with connections of its own.
class AiService : public QObject, public Singleton<AiService> {
    Q_OBJECT
public:
    using TextCallback = std::function<void(const QString&)>;

    // Reached through instance() (tests build their own).
    AiService();
    ~AiService() override;

    void chat(const QString& userText, const ChatHistory& history, const QString& systemPrompt);
    // Exactly one callback runs (unset ones are skipped), none for a request still open at exit.
    // Without a usable profile it runs before ask() returns.
    void ask(const QString& prompt, TextCallback onReply, TextCallback onError, const QString& systemPrompt);
    // Drops the chat request in flight; requestFinished() tells the listeners it is over.
    void cancel();
    bool isBusy() const { return m_chat != nullptr; }

signals:
    void chatReply(QString assistantText);
    void chatFailed(QString reason);
    void requestStarted();
    void requestFinished();

private slots:
    void onChatFinished();

private:
    ProviderExchange* post(const AiProfile& profile, const QString& userText, const ChatHistory& history,
                           const QString& systemPrompt);
    // Drops the chat reply in flight without a word; whether there was one.
    bool dropChat();

    ProviderExchange* m_chat = nullptr;
    AiProvider m_chatProvider = AiProvider::Anthropic;
};

} // namespace tamberlode
