/*
 * Turns service records into tallies and plain text. snapshot() runs count() over the same list it
 * prints, so its totals describe those rows, while details() covers one service along with its
 * path and dependency lists, which the caller has already looked up. Both take the time as an
 * argument and nothing is kept between calls.
 */
#include "ui/panels/services/ServiceReports.h"

#include "core/DisplayFormatters.h"
#include "ui/panels/services/ServiceModel.h"

namespace tamberlode::servicereports {

namespace {

// The pattern has no zone offset, so the text shows the clock time held by `time`. An invalid
// QDateTime gives an empty string, leaving just the label on that line.
QString timeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString namesOrNone(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("(无)") : names.join(QStringLiteral(", "));
}

} // namespace

Counts count(const QList<ServiceItem>& services)
{
    Counts counts;
    for (const ServiceItem& service : services) {
        // State and start type are tallied independently, so one service can raise two counters.
        // Running/Automatic, Paused/Manual and Stopped/Disabled give running 1, stopped 1, pending
        // 0 and automatic, manual, disabled 1 each: the states add up to 2 for three services.
        switch (ServiceState(service.state)) {
        case ServiceState::Running: ++counts.running; break;
        case ServiceState::Stopped: ++counts.stopped; break;
        case ServiceState::StartPending:
        case ServiceState::StopPending:
        case ServiceState::ContinuePending:
        case ServiceState::PausePending: ++counts.pending; break;
        // Paused services enter no state counter, so running, stopped and pending may total less
        // than the list's size.
        case ServiceState::Paused:
        case ServiceState::Unknown: break;
        }
        switch (ServiceStartType(service.startType)) {
        case ServiceStartType::Disabled: ++counts.disabled; break;
        case ServiceStartType::Automatic:
        case ServiceStartType::AutomaticDelayed: ++counts.automatic; break;
        case ServiceStartType::Manual: ++counts.manual; break;
        // Boot and System stay out of `automatic`; a service with either type still counts by its
        // state.
        case ServiceStartType::Boot:
        case ServiceStartType::System:
        case ServiceStartType::Unknown: break;
        }
    }
    return counts;
}

QString details(const ServiceItem& service, const QString& resolvedPath, const Dependencies& links,
                const QDateTime& time)
{
    // Trimming comes before the empty tests below, so a field holding only spaces gets its
    // fallback too; a blank display name falls back to the key name.
    const QString displayName = service.displayName.trimmed();
    const QString description = service.description.trimmed();
    const QString command = service.binaryPath.trimmed();
    return QStringList{
        QStringLiteral("TamberLode 服务详情"),
        QStringLiteral("生成时间: %1").arg(timeText(time)),
        QStringLiteral("服务键名: %1").arg(service.name),
        QStringLiteral("显示名: %1").arg(displayName.isEmpty() ? service.name : displayName),
        QStringLiteral("状态: %1").arg(formatServiceState(service.state)),
        QStringLiteral("启动类型: %1").arg(formatServiceStartType(service.startType)),
        QStringLiteral("PID: %1").arg(ServiceModel::pidText(service.pid)),
        QStringLiteral("描述: %1").arg(description.isEmpty() ? QStringLiteral("(无)") : description),
        QStringLiteral("二进制命令: %1").arg(command.isEmpty() ? QStringLiteral("(未记录)") : command),
        QStringLiteral("解析文件: %1").arg(resolvedPath.isEmpty() ? QStringLiteral("(未解析)") : resolvedPath),
        QStringLiteral("此服务依赖: %1").arg(namesOrNone(links.dependencies)),
        QStringLiteral("依赖此服务: %1").arg(namesOrNone(links.dependents)),
    }
        .join(QLatin1Char('\n'));
}

// An empty list still yields the seven heading lines, with zero counts; two services add two
// entries each, making eleven.
QString snapshot(const QList<ServiceItem>& visible, const SnapshotView& view)
{
    // Counts cover visible rows only, whereas the total comes from the view: with 3 shown of 120,
    // the line reads 3 / 120 and the states sum to at most 3.
    const Counts counts = count(visible);
    const QString search = view.searchText.trimmed();
    QStringList lines{
        QStringLiteral("TamberLode 服务管理快照"),
        QStringLiteral("生成时间: %1").arg(timeText(view.time)),
        QStringLiteral("搜索条件: %1").arg(search.isEmpty() ? QStringLiteral("(无)") : search),
        QStringLiteral("可见/总数: %1 / %2").arg(QString::number(visible.size()), QString::number(view.totalCount)),
        QStringLiteral("运行状态: 运行中 %1 · 已停止 %2 · 变更中 %3")
            .arg(QString::number(counts.running), QString::number(counts.stopped), QString::number(counts.pending)),
        QStringLiteral("启动类型: 自动 %1 · 手动 %2 · 已禁用 %3")
            .arg(QString::number(counts.automatic), QString::number(counts.manual), QString::number(counts.disabled)),
        QStringLiteral("可见服务:"),
    };
    for (const ServiceItem& service : visible) {
        const QString displayName = service.displayName.trimmed();
        const QString path = service.binaryPath.trimmed();
        // One arg() call with five strings substitutes them in a single pass, so a display name
        // containing "%3" is printed as it is; chained calls would replace it with a later value.
        lines << QStringLiteral("- %1 | %2 | 状态 %3 | 启动 %4 | PID %5")
                     .arg(service.name, displayName.isEmpty() ? service.name : displayName,
                          formatServiceState(service.state), formatServiceStartType(service.startType),
                          ServiceModel::pidText(service.pid))
              << QStringLiteral("  路径: %1").arg(path.isEmpty() ? QStringLiteral("(未记录路径)") : path);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tamberlode::servicereports
