/*
 * Turns a tool's result into indented JSON text by one of three routes: a kept constant text, a
 * function that writes the members, or the plain object. The factories set the field that
 * appendIndented tests to pick the route, and indentedText makes the same choice with a writer of
 * its own.
 */
#include "mcp/McpToolResult.h"

#include <utility>

namespace tamberlode {

McpToolResult::McpToolResult(QJsonObject object)
    : m_object(std::move(object))
{
}

McpToolResult McpToolResult::writtenBy(MemberWriter writeMembers)
{
    McpToolResult result;
    result.m_writeMembers = std::move(writeMembers);
    return result;
}

McpToolResult McpToolResult::constant(QJsonObject object)
{
    McpToolResult result(std::move(object));
    result.m_written = std::make_shared<WrittenText>();
    return result;
}

void McpToolResult::appendIndented(JsonTextWriter& writer, JsonTextWriter::Placement placement) const
{
    if (m_written) {
        QByteArray& text = placement == JsonTextWriter::Placement::Plain ? m_written->plain : m_written->insideString;
        // An empty text marks a placement not yet written, which works because even an empty
        // object is written as braces.
        if (text.isEmpty()) {
            JsonTextWriter once;
            once.appendDocument(m_object, JsonTextWriter::Layout::Indented, placement);
            text = once.take();
        }
        writer.appendRaw(text);
        return;
    }
    if (!m_writeMembers) {
        writer.appendDocument(m_object, JsonTextWriter::Layout::Indented, placement);
        return;
    }
    writer.beginDocument(JsonTextWriter::Layout::Indented, placement);
    m_writeMembers(writer);
    writer.endDocument();
}

QByteArray McpToolResult::indentedText() const
{
    JsonTextWriter writer;
    appendIndented(writer, JsonTextWriter::Placement::Plain);
    return writer.take();
}

} // namespace tamberlode
