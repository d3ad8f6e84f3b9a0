/*
 * Sends prepared bytes over a fresh connection, collects what comes back and splits it into an
 * HttpReply. Reading ends when the connection closes or the time runs out, not at a
 * Content-Length, so a peer that keeps the connection open costs the full timeout. Parsing is
 * lenient: what cannot be read keeps its default, and raw holds all the bytes received.
 */
#include "support/RawHttpClient.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace tamberlode::test {

namespace {

constexpr int kPieceGapMs = 30;

HttpReply split(const QByteArray& raw)
{
    HttpReply reply;
    reply.raw = raw;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return reply;
    const QByteArrayList lines = raw.left(headEnd).split('\n');
    const QByteArray statusLine = lines.first().trimmed();
    // Adding 1 turns "not found" (-1) into 0. For "HTTP/1.1 404 Not Found" codeStart is 9 and
    // reasonStart 13, so the code is the 13 - 9 - 1 = 3 characters from 9.
    const qsizetype codeStart = statusLine.indexOf(' ') + 1;
    const qsizetype reasonStart = statusLine.indexOf(' ', codeStart) + 1;
    if (codeStart > 0 && reasonStart > 0) {
        reply.status = statusLine.mid(codeStart, reasonStart - codeStart - 1).toInt();
        reply.reason = statusLine.mid(reasonStart);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    reply.body = raw.mid(headEnd + 4);
    return reply;
}

} // namespace

// A repeated header yields its first value.
QByteArray HttpReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells an absent header from one with an empty value, which header() returns alike.
bool HttpReply::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArrayList HttpReply::headerNames() const
{
    QByteArrayList names;
    for (const auto& entry : headers)
        names.append(entry.first);
    return names;
}

QList<QPair<QByteArray, QByteArray>> HttpReply::events() const
{
    QList<QPair<QByteArray, QByteArray>> out;
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype end = body.indexOf("\n\n", start);
        // A block without its closing blank line is dropped as unfinished.
        if (end < 0)
            break;
        QByteArray name;
        QByteArray data;
        for (const QByteArray& line : body.mid(start, end - start).split('\n')) {
            // A later line of the same kind in a block replaces the earlier one.
            if (line.startsWith("event: "))
                name = line.mid(7);
            else if (line.startsWith("data: "))
                data = line.mid(6);
        }
        out.append({name, data});
        start = end + 2;
    }
    return out;
}

HttpReply RawHttpClient::exchange(quint16 port, const QByteArrayList& pieces, int timeoutMs)
{
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A failed connection gives a default reply, with status 0 and closedByPeer false.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return {};
    QByteArray raw;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            QTest::qWait(kPieceGapMs);
        socket.write(pieces.at(i));
        socket.flush();
    }
    // The time starts afresh here, so a call can last twice timeoutMs plus the gaps between
    // pieces.
    const bool closed = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    raw += socket.readAll();
    HttpReply reply = split(raw);
    reply.closedByPeer = closed;
    return reply;
}

QByteArray RawHttpClient::post(const QByteArray& body, const QByteArrayList& headerLines)
{
    QByteArray out = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray& line : headerLines)
        out += line + "\r\n";
    // Header lines come without their line ends and without a Content-Length, which is added here
    // from the byte count.
    return out + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace tamberlode::test
