#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>
#include <QVarLengthArray>

namespace tamberlode {

// Writes JSON text byte for byte as QJsonDocument::toJson does, straight into one growing
// buffer and without Qt's intermediate copies. It can also write a document's text as the
// inside of a JSON string, exactly as escaping that text would give: a tool's indented result
// then goes into its compact response line in one pass, however many megabytes it has.
//
// A document can be written from a QJsonObject or member by member, for results with too
// many items to build as objects first. Written member by member, the members must come in
// the order a QJsonObject keeps them, sorted by key: the text is then the one QJsonDocument
// writes for the object they describe.
class JsonTextWriter {
public:
    enum class Layout { Compact, Indented };
    // Plain writes the JSON text itself; InsideString writes it escaped as string contents.
    enum class Placement { Plain, InsideString };

    JsonTextWriter() = default;
    // Takes room for `expectedBytes` at once, for text whose size is known ahead.
    explicit JsonTextWriter(qsizetype expectedBytes);

    // Copies `bytes` unchanged, for the fixed parts of an envelope.
    void appendRaw(QByteArrayView bytes);
    // A value as it appears at the top level of a document of that layout.
    void appendValue(const QJsonValue& value, Layout layout);
    // The whole text of QJsonDocument(document).toJson(layout), the indented form's final line
    // break included.
    void appendDocument(const QJsonObject& document, Layout layout, Placement placement = Placement::Plain);

    // The same text written member by member: beginDocument, then key and value for each
    // member, with beginObject/beginArray ... end around nested ones, then endDocument.
    void beginDocument(Layout layout, Placement placement = Placement::Plain);
    void endDocument();
    void beginObject();
    void beginArray();
    void end(); // of the innermost object or array
    void key(QStringView name);
    void value(const QJsonValue& value);
    void string(QStringView text);
    void integer(qint64 number);
    // Written as a QJsonValue holding this double is written.
    void number(double number);

    QByteArray take();

    static QByteArray toJson(const QJsonObject& document, Layout layout);

private:
    struct Level {
        bool isArray = false;
        qsizetype members = 0;
    };

    char* reserve(qsizetype bytes); // room for `bytes` more at the returned cursor
    void advanceTo(char* cursor) { m_used = cursor - m_buffer.data(); }
    void lineBreak();
    void indent(qsizetype level);
    void open(char bracket, bool isArray);
    void startMember();
    void startValue();
    void writeMembers(const QJsonObject& object);
    void writeElements(const QJsonArray& array);
    void writeString(QStringView text);
    template <Placement placement>
    void writeString(QStringView text);

    QByteArray m_buffer; // holds m_used bytes of text, then room to grow into
    qsizetype m_used = 0;
    bool m_indented = false;
    bool m_insideString = false;
    QVarLengthArray<Level, 16> m_levels; // the objects and arrays open now, outermost first
};

} // namespace tamberlode
