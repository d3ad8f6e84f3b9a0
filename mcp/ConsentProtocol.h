#pragma once

#include "platform/LocalEndpoint.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// The consent exchange between an MCP process and the GUI: one compact JSON object per line,
// one request and one reply per connection, on this local socket.
namespace tamberlode {

inline constexpr char kConsentSocketName[] = "tamberlode-consent-v1";

// The endpoint's full name in this user's private endpoint folder; client and service ask here.
inline QString consentServerName()
{
    return platform::localServerName(QString::fromLatin1(kConsentSocketName));
}

inline QByteArray consentLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Anything that is not a JSON object reads as an empty object.
inline QJsonObject consentLineObject(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

} // namespace tamberlode
