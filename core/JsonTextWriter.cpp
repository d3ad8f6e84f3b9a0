#include "core/JsonTextWriter.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace tamberlode {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// How Qt's writer escapes an ASCII character inside a string: not at all, with the letter
// of a short escape, or as \u00XX.
constexpr char kNoEscape = 0;
constexpr char kHexEscape = 'u';

constexpr std::array<char, 128> makeAsciiEscapes()
{
    std::array<char, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = kHexEscape;
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}

constexpr std::array<char, 128> kAsciiEscapes = makeAsciiEscapes();

// Strings are written in pieces of this many UTF-16 units, so the room taken ahead for the
// worst case stays small however long the string is.
constexpr qsizetype kStringPiece = 4096;

} // namespace

// Writes one document or value into the writer's buffer. With Placement::InsideString every
// byte that the plain text would have and a JSON string cannot hold raw is written escaped:
// the quotes and backslashes of the text, and its line breaks.
template <JsonTextWriter::Placement placement>
class JsonTextEmitter {
public:
    JsonTextEmitter(JsonTextWriter& writer, JsonTextWriter::Layout layout)
        : m_writer(writer)
        , m_indented(layout == JsonTextWriter::Layout::Indented)
    {
    }

    void document(const QJsonObject& object)
    {
        writeObject(object, 0);
        if (m_indented)
            lineBreak();
    }

    void value(const QJsonValue& value) { writeValue(value, 0); }

private:
    static constexpr bool kInsideString = placement == JsonTextWriter::Placement::InsideString;
    // The most one UTF-16 unit can take: "\u12ab", which inside a string becomes "\\u12ab".
    static constexpr qsizetype kMostPerUnit = kInsideString ? 7 : 6;
    static constexpr qsizetype kMostPerQuote = kInsideString ? 2 : 1;

    static char* quote(char* out)
    {
        if constexpr (kInsideString)
            *out++ = '\\';
        *out++ = '"';
        return out;
    }

    static char* backslash(char* out)
    {
        if constexpr (kInsideString)
            *out++ = '\\';
        *out++ = '\\';
        return out;
    }

    void raw(std::string_view text)
    {
        char* out = m_writer.reserve(qsizetype(text.size()));
        m_writer.advanceTo(std::copy(text.begin(), text.end(), out));
    }

    void lineBreak() { raw(kInsideString ? std::string_view("\\n") : std::string_view("\n")); }

    void indent(int level)
    {
        if (!m_indented || level == 0)
            return;
        char* out = m_writer.reserve(4 * level);
        m_writer.advanceTo(std::fill_n(out, 4 * level, ' '));
    }

    void writeValue(const QJsonValue& value, int level)
    {
        switch (value.type()) {
        case QJsonValue::Bool:
            raw(value.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            writeNumber(value);
            break;
        case QJsonValue::String:
            writeString(value.toString());
            break;
        case QJsonValue::Array:
            writeArray(value.toArray(), level);
            break;
        case QJsonValue::Object:
            writeObject(value.toObject(), level);
            break;
        default:
            raw("null");
            break;
        }
    }

    // A QJsonValue keeps whole numbers that came in as integers apart from doubles, and the
    // two are written differently: integers in full, doubles in their shortest form.
    void writeNumber(const QJsonValue& value)
    {
        const QCborValue number = QCborValue::fromJsonValue(value);
        if (number.isInteger()) {
            char* out = m_writer.reserve(24);
            m_writer.advanceTo(std::to_chars(out, out + 24, number.toInteger()).ptr);
            return;
        }
        const double figure = number.toDouble();
        if (!qIsFinite(figure)) {
            raw("null"); // JSON has no infinity and no NaN
            return;
        }
        const QByteArray text = QByteArray::number(figure, 'g', QLocale::FloatingPointShortest);
        raw(std::string_view(text.constData(), size_t(text.size())));
    }

    void writeArray(const QJsonArray& array, int level)
    {
        raw("[");
        if (m_indented)
            lineBreak();
        const qsizetype count = array.size();
        for (qsizetype i = 0; i < count; ++i) {
            indent(level + 1);
            writeValue(array.at(i), level + 1);
            endMember(i + 1 < count);
        }
        indent(level);
        raw("]");
    }

    void writeObject(const QJsonObject& object, int level)
    {
        raw("{");
        if (m_indented)
            lineBreak();
        qsizetype left = object.size();
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            indent(level + 1);
            writeString(member.key());
            raw(m_indented ? ": " : ":");
            writeValue(member.value(), level + 1);
            endMember(--left > 0);
        }
        indent(level);
        raw("}");
    }

    void endMember(bool moreFollow)
    {
        if (moreFollow)
            raw(",");
        if (m_indented)
            lineBreak();
    }

    // Qt's string escapes: the quote, the backslash and the control characters are escaped,
    // every other character is written in UTF-8, and a lone surrogate, which has no UTF-8
    // form, is written as \uXXXX.
    void writeString(QStringView text)
    {
        char* out = m_writer.reserve(kMostPerQuote);
        m_writer.advanceTo(quote(out));
        const char16_t* unit = text.utf16();
        const char16_t* const end = unit + text.size();
        while (unit != end) {
            // A piece never ends between the two halves of a surrogate pair.
            const char16_t* pieceEnd = end - unit > kStringPiece ? unit + kStringPiece : end;
            if (pieceEnd != end && QChar::isHighSurrogate(pieceEnd[-1]))
                ++pieceEnd;
            out = m_writer.reserve((pieceEnd - unit) * kMostPerUnit);
            for (; unit != pieceEnd; ++unit)
                out = writeUnit(unit, end, out);
            m_writer.advanceTo(out);
        }
        out = m_writer.reserve(kMostPerQuote);
        m_writer.advanceTo(quote(out));
    }

    // Writes the character at `unit` (advancing past the first half of a surrogate pair).
    static char* writeUnit(const char16_t*& unit, const char16_t* end, char* out)
    {
        const char16_t c = *unit;
        if (c < 0x80) {
            const char escape = kAsciiEscapes[c];
            if (escape == kNoEscape) {
                *out++ = char(c);
                return out;
            }
            out = backslash(out);
            if (escape == '"')
                return quote(out);
            if (escape == '\\')
                return backslash(out);
            *out++ = escape;
            return escape == kHexEscape ? hexDigits(c, out) : out;
        }
        if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
            return out;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && unit + 1 != end && QChar::isLowSurrogate(unit[1])) {
                const char32_t point = QChar::surrogateToUcs4(c, unit[1]);
                ++unit;
                *out++ = char(0xf0 | (point >> 18));
                *out++ = char(0x80 | ((point >> 12) & 0x3f));
                *out++ = char(0x80 | ((point >> 6) & 0x3f));
                *out++ = char(0x80 | (point & 0x3f));
                return out;
            }
            out = backslash(out);
            *out++ = 'u';
            return hexDigits(c, out);
        }
        *out++ = char(0xe0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
        return out;
    }

    static char* hexDigits(char16_t c, char* out)
    {
        *out++ = kHexDigits[(c >> 12) & 0xf];
        *out++ = kHexDigits[(c >> 8) & 0xf];
        *out++ = kHexDigits[(c >> 4) & 0xf];
        *out++ = kHexDigits[c & 0xf];
        return out;
    }

    JsonTextWriter& m_writer;
    const bool m_indented;
};

void JsonTextWriter::appendRaw(QByteArrayView bytes)
{
    char* out = reserve(bytes.size());
    advanceTo(std::copy(bytes.begin(), bytes.end(), out));
}

void JsonTextWriter::appendValue(const QJsonValue& value, Layout layout)
{
    JsonTextEmitter<Placement::Plain>(*this, layout).value(value);
}

void JsonTextWriter::appendDocument(const QJsonObject& document, Layout layout, Placement placement)
{
    if (placement == Placement::InsideString)
        JsonTextEmitter<Placement::InsideString>(*this, layout).document(document);
    else
        JsonTextEmitter<Placement::Plain>(*this, layout).document(document);
}

QByteArray JsonTextWriter::take()
{
    m_buffer.resize(m_used);
    m_used = 0;
    return std::exchange(m_buffer, QByteArray());
}

QByteArray JsonTextWriter::toJson(const QJsonObject& document, Layout layout)
{
    JsonTextWriter writer;
    writer.appendDocument(document, layout);
    return writer.take();
}

char* JsonTextWriter::reserve(qsizetype bytes)
{
    if (m_buffer.size() - m_used < bytes) {
        // Doubling keeps the copies of a growing answer linear in its size.
        constexpr qsizetype kFirstSize = 256;
        m_buffer.resize(std::max({kFirstSize, 2 * m_buffer.size(), m_used + bytes}));
    }
    return m_buffer.data() + m_used;
}

} // namespace tamberlode
