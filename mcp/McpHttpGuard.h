#pragma once

#include <QByteArray>

namespace tamberlode {

// The two checks in front of the MCP endpoint: which browser pages may call it, and
// whether a request carries the bearer token.
class McpHttpGuard {
public:
    // An empty origin (no browser) passes; otherwise one of the loopback origins exactly,
    // optionally followed by ":" and a decimal port.
    static bool isOriginAllowed(const QByteArray& origin);

    // "Bearer " (this case, one blank) followed by exactly the token; an empty token
    // accepts nothing.
    static bool isAuthorized(const QByteArray& authorization, const QByteArray& token);

    // Takes as long for a near miss as for a far one, so timing tells nothing about the
    // secret beyond its length.
    static bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
};

} // namespace tamberlode
