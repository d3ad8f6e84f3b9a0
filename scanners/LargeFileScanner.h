#pragma once

#include "scanners/LargeFileItem.h"

#include <QObject>

#include <atomic>

namespace tamberlode {

// Scan worker that finds the largest files of a directory tree at or above a size. Made
// for one run on a thread of its own: process() once, cancel() from any thread.
class LargeFileScanner : public QObject {
    Q_OBJECT

public:
    // A maxResults of 0 or less means 500.
    LargeFileScanner(const QString& rootPath, qint64 minSizeBytes, int maxResults, QObject* parent = nullptr);

signals:
    void progress(int scanned, int hits);
    void finished(QList<LargeFileItem> topItems, int totalScanned);
    void failed(QString reason);
    void cancelled();

public slots:
    void process();
    void cancel();

private:
    QString m_rootPath;
    qint64 m_minSizeBytes;
    int m_maxResults;
    std::atomic_bool m_cancelled{false};
};

} // namespace tamberlode
