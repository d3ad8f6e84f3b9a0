#pragma once

#include "core/CancellableWorker.h"
#include "scanners/DigestPipeline.h"
#include "scanners/DuplicateFileItem.h"
#include "scanners/PathStore.h"

#include <vector>

namespace tamberlode {

// Scan worker that finds groups of files with identical content in a directory tree: files
// are grouped by size, and only files sharing their size are read and compared by their
// SHA-256 digest. Made for one run on a thread of its own: process() once, cancel() from
// any thread.
class DuplicateFileScanner : public CancellableWorker {
    Q_OBJECT

public:
    DuplicateFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults, QObject* parent = nullptr);

signals:
    void progress(int scanned, int dupFiles);
    void finished(QList<DuplicateFileItem> items, int totalScanned, int groupCount);
    void failed(QString reason);
    void cancelled();
    // Emitted right before finished(): the candidates that could not be read (or were no
    // longer the file listed) and the folders the walk could not read.
    void unreadable(int files, int folders);

public slots:
    void process();

private:
    using SizeClass = DigestPipeline::SizeClass;

    bool collectSizeClasses(const QString& absoluteRoot, PathStore& paths, std::vector<SizeClass>& classes,
                            int& scanned, int& unreadableFolders);
    // Appends the groups of one size class; false once maxResults items are held.
    bool appendGroups(const PathStore& paths, const SizeClass& sizeClass, const std::vector<QString>& digests,
                      QList<DuplicateFileItem>& items, int& groupCount);

    QString m_rootPath;
    qint64 m_minSizeBytes;
    int m_maxResults;
};

} // namespace tamberlode
