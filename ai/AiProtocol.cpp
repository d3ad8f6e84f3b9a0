/*
 * Turns a profile and a conversation into a network request with its JSON body, and a provider's
 * answer back into text. It keeps no state and sends nothing itself: the caller posts the request,
 * remembers which provider it was built for and passes that to replyText(), because the two
 * protocols put the answer in different places.
 */
#include "ai/AiProtocol.h"

#include "core/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <chrono>

namespace tamberlode {

namespace {

constexpr int kTransferTimeoutMs = 60000;
constexpr int kAnthropicMaxTokens = 4096;

QJsonObject message(const QString& role, const QString& content)
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

} // namespace

AiProtocol::Request AiProtocol::build(const AiProfile& profile, const QString& userText, const ChatHistory& history,
                                      const QString& systemPrompt)
{
    const bool anthropic = profile.provider == AiProvider::Anthropic;
    QString base = profile.baseUrl.trimmed();
    if (base.isEmpty())
        base = defaultBaseUrl(profile.provider);
    // The path is appended as it stands and already contains "/v1", so a base ending in "/proxy"
    // gives "/proxy/v1/messages"; a base that ends in "/v1" would have it twice.
    QNetworkRequest request(
        QUrl(base + (anthropic ? QStringLiteral("/v1/messages") : QStringLiteral("/v1/chat/completions"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (anthropic) {
        request.setRawHeader(QByteArrayLiteral("x-api-key"), profile.apiKey.toUtf8());
        request.setRawHeader(QByteArrayLiteral("anthropic-version"), QByteArrayLiteral("2023-06-01"));
    } else {
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + profile.apiKey.toUtf8());
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Qt aborts when no bytes move for this long, so it limits silence rather than the total time.
    // The overload taking a chrono duration exists from Qt 6.7 on.
    request.setTransferTimeout(std::chrono::milliseconds(kTransferTimeoutMs));
#else
    request.setTransferTimeout(kTransferTimeoutMs);
#endif

    QJsonArray messages;
    // Chat completions take the system prompt as the first message, Anthropic as a top-level field
    // of the body, set further down.
    if (!anthropic && !systemPrompt.isEmpty())
        messages.append(message(QStringLiteral("system"), systemPrompt));
    for (const ChatMessage& entry : history)
        messages.append(message(entry.role, entry.content));
    // userText comes last as the new turn, so the history must not contain it yet or it would be
    // sent twice.
    messages.append(message(QStringLiteral("user"), userText));
    QJsonObject body{{QStringLiteral("model"), profile.model}, {QStringLiteral("messages"), messages}};
    if (anthropic) {
        // The Messages API requires max_tokens; the chat completions body goes without a limit.
        body.insert(QStringLiteral("max_tokens"), kAnthropicMaxTokens);
        if (!systemPrompt.isEmpty())
            body.insert(QStringLiteral("system"), systemPrompt);
    }
    return {request, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

QString AiProtocol::replyText(AiProvider provider, const QByteArray& body)
{
    // A body that is not a JSON object gives an empty root, and the lookups below then end in an
    // empty text.
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    if (provider != AiProvider::Anthropic) {
        const QJsonObject first = json::array(root, QStringLiteral("choices")).at(0).toObject(); // none when empty
        return json::string(json::object(first, QStringLiteral("message")), QStringLiteral("content"));
    }
    QString text;
    // A reply can hold several blocks: text blocks are joined without a separator, so "Hel" and
    // "lo" give "Hello", and other types are skipped.
    for (const QJsonValue& block : json::array(root, QStringLiteral("content"))) {
        if (json::string(block.toObject(), QStringLiteral("type")) == QLatin1String("text"))
            text += json::string(block.toObject(), QStringLiteral("text"));
    }
    return text;
}

QString AiProtocol::httpErrorText(int status, const QString& body)
{
    // An error body that is not JSON, such as a proxy's HTML page, leaves the detail empty, and
    // the message then carries the status alone.
    const QJsonObject root = QJsonDocument::fromJson(body.toUtf8()).object();
    const QString detail = json::string(json::object(root, QStringLiteral("error")), QStringLiteral("message"));
    const QString suffix = detail.isEmpty() ? QString() : QStringLiteral(": ") + detail;
    switch (status) {
    case 401: return QStringLiteral("API Key 无效或已过期 (HTTP 401%1)").arg(suffix);
    case 403: return QStringLiteral("无权访问该模型 (HTTP 403)%1").arg(suffix);
    case 404: {
        const QString text = QStringLiteral("API 端点或模型不存在 (HTTP 404),请检查 Base URL 和 Model");
        return detail.isEmpty() ? text : text + QStringLiteral(" — ") + detail;
    }
    case 429: return QStringLiteral("请求过于频繁,请稍后重试 (HTTP 429)%1").arg(suffix);
    default: break;
    }
    // Statuses without a case of their own arrive here: 503 is reported as a server error, 418
    // falls through to the general text.
    if (status >= 500 && status <= 599)
        return QStringLiteral("服务端错误 (HTTP %1)%2").arg(QString::number(status), suffix);
    return QStringLiteral("HTTP %1 错误%2").arg(QString::number(status), suffix);
}

} // namespace tamberlode
