/*
 * Sends chat requests and one-shot questions through post(), each on an exchange of its own.
 * m_chat is the shared state: chat() sets it, onChatFinished() and dropChat() clear it, and
 * isBusy() reports it. Chat outcomes go out as signals and ask() outcomes to the captured
 * callbacks; an exchange is released with deleteLater() once it is reported or dropped.
 */
#include "ai/AiService.h"

#include "ai/AiProfileService.h"
#include "ai/AiProtocol.h"
#include "ai/ProviderExchange.h"

#include <optional>
#include <utility>

namespace tamberlode {

namespace {

const QString kNoProfile = QStringLiteral("请先配置 AI 模型 (打开 AI 设置)");
constexpr int kQuotedBodyBytes = 200;

} // namespace

AiService::AiService() = default;

AiService::~AiService()
{
    // Disconnects the chat first, so its abort cannot call back into a service being destroyed;
    // nothing is emitted.
    dropChat();
}

ProviderExchange* AiService::post(const AiProfile& profile, const QString& userText, const ChatHistory& history,
                                  const QString& systemPrompt)
{
    const AiProtocol::Request request = AiProtocol::build(profile, userText, history, systemPrompt);
    return new ProviderExchange(request.request, request.body, this);
}

void AiService::chat(const QString& userText, const ChatHistory& history, const QString& systemPrompt)
{
    const std::optional<AiProfile> profile = AiProfileService::instance().activeProfile();
    if (!profile) {
        emit chatFailed(kNoProfile);
        return;
    }
    // Comes after the profile check, so a chat() without a usable profile leaves the running
    // request alone. The replaced request ends silently: listeners can hear requestStarted() twice
    // before one requestFinished().
    dropChat();
    // Kept for reading the reply, as the active profile may change while the request is open.
    m_chatProvider = profile->provider;
    m_chat = post(*profile, userText, history, systemPrompt);
    // Connected before anyone hears of the request, so a listener that replaces it at once
    // finds a request it can drop.
    connect(m_chat, &ProviderExchange::finished, this, &AiService::onChatFinished);
    emit requestStarted();
}

void AiService::onChatFinished()
{
    // A listener may call chat() from the signals below and set m_chat anew, so the rest works on
    // this local pointer.
    ProviderExchange* exchange = m_chat;
    if (!exchange)
        return;
    m_chat = nullptr; // not busy while the listeners handle the outcome
    if (const std::optional<QString>& failure = exchange->failure()) {
        emit chatFailed(*failure);
    } else {
        const QString text = AiProtocol::replyText(m_chatProvider, exchange->body());
        // Empty covers an unreadable body as well as a reply without text, hence the quote. The
        // cut counts bytes, so a UTF-8 character split at its end shows as a replacement
        // character.
        if (text.isEmpty())
            emit chatFailed(QStringLiteral("AI 响应解析失败,原始内容: %1")
                                .arg(QString::fromUtf8(exchange->body().left(kQuotedBodyBytes))));
        else
            emit chatReply(text);
    }
    emit requestFinished();
    // The exchange is still emitting finished() at this point, so it must not be deleted directly.
    exchange->deleteLater();
}

void AiService::ask(const QString& prompt, TextCallback onReply, TextCallback onError, const QString& systemPrompt)
{
    auto report = [](const TextCallback& callback, const QString& text) {
        if (callback)
            callback(text);
    };
    AiProfileService& profiles = AiProfileService::instance();
    const std::optional<AiProfile> profile = profiles.activeProfile();
    if (!profile) {
        report(onError,
               profiles.profiles().isEmpty() ? kNoProfile : QStringLiteral("AI 配置不完整 (API Key 或 Model 缺失)"));
        return;
    }
    ProviderExchange* exchange = post(*profile, prompt, {}, systemPrompt);
    const AiProvider provider = profile->provider;
    // With this as context the connection ends with the service, so no callback runs afterwards.
    // Whatever the callbacks refer to has to live until the answer arrives.
    connect(exchange, &ProviderExchange::finished, this, [exchange, provider, onReply, onError, report] {
        if (const std::optional<QString>& failure = exchange->failure()) {
            report(onError, *failure);
        } else {
            const QString text = AiProtocol::replyText(provider, exchange->body());
            if (text.isEmpty())
                report(onError, QStringLiteral("AI 响应解析失败"));
            else
                report(onReply, text);
        }
        exchange->deleteLater();
    });
}

bool AiService::dropChat()
{
    if (!m_chat)
        return false;
    // m_chat is cleared and the connection cut before abort(), so a finished() emitted by the
    // abort cannot be taken for an outcome.
    ProviderExchange* exchange = std::exchange(m_chat, nullptr);
    disconnect(exchange, nullptr, this, nullptr);
    exchange->abort();
    exchange->deleteLater();
    return true;
}

void AiService::cancel()
{
    // A listener showing a busy state for the dropped request needs to hear that it is over.
    if (dropChat())
        emit requestFinished();
}

} // namespace tamberlode
