/*
 * Writes the user's answer as one line and reads it back under the same two keys; the false handed
 * over with "granted" makes refusal the fallback.
 */
#include "mcp/ConsentReply.h"

#include "core/JsonFields.h"
#include "mcp/ConsentProtocol.h"

namespace tamberlode {

QByteArray ConsentReply::toLine() const
{
    return consentLine({{QStringLiteral("granted"), granted}, {QStringLiteral("message"), message}});
}

ConsentReply ConsentReply::fromLine(const QByteArray& line)
{
    const QJsonObject object = consentLineObject(line);
    return {json::boolean(object, QStringLiteral("granted"), false), json::string(object, QStringLiteral("message"))};
}

} // namespace tamberlode
