/*
 * Turns the bytes received so far into one request, scanning the buffer from its start on each
 * call, so the caller only has to append and try again. The output request is filled and the
 * buffer cleared in the last steps, once head and body are both there; every earlier return leaves
 * the two untouched.
 */
#include "mcp/HttpRequestParser.h"

#include <QList>

#include <optional>

namespace tamberlode {

namespace {

const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");

bool isDecimal(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The last content-length line wins. A value that only has digits but overflows is
// certainly beyond the limit; anything else that is not a plain number cannot be trusted
// to say where the body ends.
HttpRequestParser::Status readContentLength(const QByteArray& value, qsizetype& length)
{
    // With digits checked first, overflow is the only way the conversion can fail: "-1" or an
    // empty value ends here as BadLength, a 30-digit number below as BodyTooLarge.
    if (!isDecimal(value))
        return HttpRequestParser::Status::BadLength;
    bool ok = false;
    const qulonglong parsed = value.toULongLong(&ok);
    if (!ok || parsed > qulonglong(HttpRequestParser::kMaxBodyBytes))
        return HttpRequestParser::Status::BodyTooLarge;
    length = qsizetype(parsed);
    return HttpRequestParser::Status::Complete;
}

} // namespace

HttpRequestParser::Status HttpRequestParser::parse(QByteArray& buffer, HttpRequest& request)
{
    const qsizetype headEnd = buffer.indexOf(kHeadEnd);
    // Without a blank line, 65536 bytes still wait for more and 65537 are refused.
    if (headEnd < 0)
        return buffer.size() > kMaxHeadBytes ? Status::HeadTooLarge : Status::Incomplete;
    if (headEnd > kMaxHeadBytes)
        return Status::HeadTooLarge;

    // Splitting at the line feed leaves a carriage return on the lines, which the trimmed() calls
    // remove.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> parts = lines.first().trimmed().split(' ');
    if (parts.size() < 3)
        return Status::MalformedLine;

    HttpRequest parsed;
    parsed.method = parts.at(0);
    parsed.path = parts.at(1);
    // Tells an absent header, which means an empty body, from one with an empty value, which is
    // refused.
    std::optional<QByteArray> lengthValue;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        parsed.headers.insert(name, value);
        if (name == "content-length")
            lengthValue = value;
    }

    qsizetype length = 0;
    if (lengthValue) {
        const Status lengthStatus = readContentLength(*lengthValue, length);
        if (lengthStatus != Status::Complete)
            return lengthStatus;
    }

    const qsizetype bodyStart = headEnd + kHeadEnd.size();
    // With the blank line found at 100 and a length of 20, the body starts at 104 and 124 bytes
    // are needed.
    if (buffer.size() - bodyStart < length)
        return Status::Incomplete;
    parsed.body = buffer.mid(bodyStart, length);
    buffer.clear();
    request = std::move(parsed);
    return Status::Complete;
}

} // namespace tamberlode
