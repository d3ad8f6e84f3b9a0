#pragma once

#include "platform/ListedIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace tamberlode::platform {

// One entry the walk lists: a file, a symbolic link to a file (with its target's size,
// time and identity), or a system entry (FIFO, socket, device, broken link).
struct FileTreeEntry {
    const QByteArray* directory = nullptr; // encoded path of the folder holding the entry
    const char* name = nullptr;            // encoded name within it
    qint64 sizeBytes = 0;                  // 0 when it cannot be read
    qint64 modifiedMsecs = 0;              // since the epoch; 0 when unknown
    bool hasIdentity = false;              // device and inode below are valid
    quint64 device = 0;
    quint64 inode = 0;
    bool throughLink = false; // the name is a symbolic link; the figures above are its target's
    // False when the name's bytes (or its folder's) do not survive decoding and encoding
    // again: path() would then name another file, or none. Such an entry is only counted,
    // never reported or acted on; the walk logs the first folder holding one.
    bool nameDecodes = true;

    // The folder's path (as the walk was given its root) followed by the entry's name.
    QString path() const;
    // The same path left in the platform's encoding, as FileReader opens it: no conversion,
    // for scans that keep many paths and show only a few of them. decodePath() turns it
    // into path().
    QByteArray encodedPath() const;
    QDateTime modified() const;
    // What a FileReader checks the opened file against.
    ListedIdentity identity() const { return {inode, device, throughLink}; }
};

QString decodePath(const QByteArray& encodedPath);

// Walks a directory tree and lists its files, hidden and system entries included. It
// descends into every subdirectory, hidden ones included, but never through a symbolic link
// to a directory (such a link is not listed either); unreadable directories are passed over
// silently. Costs one status query per listed file and none per directory. A few threads
// read directories ahead, more of them while they wait on the disk, so the order of the
// entries is not defined; the visitor itself runs on the calling thread only.
class FileTreeWalker {
public:
    // Returns true to go on, false to stop the walk at once.
    using Visitor = std::function<bool(const FileTreeEntry&)>;

    // Lists the tree below `rootPath` (followed when it is itself a link). Returns false
    // when the walk was stopped by the visitor; the reading threads are gone on return.
    // `unreadableFolders`, when given, receives how many directories could not be read.
    static bool walk(const QString& rootPath, const Visitor& visit, int* unreadableFolders = nullptr);
};

} // namespace tamberlode::platform
