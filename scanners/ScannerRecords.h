#pragma once

// The records the scan workers report.
#include "scanners/DefenderStatus.h"
#include "scanners/DuplicateFileItem.h"
#include "scanners/JunkItem.h"
#include "scanners/LargeFileItem.h"
#include "scanners/VirusThreatItem.h"

namespace tamberlode {

// Makes the scan records (and lists of them) usable in queued signals. Safe to call more
// than once and from any thread; the scanners of these records call it when they are constructed.
void registerScannerMetaTypes();

} // namespace tamberlode
