#include "ai/AiService.h"

#include "ai/AiProfileService.h"
#include "ai/AiProtocol.h"
#include "ai/SendOnceBody.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <optional>
#include <utility>

namespace tamberlode {

namespace {

const QString kNoProfile = QStringLiteral("请先配置 AI 模型 (打开 AI 设置)");
constexpr int kQuotedBodyBytes = 200;

// Why a finished reply failed, or nothing when it carries an answer to parse.
std::optional<QString> failureOf(QNetworkReply* reply, const QByteArray& body)
{
    if (reply->error() == QNetworkReply::NoError)
        return std::nullopt;
    // The body refused to be sent again after the connection closed before an answer; the
    // reason is the one Qt itself gives such a connection, in its own translation.
    if (reply->error() == QNetworkReply::ContentReSendError)
        return QCoreApplication::translate("QHttp", "Connection closed");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        return reply->errorString(); // no HTTP answer: name, connection, TLS, timeout or abort
    return AiProtocol::httpErrorText(status, QString::fromUtf8(body));
}

} // namespace

AiService::AiService()
    : m_network(new QNetworkAccessManager(this))
{
}

AiService::~AiService()
{
    dropChat();
}

QNetworkReply* AiService::post(const AiProfile& profile, const QString& userText, const ChatHistory& history,
                               const QString& systemPrompt)
{
    const AiProtocol::Request request = AiProtocol::build(profile, userText, history, systemPrompt);
    // Nothing is sent twice for one ask, not even by the network layer on a lost connection.
    auto* body = new SendOnceBody(request.body);
    QNetworkReply* reply = m_network->post(request.request, body);
    body->attachTo(reply);
    return reply;
}

void AiService::chat(const QString& userText, const ChatHistory& history, const QString& systemPrompt)
{
    const std::optional<AiProfile> profile = AiProfileService::instance().activeProfile();
    if (!profile) {
        emit chatFailed(kNoProfile);
        return;
    }
    dropChat();
    m_chatProvider = profile->provider;
    m_chatReply = post(*profile, userText, history, systemPrompt);
    // Connected before anyone hears of the request, so a listener that replaces it at once
    // finds a reply it can drop.
    connect(m_chatReply, &QNetworkReply::finished, this, &AiService::onChatFinished);
    emit requestStarted();
}

void AiService::onChatFinished()
{
    QNetworkReply* reply = m_chatReply;
    if (!reply)
        return;
    m_chatReply = nullptr; // not busy while the listeners handle the outcome
    const QByteArray body = reply->readAll();
    if (const std::optional<QString> failure = failureOf(reply, body)) {
        emit chatFailed(*failure);
    } else {
        const QString text = AiProtocol::replyText(m_chatProvider, body);
        if (text.isEmpty())
            emit chatFailed(
                QStringLiteral("AI 响应解析失败,原始内容: %1").arg(QString::fromUtf8(body.left(kQuotedBodyBytes))));
        else
            emit chatReply(text);
    }
    emit requestFinished();
    reply->deleteLater();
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
    QNetworkReply* reply = post(*profile, prompt, {}, systemPrompt);
    const AiProvider provider = profile->provider;
    connect(reply, &QNetworkReply::finished, this, [reply, provider, onReply, onError, report] {
        const QByteArray body = reply->readAll();
        if (const std::optional<QString> failure = failureOf(reply, body)) {
            report(onError, *failure);
        } else {
            const QString text = AiProtocol::replyText(provider, body);
            if (text.isEmpty())
                report(onError, QStringLiteral("AI 响应解析失败"));
            else
                report(onReply, text);
        }
        reply->deleteLater();
    });
}

bool AiService::dropChat()
{
    if (!m_chatReply)
        return false;
    QNetworkReply* reply = std::exchange(m_chatReply, nullptr);
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    return true;
}

void AiService::cancel()
{
    // A listener showing a busy state for the dropped request needs to hear that it is over.
    if (dropChat())
        emit requestFinished();
}

} // namespace tamberlode
