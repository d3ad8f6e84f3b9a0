#pragma once

#include "mcp/clients/McpSetupRecords.h"

#include <QJsonObject>
#include <QString>

// The sidecar's entry in the JSON configuration files of six clients. A file is read whole as one
// JSON object, only the entry named by entryName() is added, replaced or removed, and the object is
// written back whole: every other member survives as a JSON value (not its layout, member order or
// duplicate keys).
namespace tamberlode::mcpsetup {

struct JsonConfigRead {
    bool exists = false;   // the file holds at least one byte
    bool parsed = false;   // valid JSON; also true for a missing or empty file
    bool isObject = false; // the top level is an object; also true for a missing or empty file
    QJsonObject root;      // empty unless the top level is an object
};

// The member of the top-level object that holds the servers: "mcpServers", "context_servers"
// (Zed) or "mcp" (OpenCode).
QString serverMapKey(ConfigFormat format);

// {"command": sidecar, "args": []}, the sidecar path with '/' separators.
QJsonObject buildStdioEntry();
QJsonObject buildEntry(ConfigFormat format);

JsonConfigRead readJsonConfig(const QString& path);

// The JSON branches of checkEntry, installEntry, removeEntry and configSnippet.
EntryCheck checkJsonEntry(const QString& path, ConfigFormat format);
InstallResult installJsonEntry(const QString& path, ConfigFormat format);
RemoveResult removeJsonEntry(const QString& path, ConfigFormat format);
QString jsonConfigSnippet(ConfigFormat format);

} // namespace tamberlode::mcpsetup
