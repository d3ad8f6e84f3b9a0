#include "core/JsonTextWriter.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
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

// The characters of a string's text, for the plain text or for the inside of another
// string. Inside a string, the quotes and backslashes the plain text would have are escaped.
template <JsonTextWriter::Placement placement>
struct StringCharacters {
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

    static char* hexDigits(char16_t c, char* out)
    {
        *out++ = kHexDigits[(c >> 12) & 0xf];
        *out++ = kHexDigits[(c >> 8) & 0xf];
        *out++ = kHexDigits[(c >> 4) & 0xf];
        *out++ = kHexDigits[c & 0xf];
        return out;
    }

    // Qt's string escapes: the quote, the backslash and the control characters are escaped,
    // every other character is written in UTF-8, and a lone surrogate, which has no UTF-8
    // form, is written as \uXXXX. Writes the character at `unit`, advancing past the first
    // half of a surrogate pair.
    static char* unit(const char16_t*& unit, const char16_t* end, char* out)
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
};

} // namespace

JsonTextWriter::JsonTextWriter(qsizetype expectedBytes)
{
    reserve(expectedBytes);
}

void JsonTextWriter::appendRaw(QByteArrayView bytes)
{
    char* out = reserve(bytes.size());
    advanceTo(std::copy(bytes.begin(), bytes.end(), out));
}

void JsonTextWriter::appendValue(const QJsonValue& value, Layout layout)
{
    m_indented = layout == Layout::Indented;
    m_insideString = false;
    this->value(value);
}

void JsonTextWriter::appendDocument(const QJsonObject& document, Layout layout, Placement placement)
{
    beginDocument(layout, placement);
    writeMembers(document);
    endDocument();
}

void JsonTextWriter::beginDocument(Layout layout, Placement placement)
{
    m_indented = layout == Layout::Indented;
    m_insideString = placement == Placement::InsideString;
    m_levels.clear();
    beginObject();
}

void JsonTextWriter::endDocument()
{
    end();
    if (m_indented)
        lineBreak();
}

void JsonTextWriter::beginObject()
{
    startValue();
    open('{', false);
}

void JsonTextWriter::beginArray()
{
    startValue();
    open('[', true);
}

// Qt's layout: the opening bracket and a line break, each member on a line of its own
// indented one level deeper, then the closing bracket at the level of the opening one.
void JsonTextWriter::open(char bracket, bool isArray)
{
    appendRaw(QByteArrayView(&bracket, 1));
    if (m_indented)
        lineBreak();
    m_levels.append(Level{isArray, 0});
}

void JsonTextWriter::end()
{
    const Level closed = m_levels.last();
    m_levels.removeLast();
    if (m_indented && closed.members > 0)
        lineBreak();
    indent(m_levels.size());
    appendRaw(closed.isArray ? "]" : "}");
}

void JsonTextWriter::startMember()
{
    Level& level = m_levels.last();
    if (level.members++ > 0) {
        appendRaw(",");
        if (m_indented)
            lineBreak();
    }
    indent(m_levels.size());
}

// An element of an array starts a member; a member's value follows its key.
void JsonTextWriter::startValue()
{
    if (!m_levels.isEmpty() && m_levels.last().isArray)
        startMember();
}

void JsonTextWriter::key(QStringView name)
{
    startMember();
    writeString(name);
    appendRaw(m_indented ? ": " : ":");
}

void JsonTextWriter::value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        startValue();
        appendRaw(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double: {
        // A QJsonValue keeps whole numbers that came in as integers apart from doubles, and
        // the two are written differently: integers in full, doubles in their shortest form.
        const QCborValue figure = QCborValue::fromJsonValue(value);
        if (figure.isInteger()) {
            integer(figure.toInteger());
            break;
        }
        startValue();
        const double number = figure.toDouble();
        if (qIsFinite(number))
            appendRaw(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
        else
            appendRaw("null"); // JSON has no infinity and no NaN
        break;
    }
    case QJsonValue::String: string(value.toString()); break;
    case QJsonValue::Array:
        beginArray();
        writeElements(value.toArray());
        end();
        break;
    case QJsonValue::Object:
        beginObject();
        writeMembers(value.toObject());
        end();
        break;
    default:
        startValue();
        appendRaw("null");
        break;
    }
}

void JsonTextWriter::string(QStringView text)
{
    startValue();
    writeString(text);
}

void JsonTextWriter::integer(qint64 number)
{
    startValue();
    constexpr qsizetype kMostDigits = 20; // the sign and the 19 digits of the qint64 minimum
    char* out = reserve(kMostDigits);
    advanceTo(std::to_chars(out, out + kMostDigits, number).ptr);
}

void JsonTextWriter::number(double number)
{
    value(QJsonValue(number));
}

void JsonTextWriter::writeMembers(const QJsonObject& object)
{
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        key(member.key());
        value(member.value());
    }
}

void JsonTextWriter::writeElements(const QJsonArray& array)
{
    for (qsizetype i = 0, count = array.size(); i < count; ++i)
        value(array.at(i));
}

void JsonTextWriter::writeString(QStringView text)
{
    if (m_insideString)
        writeString<Placement::InsideString>(text);
    else
        writeString<Placement::Plain>(text);
}

template <JsonTextWriter::Placement placement>
void JsonTextWriter::writeString(QStringView text)
{
    using Characters = StringCharacters<placement>;
    advanceTo(Characters::quote(reserve(Characters::kMostPerQuote)));
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        // A piece never ends between the two halves of a surrogate pair.
        const char16_t* pieceEnd = end - unit > kStringPiece ? unit + kStringPiece : end;
        if (pieceEnd != end && QChar::isHighSurrogate(pieceEnd[-1]))
            ++pieceEnd;
        char* out = reserve((pieceEnd - unit) * Characters::kMostPerUnit);
        for (; unit != pieceEnd; ++unit)
            out = Characters::unit(unit, end, out);
        advanceTo(out);
    }
    advanceTo(Characters::quote(reserve(Characters::kMostPerQuote)));
}

void JsonTextWriter::lineBreak()
{
    appendRaw(m_insideString ? "\\n" : "\n");
}

void JsonTextWriter::indent(qsizetype level)
{
    if (!m_indented || level == 0)
        return;
    char* out = reserve(4 * level);
    advanceTo(std::fill_n(out, 4 * level, ' '));
}

QByteArray JsonTextWriter::take()
{
    m_buffer.resize(m_used);
    m_used = 0;
    m_levels.clear();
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
        constexpr qsizetype kFirstSize = 4096; // most answers fit at once
        m_buffer.resize(std::max({kFirstSize, 2 * m_buffer.size(), m_used + bytes}));
    }
    return m_buffer.data() + m_used;
}

} // namespace tamberlode
