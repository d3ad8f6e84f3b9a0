#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>

namespace tamberlode {

// Writes JSON text byte for byte as QJsonDocument::toJson does, straight into one growing
// buffer and without Qt's intermediate copies. It can also write a document's text as the
// inside of a JSON string, exactly as escaping that text would give: a tool's indented result
// then goes into its compact response line in one pass, however many megabytes it has.
class JsonTextWriter {
public:
    enum class Layout { Compact, Indented };
    // Plain writes the JSON text itself; InsideString writes it escaped as string contents.
    enum class Placement { Plain, InsideString };

    // Copies `bytes` unchanged, for the fixed parts of an envelope.
    void appendRaw(QByteArrayView bytes);
    // A value as it appears at the top level of a document of that layout.
    void appendValue(const QJsonValue& value, Layout layout);
    // The whole text of QJsonDocument(document).toJson(layout), the indented form's final line
    // break included.
    void appendDocument(const QJsonObject& document, Layout layout, Placement placement = Placement::Plain);

    QByteArray take();

    static QByteArray toJson(const QJsonObject& document, Layout layout);

private:
    template <Placement> friend class JsonTextEmitter;

    char* reserve(qsizetype bytes); // room for `bytes` more at the returned cursor
    void advanceTo(char* cursor) { m_used = cursor - m_buffer.data(); }

    QByteArray m_buffer; // holds m_used bytes of text, then room to grow into
    qsizetype m_used = 0;
};

} // namespace tamberlode
