/*
 * Assembles HTTP/1.1 heads, bodies and stream events as byte strings, without touching a socket.
 * Each header line brings its own CRLF, so the single one added after the last header forms the
 * blank line that ends the head.
 */
#include "mcp/McpHttpResponse.h"

namespace tamberlode {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

QByteArray header(const char* name, const QByteArray& value)
{
    return QByteArray(name) + ": " + value + kCrlf;
}

} // namespace

QByteArray McpHttpResponse::build(int status, const QByteArray& reason, const QByteArray& body,
                                  const QByteArray& origin)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + kCrlf;
    out += header("Content-Type", "application/json; charset=utf-8");
    out += header("Content-Length", QByteArray::number(body.size()));
    out += header("Cache-Control", "no-store");
    out += header("Connection", "close");
    if (!origin.isEmpty()) {
        out += header("Access-Control-Allow-Origin", origin);
        out += header("Access-Control-Allow-Methods", "POST, OPTIONS");
        out += header("Access-Control-Allow-Headers", "Content-Type, Mcp-Session-Id");
        out += header("Access-Control-Max-Age", "3600");
    }
    if (status == 401)
        out += header("WWW-Authenticate", "Bearer realm=\"mcp\"");
    return out + kCrlf + body;
}

QByteArray McpHttpResponse::streamHead(const QByteArray& origin)
{
    // There is no Content-Length, as the size is unknown when the head goes out; the client sees
    // the end by the closing connection.
    QByteArray out = "HTTP/1.1 200 OK" + kCrlf;
    out += header("Content-Type", "text/event-stream; charset=utf-8");
    out += header("Cache-Control", "no-store");
    out += header("Connection", "keep-alive");
    out += header("X-Accel-Buffering", "no");
    if (!origin.isEmpty())
        out += header("Access-Control-Allow-Origin", origin);
    return out + kCrlf;
}

QByteArray McpHttpResponse::event(const QByteArray& name, const QByteArray& payload)
{
    QByteArray out;
    if (!name.isEmpty())
        out = "event: " + name + '\n';
    // The empty line ends the event, so the payload must not contain line breaks; compact JSON has
    // none. A "progress" event with {} becomes "event: progress", "data: {}" and an empty line.
    return out + "data: " + payload + "\n\n";
}

} // namespace tamberlode
