#pragma once

#include "mcp/McpToolEntry.h"

// Handlers of the Windows service tools.
namespace tamberlode {

QJsonObject toolListServices(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolStartService(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolStopService(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolSetServiceStartType(const QJsonObject& arguments, const McpProgressCallback& progress);

} // namespace tamberlode
