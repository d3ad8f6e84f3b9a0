/*
 * Answers queries about system load, the application itself, startup items, network connections
 * and installed software, and switches startup items on or off. The list handlers follow one
 * pattern: fetch from a shared service instance, pass the list and its last error to
 * requireListed, then turn the items into JSON. Only the startup switch changes something; it
 * finds its item in a fresh listing and needs consent before the service is called. The helpers on
 * top supply the words and labels that the listing, the consent text and the argument parsing have
 * in common.
 */
#include "mcp/tools/SystemInfoTools.h"

#include "core/AppIdentity.h"
#include "core/DisplayFormatters.h"
#include "mcp/McpToolSupport.h"
#include "platform/Platform.h"
#include "services/NetMonitorService.h"
#include "services/StartupService.h"
#include "services/UninstallService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

namespace tamberlode {

using namespace mcptool;

namespace {

// Any scope other than StartupScopeSystem gives "hkcu". startupScopeArgument accepts both words,
// so the `source` of a listed item can be passed back to change that item.
QString scopeWord(int scope)
{
    return scope == StartupScopeSystem ? QStringLiteral("hklm") : QStringLiteral("hkcu");
}

// Scope matters only for Run-key items; the other sources have one label each, and an unknown
// source gives a null string.
QString startupSourceLabel(const StartupItem& item)
{
    switch (item.source) {
    case StartupSourceRunKey: return item.scope == StartupScopeSystem ? QStringLiteral("系统") : QStringLiteral("用户");
    case StartupSourceAutoService: return QStringLiteral("服务");
    case StartupSourceScheduledTask: return QStringLiteral("计划任务");
    case StartupSourceShellExtension: return QStringLiteral("Shell 扩展");
    default: return {};
    }
}

// Only Run-key items get a real registry path, chosen by scope. The other sources get a
// descriptive text, which must not be used as a path.
QString startupSourcePath(const StartupItem& item)
{
    switch (item.source) {
    case StartupSourceRunKey:
        return item.scope == StartupScopeSystem
            ? QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")
            : QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    case StartupSourceAutoService: return QStringLiteral("Windows 服务 (自动启动)");
    case StartupSourceScheduledTask: return QStringLiteral("任务计划程序 (登录/开机触发)");
    case StartupSourceShellExtension: return QStringLiteral("Shell 扩展 (已批准)");
    default: return {};
    }
}

// `source` holds the scope word, not item.source; the latter shows only through `source_label` and
// `source_path`.
QJsonObject startupItemJson(const StartupItem& item)
{
    return QJsonObject{
        {"name", item.name},
        {"command", item.command},
        {"exe_path", item.exePath},
        {"source", scopeWord(item.scope)},
        {"source_label", startupSourceLabel(item)},
        {"source_path", startupSourcePath(item)},
        {"enabled", item.enabled},
    };
}

// Besides the two scope words, the Run-key spellings and the Chinese scope labels are accepted.
int startupScopeArgument(const QJsonObject& arguments)
{
    const QString source = textArgument(arguments, QStringLiteral("source")).trimmed();
    if (source.isEmpty())
        fail(QStringLiteral("参数 source 必须是 \"hklm\" 或 \"hkcu\""));
    // Case and outer blanks do not matter: " HKLM_Run " is trimmed, lowered to "hklm_run" and
    // gives the system scope. The error text below keeps the caller's own casing.
    const QString word = source.toLower();
    if (word == QLatin1String("hklm") || word == QLatin1String("hklm_run") || word == QStringLiteral("系统"))
        return StartupScopeSystem;
    if (word == QLatin1String("hkcu") || word == QLatin1String("hkcu_run") || word == QStringLiteral("用户"))
        return StartupScopeUser;
    fail(QStringLiteral("参数 source 非法 (\"%1\"),必须是 \"hklm\" 或 \"hkcu\"").arg(source));
}

// Zero and negative sizes count as unknown and show as a dash. Others are divided by 1024 before
// formatting, so 1536 KB is passed on as 1.5.
QString uninstallSizeText(qint64 sizeKb)
{
    if (sizeKb <= 0)
        return QStringLiteral("—");
    return sizeText(double(sizeKb) / 1024.0);
}

QString uninstallSourceLabel(int source)
{
    switch (source) {
    case UninstallMachine64: return QStringLiteral("系统 64");
    case UninstallMachine32: return QStringLiteral("系统 32");
    case UninstallUser: return QStringLiteral("用户");
    default: return {};
    }
}

} // namespace

QJsonObject toolGetSystemMetrics(const QJsonObject&, const McpProgressCallback&)
{
    // Rates and CPU use are differences between two samples of the same record.
    SystemMetrics metrics;
    // This first call only lays down the baseline. The record must be kept and handed to the
    // second call, whose figures are the ones reported.
    platform::sampleSystemMetrics(metrics);
    // Blocks the calling thread for a quarter of a second, so that the two samples lie far enough
    // apart to be compared.
    QThread::msleep(250);
    platform::sampleSystemMetrics(metrics);
    return QJsonObject{
        {"cpu_percent", metrics.cpuPercent},
        {"memory_percent", metrics.memoryPercent},
        {"memory_used_bytes", qint64(metrics.memoryUsedBytes)},
        {"memory_total_bytes", qint64(metrics.memoryTotalBytes)},
        {"memory_display", formatGigabytePair(metrics.memoryUsedBytes, metrics.memoryTotalBytes)},
        {"commit_percent", metrics.commitPercent},
        {"commit_charge_bytes", qint64(metrics.commitChargeBytes)},
        {"commit_limit_bytes", qint64(metrics.commitLimitBytes)},
        {"commit_display", formatGigabytePair(metrics.commitChargeBytes, metrics.commitLimitBytes)},
        {"disk_percent", metrics.diskPercent},
        {"disk_read_kbs", metrics.diskReadKBs},
        {"disk_write_kbs", metrics.diskWriteKBs},
        {"net_recv_kbs", metrics.netRecvKBs},
        {"net_send_kbs", metrics.netSendKBs},
        {"commit_note",
         QStringLiteral(
             "提交内存(commit charge)是 OS 的承诺计数器, 非物理占用, 无法'清理'; 逼近上限(commit_percent>90)才是真风险(新内存分配失败/程序崩溃)。memory_percent 高但 commit 充裕多为正常缓存, 无需处理。")},
    };
}

// A static local is initialized once even when several threads arrive together. The first call
// must come after the QCoreApplication object exists, because applicationFilePath() depends on it
// and whatever it gives then is kept for the rest of the run.
McpToolResult toolGetAppInfo(const QJsonObject&, const McpProgressCallback&)
{
    // Nothing here changes while the program runs (the platform and kernel names are read
    // from system files, the paths from the environment at start), and clients ask for this
    // tool often: the answer is made, and its text written, once.
    static const McpToolResult info = McpToolResult::constant({
        {"name", kApplicationName},
        {"version", kApplicationVersion},
        {"organization", kOrganizationDomain},
        {"platform", QSysInfo::prettyProductName()},
        {"kernel_version", QSysInfo::kernelVersion()},
        {"qt_version", QStringLiteral(QT_VERSION_STR)},
        {"data_dir", QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)},
        {"executable", QCoreApplication::applicationFilePath()},
        {"description", QStringLiteral("TamberLode — 进程/启动项/网络/卸载/大文件 一站式诊断与维护工具")},
    });
    return info;
}

QJsonObject toolListStartupItems(const QJsonObject&, const McpProgressCallback&)
{
    StartupService& service = StartupService::instance();
    const QList<StartupItem> items = service.listRunKeyItems();
    requireListed(items, service.lastError());
    QJsonArray elements;
    for (const StartupItem& item : items)
        elements.append(startupItemJson(item));
    return QJsonObject{{"total", elements.size()}, {"startup_items", elements}};
}

QJsonObject toolSetStartupItemEnabled(const QJsonObject& arguments, const McpProgressCallback&)
{
    const QString name = requiredTextArgument(arguments, QStringLiteral("name"));
    const QJsonValue enabledValue = arguments.value(QLatin1String("enabled"));
    // Strict on type: a missing value, the number 1 and the string "true" are all refused instead
    // of being converted, so a switch is never made on a guess.
    if (!enabledValue.isBool())
        fail(QStringLiteral("参数 enabled 必须是布尔值"));
    const bool enabled = enabledValue.toBool();
    const int scope = startupScopeArgument(arguments);

    StartupService& service = StartupService::instance();
    const QList<StartupItem> items = service.listRunKeyItems();
    // Both scope and name must match, since the same name can stand under either scope. The name
    // comparison is case-sensitive. `target` points into `items`, so the list has to live until
    // the last use of it below.
    const auto target = std::find_if(items.cbegin(), items.cend(),
                                     [&](const StartupItem& item) { return item.scope == scope && item.name == name; });
    // fail() must not return here, as `target` is dereferenced further down.
    if (target == items.cend())
        fail(QStringLiteral("找不到启动项 source=%1 name=%2").arg(scopeWord(scope), name));

    // Shared by both successful outcomes, which add `changed` and either a note or the service's
    // message.
    QJsonObject result{{"source", scopeWord(scope)}, {"name", name}, {"enabled", enabled}};
    // Nothing would change, so the user is not asked for consent.
    if (target->enabled == enabled) {
        result.insert(QLatin1String("changed"), false);
        result.insert(QLatin1String("note"), QStringLiteral("启动项已是目标状态,无需修改"));
        return result;
    }

    // Shows the command and registry path from the listing, so the user decides on the item found
    // and not merely on the name the client sent. A refusal has to leave the function from within
    // this call, because the change follows directly.
    requireConsent(
        QStringLiteral("set_startup_item_enabled"),
        enabled ? QStringLiteral("启用启动项") : QStringLiteral("禁用启动项"),
        (enabled ? QStringLiteral("AI 请求启用启动项「%1」(%2)") : QStringLiteral("AI 请求禁用启动项「%1」(%2)"))
            .arg(name, startupSourceLabel(*target)),
        QStringLiteral("命令: %1\n注册表: %2").arg(target->command, startupSourcePath(*target)), arguments);

    // The item is addressed again by scope and name, not through the listed copy.
    const ToolResult change = service.setEnabled(scope, name, enabled);
    if (!change.ok)
        fail(change.message);
    result.insert(QLatin1String("changed"), true);
    result.insert(QLatin1String("message"), change.message);
    return result;
}

QJsonObject toolListNetworkConnections(const QJsonObject&, const McpProgressCallback&)
{
    NetMonitorService& service = NetMonitorService::instance();
    const QList<NetConnection> connections = service.listConnections();
    requireListed(connections, service.lastError());
    int tcp = 0;
    int ipv6 = 0;
    QJsonArray elements;
    // One pass builds the entries and counts them. Whatever is not TCP is reported as UDP: with 5
    // connections of which 3 are TCP, `udp_count` is 5 - 3 = 2. The IPv6 count is independent of
    // the protocol and so overlaps both.
    for (const NetConnection& connection : connections) {
        tcp += connection.protocol == NetProtocolTcp ? 1 : 0;
        ipv6 += connection.family == NetFamilyIPv6 ? 1 : 0;
        elements.append(connectionJson(connection));
    }
    return QJsonObject{{"total", elements.size()},
                       {"tcp_count", tcp},
                       {"udp_count", elements.size() - tcp},
                       {"ipv6_count", ipv6},
                       {"connections", elements}};
}

QJsonObject toolListUninstallEntries(const QJsonObject&, const McpProgressCallback&)
{
    UninstallService& service = UninstallService::instance();
    const QList<UninstallEntry> entries = service.listEntries();
    requireListed(entries, service.lastError());
    QJsonArray elements;
    for (const UninstallEntry& entry : entries) {
        // The size is given twice: `size_kb` as recorded, even when zero or negative, and
        // `size_display` as text with a dash in those cases. An unknown source gives an empty
        // `source`.
        elements.append(QJsonObject{
            {"display_name", entry.displayName},
            {"display_version", entry.displayVersion},
            {"publisher", entry.publisher},
            {"install_location", entry.installLocation},
            {"uninstall_string", entry.uninstallString},
            {"size_kb", entry.sizeKb},
            {"size_display", uninstallSizeText(entry.sizeKb)},
            {"source", uninstallSourceLabel(entry.source)},
        });
    }
    return QJsonObject{{"total", elements.size()}, {"entries", elements}};
}

} // namespace tamberlode
