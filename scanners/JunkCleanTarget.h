#pragma once

#include "scanners/JunkCategory.h"

#include <QStringList>

namespace tamberlode {

// One category a clean is about to empty, as it was when it was measured: the category row,
// the real folders it named then (junkBaseFolders) and the paths the measurement listed.
struct JunkCleanTarget {
    JunkCategory category;
    QStringList baseFolders;
    QStringList paths;
};

} // namespace tamberlode
