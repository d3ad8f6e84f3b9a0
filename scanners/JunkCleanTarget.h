#pragma once

#include "scanners/JunkCategory.h"

#include <QStringList>

namespace tamberlode {

// One category a clean is about to empty, as it was when it was measured: the category row,
// the real folders it named then (junkBaseFolders), the paths the measurement listed and what
// they held.
struct JunkCleanTarget {
    JunkCategory category;
    QStringList baseFolders;
    QStringList paths;
    qint64 sizeBytes = 0;
    qint64 fileCount = 0;
};

} // namespace tamberlode
