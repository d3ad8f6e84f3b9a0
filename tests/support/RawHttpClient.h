#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>

namespace tamberlode::test {

// What came back on one connection, split into status line, headers (in their order) and body.
struct HttpReply {
    QByteArray raw;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closedByPeer = false;

    QByteArray header(const QByteArray& name) const; // name compared case-insensitively
    bool hasHeader(const QByteArray& name) const;
    QByteArrayList headerNames() const;
    // The events of a text/event-stream body as (event name, data) pairs; no name: empty.
    QList<QPair<QByteArray, QByteArray>> events() const;
};

// Talks HTTP to a loopback port byte for byte, so a test controls exactly what the peer
// receives and in how many pieces. It waits by running the event loop, so the server may
// live in the same process.
class RawHttpClient {
public:
    // Writes each piece separately with a pause between them, then reads until the peer
    // closes or the time is up.
    static HttpReply exchange(quint16 port, const QByteArrayList& pieces, int timeoutMs = 10000);

    // A POST to "/" with the given extra header lines and a Content-Length for the body.
    static QByteArray post(const QByteArray& body, const QByteArrayList& headerLines);
};

} // namespace tamberlode::test
