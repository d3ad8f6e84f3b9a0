#pragma once

#include "mcp/McpToolEntry.h"

// Handlers of the process tools.
namespace tamberlode {

QJsonObject toolGetProcessCommandLine(const QJsonObject& arguments, const McpProgressCallback& progress);

} // namespace tamberlode
