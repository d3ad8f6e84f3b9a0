#pragma once

#include "core/JsonTextWriter.h"

#include <QJsonObject>

#include <functional>
#include <memory>

namespace tamberlode {

// What a tool handler returns: its result object, or, for a result of many items, a function
// that writes that object's members straight into the answer text, so the items are never
// built as JSON objects first. Either way the client reads the object as indented JSON text.
class McpToolResult {
public:
    // Writes the members of the result object with JsonTextWriter::key and the value calls,
    // in the order the object would keep them (sorted by key). It runs when the answer is
    // written, after the handler has returned, and must not throw.
    using MemberWriter = std::function<void(JsonTextWriter& writer)>;

    McpToolResult() = default;         // the empty object
    McpToolResult(QJsonObject object); // implicit: most handlers return their object
    static McpToolResult writtenBy(MemberWriter writeMembers);
    // A result that never changes while the program runs, for a handler to keep and return
    // again: its copies share its text, written once for each placement on first use (on the
    // server's thread, where handlers and answers run), so a repeated call costs no encoding.
    static McpToolResult constant(QJsonObject object);

    // Appends the result's indented text, as QJsonDocument::toJson writes the object.
    void appendIndented(JsonTextWriter& writer, JsonTextWriter::Placement placement) const;
    QByteArray indentedText() const;

private:
    struct WrittenText {
        QByteArray plain;
        QByteArray insideString;
    };

    QJsonObject m_object;
    MemberWriter m_writeMembers;
    std::shared_ptr<WrittenText> m_written; // constant results only
};

} // namespace tamberlode
