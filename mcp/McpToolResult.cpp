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

void McpToolResult::appendIndented(JsonTextWriter& writer, JsonTextWriter::Placement placement) const
{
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
