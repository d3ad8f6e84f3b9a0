#pragma once

#include "mcp/clients/McpSetupRecords.h"

#include <QDateTime>
#include <QString>

// What the JSON and the TOML configuration writers share: how an entry's command is judged, how
// backups are named, the sidecar check before an install and the messages of the file steps.
namespace tamberlode::mcpsetup {

// The form in which command paths are compared: '/' separators, cleaned, lower case.
QString normalizedPath(const QString& path);

// The status of an entry that exists, from the command it runs: Installed when that is this
// installation's sidecar, Stale when it is empty or another program.
EntryCheck commandCheck(const QString& commandPath);

// path + ".bak." + the time as yyyyMMdd_HHmmss, then "_1", "_2", … while that name is taken.
QString backupPathFor(const QString& path);
QString backupPathFor(const QString& path, const QDateTime& at);

// Empty when the sidecar lies beside the program, else the message that tells the user so.
QString missingSidecarError();

QString cannotCreateFolderError(const QString& folder);
QString backupFailedError(const QString& backupPath);
QString cannotReadError(const QString& path);
QString cannotWriteError(const QString& path);

} // namespace tamberlode::mcpsetup
