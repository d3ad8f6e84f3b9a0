#pragma once

#include <QByteArray>
#include <QHash>

namespace tamberlode {

// One HTTP request as the MCP endpoint sees it: header names lower-cased, values trimmed.
struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Assembles one request from a connection's receive buffer, which may grow over several
// reads. The limits are checked as soon as the head allows, before the body is waited for.
class HttpRequestParser {
public:
    static constexpr qsizetype kMaxBodyBytes = 1048576;
    // A client that never sends the blank line must not grow the buffer without bound.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    enum class Status {
        Incomplete,    // wait for more bytes; the buffer is kept
        Complete,      // the request is filled in and the buffer consumed
        MalformedLine, // the request line has fewer than three parts
        BadLength,     // content-length is not a non-negative decimal number
        BodyTooLarge,  // content-length announces more than kMaxBodyBytes
        HeadTooLarge,  // the head exceeds kMaxHeadBytes
    };

    static Status parse(QByteArray& buffer, HttpRequest& request);
};

} // namespace tamberlode
