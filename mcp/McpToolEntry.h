#pragma once

#include "mcp/McpToolResult.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace tamberlode {

// Receives one progress object of the handler's own making; empty when the transport has no
// way to deliver progress (stdio).
using McpProgressCallback = std::function<void(const QJsonObject&)>;

// Runs one tool: takes the call's arguments object, returns the result (its object, or what
// writes it) and fails by throwing an exception derived from std::exception whose what() is
// the UTF-8 message.
using McpToolHandler = std::function<McpToolResult(const QJsonObject& arguments, const McpProgressCallback& progress)>;

struct McpToolEntry {
    QString description;
    QJsonObject inputSchema;
    McpToolHandler handler;
};

} // namespace tamberlode
