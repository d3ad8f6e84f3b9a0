#pragma once

#include <QString>
#include <Qt>

class QFileInfo;

namespace tamberlode {

// A file as a scan listed it: the path it was found under and the size it had then.
struct ListedFile {
    QString path;
    qint64 sizeBytes = 0;
};

// Whether the file at `file.path` is still the one the scan listed, read afresh right before it
// is acted on: a regular file, not a link, of the listed size, reached through no link either.
// A folder on the way that was swapped for a link since the scan leads to a file of the same
// name somewhere else, so the path must resolve to itself. A scan root reached through a link
// therefore lists no file that passes.
bool isStillListed(const ListedFile& file);

// The path with every link among its parent folders resolved: the real folder that holds the
// entry now, then the entry's own name (the entry itself is not followed). Empty when that
// folder is gone.
QString resolvedPath(const QString& path);

// How the file system compares paths.
Qt::CaseSensitivity filePathCase();

// A symbolic link or a junction: an entry that leads elsewhere.
bool isLinkEntry(const QFileInfo& entry);

} // namespace tamberlode
