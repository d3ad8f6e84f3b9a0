/*
 * Runs through the junk table row by row, reports progress, drops empty categories and delivers
 * the rest sorted with their total size, unless a cancel ends the run first.
 */
#include "scanners/JunkScanner.h"

#include "scanners/JunkCategories.h"
#include "scanners/JunkMeasurement.h"
#include "scanners/ScannerRecords.h"

#include <algorithm>

namespace tamberlode {

JunkScanner::JunkScanner(QObject* parent)
    : CancellableWorker(parent)
{
    registerScannerMetaTypes();
}

void JunkScanner::process()
{
    const QList<JunkCategory> table = junkCategories();
    const int total = int(table.size());
    QList<JunkItem> items;
    qlonglong totalBytes = 0;
    for (int i = 0; i < total; ++i) {
        if (isCancelled()) {
            emit cancelled();
            return;
        }
        emit progress(table.at(i).name, i + 1, total);
        JunkItem item = measureJunkCategory(table.at(i), &cancelFlag());
        if (item.fileCount == 0 || item.samplePaths.isEmpty())
            continue;
        totalBytes += item.sizeBytes;
        items.append(std::move(item));
    }
    // A cancel during the last category leaves it partly measured, and no further loop pass would
    // notice.
    if (isCancelled()) {
        emit cancelled();
        return;
    }
    // Groups ascend while sizes descend: group 0 with 5 bytes precedes group 1 with 900.
    std::stable_sort(items.begin(), items.end(), [](const JunkItem& a, const JunkItem& b) {
        return a.group != b.group ? a.group < b.group : a.sizeBytes > b.sizeBytes;
    });
    emit finished(items, totalBytes);
}

} // namespace tamberlode
