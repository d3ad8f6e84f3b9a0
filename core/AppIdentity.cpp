#include "core/AppIdentity.h"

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
}

} // namespace tamberlode
