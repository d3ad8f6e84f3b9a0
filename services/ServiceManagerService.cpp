#include "services/ServiceManagerService.h"

namespace tamberlode {

namespace {

ToolResult emptyNameRefused()
{
    return ToolResult::failure(QStringLiteral("服务名称不能为空"));
}

bool isSettableStartType(ServiceStartType type)
{
    return type >= ServiceStartType::Automatic && type <= ServiceStartType::Disabled;
}

} // namespace

QList<ServiceItem> ServiceManagerService::listServices()
{
    QString error;
    QList<ServiceItem> services = platformListServices(&error);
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

} // namespace tamberlode
