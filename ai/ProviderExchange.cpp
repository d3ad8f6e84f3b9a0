#include "ai/ProviderExchange.h"

#include "ai/AiProtocol.h"
#include "ai/SendOnceBody.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <utility>

namespace tamberlode {

namespace {

int defaultPort(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

ProviderExchange::ProviderExchange(const QNetworkRequest& request, const QByteArray& body, QObject* parent)
    : QObject(parent)
    , m_request(request)
    , m_body(body)
{
    send(request.url());
}

ProviderExchange::~ProviderExchange()
{
    abort();
}

void ProviderExchange::send(const QUrl& url)
{
    ++m_requests;
    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request = m_request;
    request.setUrl(url);
    // Redirects are followed here, one body per request; the network layer would rewind this one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto* body = new SendOnceBody(m_body);
    m_reply = m_network->post(request, body);
    body->attachTo(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &ProviderExchange::onReplyFinished);
}

void ProviderExchange::releaseReply()
{
    m_reply = nullptr;
    // The manager owns the reply and its body; both go once this pass of the event loop is over.
    std::exchange(m_network, nullptr)->deleteLater();
}

void ProviderExchange::abort()
{
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    releaseReply();
}

QUrl ProviderExchange::redirectTarget(QNetworkReply* reply, int status) const
{
    if (reply->error() != QNetworkReply::NoError || (status != 307 && status != 308))
        return {};
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isEmpty())
        return {}; // nowhere to go: the status is the answer
    const QUrl target = reply->url().resolved(location);
    // The key must not follow a redirect to another origin.
    return sameOrigin(target, reply->url()) ? target : QUrl();
}

void ProviderExchange::onReplyFinished()
{
    QNetworkReply* reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = redirectTarget(reply, status);
    releaseReply();
    if (target.isEmpty()) {
        finish(reply, status);
    } else if (m_requests >= kMaxRequests) {
        m_failure = QCoreApplication::translate("QHttp", "Too many redirects");
        emit finished();
    } else {
        send(target);
    }
}

void ProviderExchange::finish(QNetworkReply* reply, int status)
{
    m_answer = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::ContentReSendError) {
        // The connection closed before an answer and the body refused to go again; the reason is
        // the one Qt itself gives such a connection, in its own translation.
        m_failure = QCoreApplication::translate("QHttp", "Connection closed");
    } else if (error != QNetworkReply::NoError && status <= 0) {
        m_failure = reply->errorString(); // no HTTP answer: name, connection, TLS, timeout or abort
    } else if (error != QNetworkReply::NoError && status >= 200 && status < 300) {
        // The head said OK and the connection broke in the body: not an error status of the server.
        m_failure = QStringLiteral("AI 回复被截断: %1").arg(reply->errorString());
    } else if (status >= 300) {
        m_failure = AiProtocol::httpErrorText(status, QString::fromUtf8(m_answer));
    }
    emit finished();
}

} // namespace tamberlode
