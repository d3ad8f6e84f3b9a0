#pragma once

#include "mcp/McpToolEntry.h"

// Handlers of the file tools: large files, junk, signatures and file unlocking.
namespace tamberlode {

McpToolResult toolFindLargeFiles(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolScanJunk(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolCleanJunk(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolVerifySignatures(const QJsonObject& arguments, const McpProgressCallback& progress);
QJsonObject toolUnlockFile(const QJsonObject& arguments, const McpProgressCallback& progress);

} // namespace tamberlode
