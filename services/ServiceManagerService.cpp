/*
 * Checks the arguments of service operations and passes the accepted ones to the platform
 * back-end. Each public method refuses an empty name before its private counterpart is reached, so
 * the private ones do no checking of their own. Changes report through their ToolResult, while
 * listing reports through the stored last error.
 */
#include "services/ServiceManagerService.h"

#include "platform/PlatformBackend.h"

namespace tamberlode {

namespace {

ToolResult emptyNameRefused()
{
    return ToolResult::failure(QStringLiteral("服务名称不能为空"));
}

// Depends on the settable types lying between Automatic and Disabled in the enumeration's order; a
// type added between them would become settable too.
bool isSettableStartType(ServiceStartType type)
{
    return type >= ServiceStartType::Automatic && type <= ServiceStartType::Disabled;
}

} // namespace

QList<ServiceItem> ServiceManagerService::listServices()
{
    QString error;
    QList<ServiceItem> services = platformListServices(&error);
    // Set after every listing, with an empty text if the back-end reported nothing, so an old
    // error does not outlive a later good listing. No other method here changes it.
    m_lastError.set(error);
    return services;
}

ToolResult ServiceManagerService::startService(const QString& name)
{
    return name.isEmpty() ? emptyNameRefused() : platformStartService(name);
}

ToolResult ServiceManagerService::stopService(const QString& name)
{
    return name.isEmpty() ? emptyNameRefused() : platformStopService(name);
}

ToolResult ServiceManagerService::setStartType(const QString& name, ServiceStartType type)
{
    if (name.isEmpty())
        return emptyNameRefused();
    // Tested before the range check, which would refuse these two as well, so that they get their
    // own message instead of the one for an invalid type.
    if (type == ServiceStartType::Boot || type == ServiceStartType::System)
        return ToolResult::failure(QStringLiteral("引导/系统驱动的启动类型不允许从此处修改"));
    // Values beyond the enumeration (a cast from an outside number) are as invalid as Unknown.
    if (!isSettableStartType(type))
        return ToolResult::failure(QStringLiteral("无效的启动类型"));
    return platformSetStartType(name, type);
}

ToolResult ServiceManagerService::setServiceFlag(const QString& name, bool on)
{
    return name.isEmpty() ? emptyNameRefused() : platformSetServiceFlag(name, on);
}

QStringList ServiceManagerService::dependents(const QString& name)
{
    // An empty name gives an empty list without asking the back-end and leaves lastError as it
    // was.
    return name.isEmpty() ? QStringList() : platformDependents(name);
}

QStringList ServiceManagerService::dependencies(const QString& name)
{
    return name.isEmpty() ? QStringList() : platformDependencies(name);
}

QString ServiceManagerService::lastError() const
{
    return m_lastError.text();
}

// The operating-system work, done by the back-end in use.

QList<ServiceItem> ServiceManagerService::platformListServices(QString* error)
{
    return platform::backend().listServices(error);
}

ToolResult ServiceManagerService::platformStartService(const QString& name)
{
    return platform::backend().startService(name);
}

ToolResult ServiceManagerService::platformStopService(const QString& name)
{
    return platform::backend().stopService(name);
}

ToolResult ServiceManagerService::platformSetStartType(const QString& name, ServiceStartType type)
{
    return platform::backend().setServiceStartType(name, type);
}

ToolResult ServiceManagerService::platformSetServiceFlag(const QString& name, bool on)
{
    return platform::backend().setServiceFlag(name, on);
}

QStringList ServiceManagerService::platformDependents(const QString& name)
{
    return platform::backend().serviceDependents(name);
}

QStringList ServiceManagerService::platformDependencies(const QString& name)
{
    return platform::backend().serviceDependencies(name);
}

} // namespace tamberlode
