#pragma once

#include <QString>

// The records shared by the client table, the configuration writers and the integration page.
namespace tamberlode::mcpsetup {

// How a client's configuration file is laid out; the values are stored as ints.
enum class ConfigFormat : int {
    JsonMcpServers = 0, // JSON, entries in the object under "mcpServers"
    JsonZed = 1,        // JSON, entries in the object under "context_servers"
    JsonOpenCode = 2,   // JSON, entries in the object under "mcp"
    TomlCodex = 3,      // TOML, one [mcp_servers.<entry>] table per entry
};

// One row of the client table.
struct AiClient {
    QString id; // stable lower-case identifier
    QString displayName;
    QString configPath; // the client's default configuration file
    ConfigFormat format = ConfigFormat::JsonMcpServers;
    QString cliCommand; // registers the sidecar through the client's own tool; mostly empty
};

// One configuration target of a client: its default file or a numbered instance.
struct AiClientInstance {
    QString label;
    QString configPath;
    bool isDefault = false;
};

// The state of the sidecar's entry in one configuration file; the values are stored as ints.
enum class EntryStatus : int {
    NotInstalled = 0, // no file, an empty file, or no entry under the current name
    Installed = 1,    // the entry runs this installation's sidecar
    Stale = 2,        // the entry's command is empty or names another program
    ConfigError = 3,  // the file exists but cannot be read or understood
};

struct EntryCheck {
    EntryStatus status = EntryStatus::NotInstalled;
    QString commandPath; // as read from the file, escapes resolved; empty without an entry
};

struct InstallResult {
    bool ok = false;
    QString configPath;
    QString backupPath; // empty when there was nothing to copy
    bool replaced = false;
    QString error;
};

struct RemoveResult {
    bool ok = false;
    QString configPath;
    QString backupPath;
    bool removed = false; // ok without removed: there was nothing to remove
    QString error;
};

} // namespace tamberlode::mcpsetup
