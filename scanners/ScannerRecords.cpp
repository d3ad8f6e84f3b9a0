/*
 * Registers the scan record types with Qt's meta-type system once per process; a thread that calls
 * while another is still registering waits until that is complete.
 */
#include "scanners/ScannerRecords.h"

#include <mutex>

namespace tamberlode {

void registerScannerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<LargeFileItem>();
        qRegisterMetaType<QList<LargeFileItem>>();
        qRegisterMetaType<DuplicateFileItem>();
        qRegisterMetaType<QList<DuplicateFileItem>>();
        qRegisterMetaType<JunkItem>();
        qRegisterMetaType<QList<JunkItem>>();
        qRegisterMetaType<VirusThreatItem>();
        qRegisterMetaType<QList<VirusThreatItem>>();
        qRegisterMetaType<DefenderStatus>();
    });
}

} // namespace tamberlode
