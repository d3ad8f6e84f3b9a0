#pragma once

#include <QByteArray>
#include <QString>

namespace tamberlode::platform {

// The files the program keeps (settings, histories, keys) and the configuration files it edits
// are opened by path. Another program may have put a FIFO or a device in a file's place; opening
// that for reading waits for a writer or never ends, so nothing here opens anything but a
// regular file.

// True when a FIFO, a socket or a device stands at `path` (a symbolic link is followed).
bool isSpecialFile(const QString& path);

struct StoredFileContent {
    bool ok = false;        // the whole regular file was read into `bytes`
    bool missing = false;   // nothing stands at the path
    bool ownerOnly = false; // read, and the file is this user's and nobody else may read or write it
    QByteArray bytes;
    QString error; // why it was not read, when it exists
};

enum class SymbolicLinks { Follow, Refuse };

// Reads a whole regular file without blocking on whatever else may stand at `path`. With
// SymbolicLinks::Refuse a link at the path is not read through (for files that must be the
// user's own, such as the key file).
StoredFileContent readStoredFile(const QString& path, SymbolicLinks links = SymbolicLinks::Follow);

// Appends `bytes` to the regular file at `path`, made when missing; false with the reason in
// `error` when something else stands there or the write fails. Opening never waits on a FIFO.
bool appendStoredFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace tamberlode::platform
