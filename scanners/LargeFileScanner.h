#pragma once

#include "core/CancellableWorker.h"
#include "scanners/LargeFileItem.h"

namespace tamberlode {

// Scan worker that finds the largest files of a directory tree at or above a size. Made
// for one run on a thread of its own: process() once, cancel() from any thread.
class LargeFileScanner : public CancellableWorker {
    Q_OBJECT

public:
    // A maxResults of 0 or less means 500.
    LargeFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults, QObject* parent = nullptr);

signals:
    void progress(int scanned, int hits);
    void finished(QList<LargeFileItem> topItems, int totalScanned);
    void failed(QString reason);
    void cancelled();
    // Emitted right before finished(): `files` is always 0 (nothing is read), `folders` the
    // folders the walk could not read.
    void unreadable(int files, int folders);

public slots:
    void process();

private:
    QString m_rootPath;
    qint64 m_minSizeBytes;
    int m_maxResults;
};

} // namespace tamberlode
