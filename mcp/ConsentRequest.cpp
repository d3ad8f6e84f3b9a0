/*
 * Carries the five texts of a consent question over a line and back, under the same key names in
 * both directions.
 */
#include "mcp/ConsentRequest.h"

#include "core/JsonFields.h"
#include "mcp/ConsentProtocol.h"

namespace tamberlode {

QByteArray ConsentRequest::toLine() const
{
    return consentLine({{QStringLiteral("action"), action},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("summary"), summary},
                        {QStringLiteral("detail"), detail},
                        {QStringLiteral("reason"), reason}});
}

ConsentRequest ConsentRequest::fromLine(const QByteArray& line)
{
    const QJsonObject object = consentLineObject(line);
    // The braces fill the struct by position, so this order must follow the field order in the
    // header.
    return {json::string(object, QStringLiteral("action")), json::string(object, QStringLiteral("title")),
            json::string(object, QStringLiteral("summary")), json::string(object, QStringLiteral("detail")),
            json::string(object, QStringLiteral("reason"))};
}

} // namespace tamberlode
