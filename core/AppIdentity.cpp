/*
 * Writes the identity constants into QCoreApplication, then registers the record types and runs
 * the settings-file check, both after the identity is complete.
 */
#include "core/AppIdentity.h"

#include "core/SettingsService.h"
#include "core/records/SystemRecords.h"

#include <QCoreApplication>

namespace tamberlode {

void applyApplicationIdentity(const std::function<void()>& setDisplayName)
{
    QCoreApplication::setApplicationName(kApplicationName);
    // Calling an empty std::function would throw.
    if (setDisplayName)
        setDisplayName();
    QCoreApplication::setApplicationVersion(kApplicationVersion);
    QCoreApplication::setOrganizationDomain(kOrganizationDomain);
    QCoreApplication::setOrganizationName(kOrganizationName);
    registerSystemRecordMetaTypes();
    SettingsService::refuseSpecialStoreFiles();
}

} // namespace tamberlode
