#pragma once

#include "mcp/clients/McpSetupRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the JSON and the TOML configuration writers share: how an entry's command is judged, how
// backups are named, and the file steps every change goes through with their messages.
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

// A missing or 0-byte file is a valid, empty configuration; anything else at the path has content
// (a folder included, which the next step then fails to copy or read).
bool hasContent(const QString& path);

// The steps of an install before anything is changed: the sidecar must exist, the file's folder is
// made, and a file with content is read whole into *original and backed up (left empty for an
// empty configuration). False with result->error set when a step fails; result->configPath is
// always set, result->backupPath once a backup has been made.
bool prepareInstall(const QString& path, InstallResult* result, QByteArray* original);

// Each false with the user's message in *error when it fails. Only a regular file is read: anything
// else at the path (a FIFO, a device, a folder) fails at once.
bool readConfig(const QString& path, QByteArray* content, QString* error);
// A copy of the file's bytes and permissions under backupPathFor(path); the bytes copied also go to
// *content when it is given.
bool backUpConfig(const QString& path, QString* backupPath, QString* error, QByteArray* content = nullptr);
// Written whole through save-and-rename: the file holds the old or the new text, never a part.
bool writeConfig(const QString& path, const QByteArray& content, QString* error);

// How the success log lines name a backup and a flag.
QString backupForLog(const QString& backupPath);
QString yesNo(bool value);

} // namespace tamberlode::mcpsetup
