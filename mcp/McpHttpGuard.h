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
    // accepts nothing. The token is compared in constant time.
    static bool isAuthorized(const QByteArray& authorization, const QByteArray& token);
};

} // namespace tamberlode
