#pragma once

#include <QString>
#include <Qt>

class QFileInfo;

namespace tamberlode {

// A file as a scan listed it: the path it was found under, the size it had then, and the root
// of the scan as it was given and as it resolved when the scan started (resolvedScanRoot()).
struct ListedFile {
    QString path;
    qint64 sizeBytes = 0;
    QString scanRoot;
    QString resolvedScanRoot;
};

// Whether the file at `file.path` is still the one the scan listed, read afresh right before it
// is acted on: a regular file, not a link, of the listed size, below the scan root, which still
// resolves as it did at the scan. Below the root the path must be reached through no link: a
// folder on the way that was swapped for a link since the scan leads to a file of the same name
// somewhere else. The root itself may be reached through links (a home folder on another disk).
bool isStillListed(const ListedFile& file);

// The real folder a scan root names now, every link on the way resolved; empty when there is none.
// A page resolves its root with this when the scan starts and again before it acts on a result.
QString resolvedScanRoot(const QString& root);

// Whether `path` lies inside `folder` (both absolute, cleaned, with forward slashes), not being it.
bool isStrictlyBelow(const QString& path, const QString& folder);

// The path with every link among its parent folders resolved: the real folder that holds the
// entry now, then the entry's own name (the entry itself is not followed). Empty when that
// folder is gone.
QString resolvedPath(const QString& path);

// How the file system compares paths.
Qt::CaseSensitivity filePathCase();

// A symbolic link or a junction: an entry that leads elsewhere.
bool isLinkEntry(const QFileInfo& entry);

} // namespace tamberlode
