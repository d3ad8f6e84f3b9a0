#pragma once

#include "core/records/ServiceItem.h"

namespace tamberlode::test {

// A service named "svc" in the given state and start type: what counting tests need.
inline ServiceItem service(ServiceState state, ServiceStartType startType)
{
    ServiceItem item;
    item.name = QStringLiteral("svc");
    item.state = qint32(state);
    item.startType = qint32(startType);
    return item;
}

} // namespace tamberlode::test
