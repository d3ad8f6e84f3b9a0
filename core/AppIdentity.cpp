#include "core/AppIdentity.h"

#include "core/records/SystemRecords.h"

#include <QCoreApplication>

namespace tamberlode {

void applyApplicationIdentity(const std::function<void()>& setDisplayName)
{
    QCoreApplication::setApplicationName(kApplicationName);
    if (setDisplayName)
        setDisplayName();
    QCoreApplication::setApplicationVersion(kApplicationVersion);
    QCoreApplication::setOrganizationDomain(kOrganizationDomain);
    QCoreApplication::setOrganizationName(kOrganizationName);
    registerSystemRecordMetaTypes();
}

} // namespace tamberlode
