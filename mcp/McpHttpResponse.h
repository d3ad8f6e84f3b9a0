#pragma once

#include <QByteArray>

namespace tamberlode {

// The bytes the MCP endpoint writes: complete responses, and the head and events of a stream.
class McpHttpResponse {
public:
    // A whole response with its length; the CORS headers only when an origin is given,
    // and the challenge header on 401.
    static QByteArray build(int status, const QByteArray& reason, const QByteArray& body, const QByteArray& origin);

    static QByteArray streamHead(const QByteArray& origin);

    // An empty name writes a data line alone (the end marker).
    static QByteArray event(const QByteArray& name, const QByteArray& payload);
};

} // namespace tamberlode
