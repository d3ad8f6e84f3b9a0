#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tamberlode {

// One question to a provider: the POST and the same-origin 307 and 308 redirects it follows by
// itself, at most kMaxRequests requests in all. Every request goes out on a connection of its
// own and carries the body once: a kept-alive connection that the provider closed while it was
// idle would fail the next POST, which the network layer must not send again (SendOnceBody).
class ProviderExchange : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRequests = 5;

    ProviderExchange(const QNetworkRequest& request, const QByteArray& body, QObject* parent = nullptr);
    ~ProviderExchange() override;

    // Drops the request in flight; finished() does not follow.
    void abort();

    // After finished(): why the question failed, or nothing when body() holds an answer to parse.
    const std::optional<QString>& failure() const { return m_failure; }
    const QByteArray& body() const { return m_answer; }
    int requestCount() const { return m_requests; }

signals:
    void finished();

private:
    void send(const QUrl& url);
    void onReplyFinished();
    // The same-origin target of a 307 or 308 that keeps the POST and its body, else an empty URL.
    QUrl redirectTarget(QNetworkReply* reply, int status) const;
    void finish(QNetworkReply* reply, int status);
    void releaseReply();

    const QNetworkRequest m_request;
    const QByteArray m_body;
    QNetworkAccessManager* m_network = nullptr; // one per request: no connection is reused
    QNetworkReply* m_reply = nullptr;
    int m_requests = 0;
    std::optional<QString> m_failure;
    QByteArray m_answer;
};

} // namespace tamberlode
