/*
 * Reads a request body out of a byte array and turns down a backward seek until an answer head has
 * come.
 */
#include "ai/SendOnceBody.h"

#include <QNetworkReply>

#include <cstring>

namespace tamberlode {

SendOnceBody::SendOnceBody(const QByteArray& body)
    : m_body(body)
{
    // Unbuffered: QIODevice reads nothing ahead, so readData can take pos() as its offset.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SendOnceBody::attachTo(QNetworkReply* reply)
{
    setParent(reply);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { m_answered = true; });
}

bool SendOnceBody::seek(qint64 position)
{
    if (position < pos()) {
        if (!m_answered)
            return false;
        m_answered = false;
    }
    return QIODevice::seek(position);
}

qint64 SendOnceBody::readData(char* data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, m_body.size() - pos());
    std::memcpy(data, m_body.constData() + pos(), size_t(count));
    return count;
}

qint64 SendOnceBody::writeData(const char*, qint64)
{
    return -1;
}

} // namespace tamberlode
