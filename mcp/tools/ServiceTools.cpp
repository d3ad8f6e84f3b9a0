/*
 * Lists services as JSON and starts, stops or reconfigures one of them picked by name. The
 * changing handlers share one path: read the arguments, find the service in a fresh listing,
 * answer `changed` false when it is already in the wanted state, otherwise ask for consent and
 * only then call the manager. Failures leave through fail(), which must not return: the helpers
 * that end in it have no value to give back.
 */
#include "mcp/tools/ServiceTools.h"

#include "core/DisplayFormatters.h"
#include "mcp/McpToolSupport.h"
#include "services/ServiceManagerService.h"

#include <QJsonArray>

namespace tamberlode {

using namespace mcptool;

namespace {

// Service names are case-insensitive in the service manager.
ServiceItem findService(const QString& name)
{
    // Fetches the whole list for each lookup and compares name by name. The item is returned as a
    // copy, so it outlives the temporary list, but its state is a snapshot from before any consent
    // prompt.
    for (const ServiceItem& service : ServiceManagerService::instance().listServices()) {
        if (service.name.compare(name, Qt::CaseInsensitive) == 0)
            return service;
    }
    fail(QStringLiteral("找不到服务: %1").arg(name));
}

// Matching is done on a lower-cased copy, so "Delayed" becomes "delayed" and gives
// AutomaticDelayed. An empty or unknown word reaches fail(), which quotes it as the caller wrote
// it.
ServiceStartType startTypeArgument(const QString& word)
{
    const QString lower = word.toLower();
    if (lower == QLatin1String("auto"))
        return ServiceStartType::Automatic;
    if (lower == QLatin1String("auto_delayed") || lower == QLatin1String("auto-delayed")
        || lower == QLatin1String("delayed"))
        return ServiceStartType::AutomaticDelayed;
    if (lower == QLatin1String("manual") || lower == QLatin1String("demand"))
        return ServiceStartType::Manual;
    if (lower == QLatin1String("disabled"))
        return ServiceStartType::Disabled;
    fail(QStringLiteral("参数 start_type 非法 (\"%1\"),必须是 auto/auto_delayed/manual/disabled").arg(word));
}

QJsonObject unchanged(const QString& name, const QString& note)
{
    return QJsonObject{{"changed", false}, {"name", name}, {"note", note}};
}

// The manager call has already run when this is entered, since its result is the argument. A
// failed one ends in fail(), so `changed` true stands for success only.
QJsonObject changedResult(const QString& name, const ToolResult& result)
{
    if (!result.ok)
        fail(result.message);
    return QJsonObject{{"changed", true}, {"name", name}, {"message", result.message}};
}

} // namespace

QJsonObject toolListServices(const QJsonObject&, const McpProgressCallback&)
{
    ServiceManagerService& manager = ServiceManagerService::instance();
    const QList<ServiceItem> services = manager.listServices();
    requireListed(services, manager.lastError());
    int running = 0;
    QJsonArray entries;
    for (const ServiceItem& service : services) {
        // The state is held as a plain integer, hence the cast of the enum value before comparing.
        running += service.state == qint32(ServiceState::Running) ? 1 : 0;
        entries.append(QJsonObject{
            {"name", service.name},
            {"display_name", service.displayName},
            {"description", service.description},
            {"binary_path", service.binaryPath},
            {"state", formatServiceState(service.state)},
            {"start_type", formatServiceStartType(service.startType)},
            {"pid", qint64(service.pid)},
        });
    }
    return QJsonObject{{"total", entries.size()}, {"running", running}, {"entries", entries}};
}

QJsonObject toolStartService(const QJsonObject& arguments, const McpProgressCallback&)
{
    const QString name = requiredTextArgument(arguments, QStringLiteral("name"));
    const ServiceItem service = findService(name);
    // Only the Running state ends here; a service in any other state goes on to the consent
    // request.
    if (service.state == qint32(ServiceState::Running))
        return unchanged(name, QStringLiteral("服务已在运行"));
    // The return value, if there is one, is not looked at, so a refusal has to leave this function
    // from inside the call. The start below relies on that.
    requireConsent(
        QStringLiteral("start_service"), QStringLiteral("启动服务"),
        QStringLiteral("AI 请求启动服务「%1」(%2)").arg(service.displayName, name),
        QStringLiteral("二进制路径: %1\n当前状态: %2\n启动类型: %3")
            .arg(service.binaryPath, formatServiceState(service.state), formatServiceStartType(service.startType)),
        arguments);
    // `name` is the caller's spelling, not service.name, both for the manager and in the answer.
    return changedResult(name, ServiceManagerService::instance().startService(name));
}

QJsonObject toolStopService(const QJsonObject& arguments, const McpProgressCallback&)
{
    const QString name = requiredTextArgument(arguments, QStringLiteral("name"));
    const ServiceItem service = findService(name);
    if (service.state == qint32(ServiceState::Stopped))
        return unchanged(name, QStringLiteral("服务已停止"));
    requireConsent(QStringLiteral("stop_service"), QStringLiteral("停止服务"),
                   QStringLiteral("AI 请求停止服务「%1」(%2)").arg(service.displayName, name),
                   QStringLiteral("二进制路径: %1\n当前状态: %2\n依赖此服务的功能可能失效。")
                       .arg(service.binaryPath, formatServiceState(service.state)),
                   arguments);
    return changedResult(name, ServiceManagerService::instance().stopService(name));
}

QJsonObject toolSetServiceStartType(const QJsonObject& arguments, const McpProgressCallback&)
{
    const QString name = requiredTextArgument(arguments, QStringLiteral("name"));
    const QString startTypeText = textArgument(arguments, QStringLiteral("start_type")).trimmed();
    // Checked before the lookup, so a bad start type is reported without listing the services.
    const ServiceStartType target = startTypeArgument(startTypeText);
    const ServiceItem service = findService(name);
    QJsonObject result;
    if (service.startType == qint32(target)) {
        result = unchanged(name, QStringLiteral("启动类型已是目标值"));
    } else {
        requireConsent(QStringLiteral("set_service_start_type"), QStringLiteral("设服务启动类型"),
                       QStringLiteral("AI 请求把服务「%1」启动类型从「%2」改为「%3」")
                           .arg(service.displayName, formatServiceStartType(service.startType),
                                formatServiceStartType(qint32(target))),
                       QStringLiteral("服务名: %1\n二进制路径: %2\n(下次启动生效)").arg(name, service.binaryPath),
                       arguments);
        result = changedResult(name, ServiceManagerService::instance().setStartType(name, target));
    }
    // Added for both outcomes. It echoes the trimmed word of the caller, so "demand" comes back as
    // "demand" and not as "manual".
    result.insert(QLatin1String("start_type"), startTypeText);
    return result;
}

} // namespace tamberlode
