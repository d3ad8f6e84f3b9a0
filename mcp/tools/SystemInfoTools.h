/*
 * Declares handlers that take JSON arguments and a progress callback. toolGetAppInfo returns a
 * McpToolResult, which lets it hand out a prepared constant answer; the others return a
 * QJsonObject built on each call.
 */
#pragma once

#include "mcp/McpToolEntry.h"

// Handlers of the startup, network, software, metrics and self-description tools.
namespace tamberlode {

QJsonObject toolGetSystemMetrics(const QJsonObject& arguments, const McpProgressCallback& progress);
McpToolResult toolGetAppInfo(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolListStartupItems(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolSetStartupItemEnabled(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolListNetworkConnections(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolListUninstallEntries(const QJsonObject& arguments, const McpProgressCallback& progress);

} // namespace tamberlode
