#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkReply;

namespace tamberlode {

// The body of one provider request as a device the network layer can send once only.
// Qt's HTTP layer sends a POST again by itself when the connection closes before the first
// byte of an answer, and a provider may bill both. It rewinds the body to do so; refusing that
// rewind fails the reply with QNetworkReply::ContentReSendError instead. The layer also rewinds
// the body when a 307 or 308 head has come, which would fail such an answer if refused: after an
// answer head it never sends the request again, so one rewind is allowed then. Every redirect is
// followed by a new request with a body of its own.
class SendOnceBody : public QIODevice {
    Q_OBJECT
public:
    explicit SendOnceBody(const QByteArray& body);

    // Hands the body to the reply that sends it: the reply owns it from now on.
    void attachTo(QNetworkReply* reply);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_body.size(); }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    const QByteArray m_body;
    bool m_answered = false; // an answer head came since the body was last rewound
};

} // namespace tamberlode
