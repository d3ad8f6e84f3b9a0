#pragma once

#include "mcp/clients/McpSetupRecords.h"

#include <QString>

// The sidecar's entry in one client configuration file, whatever its format. None of these throws;
// failures come back in the result records with the user's message.
namespace tamberlode::mcpsetup {

// Reads the file afresh: is the entry there, and does it run this installation's sidecar?
EntryCheck checkEntry(const QString& path, ConfigFormat format);

// Writes or replaces the entry after backing up a file with content; the user's other content stays.
InstallResult installEntry(const QString& path, ConfigFormat format);

// Takes the entry out after a backup; a file without it is left untouched.
RemoveResult removeEntry(const QString& path, ConfigFormat format);

// What the user pastes for a manual set-up.
QString configSnippet(ConfigFormat format);

} // namespace tamberlode::mcpsetup
