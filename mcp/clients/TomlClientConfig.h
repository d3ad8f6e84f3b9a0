#pragma once

#include "mcp/clients/McpSetupRecords.h"

#include <QString>

// The sidecar's entry in Codex's config.toml, the TOML branches of checkEntry, installEntry,
// removeEntry and configSnippet. The line model edits and the TOML parser referees: a file that
// does not parse, or an edit that would change more than the sidecar's table, is never saved.
namespace tamberlode::mcpsetup {

EntryCheck checkTomlEntry(const QString& path);
InstallResult installTomlEntry(const QString& path);
RemoveResult removeTomlEntry(const QString& path);
QString tomlConfigSnippet();

} // namespace tamberlode::mcpsetup
