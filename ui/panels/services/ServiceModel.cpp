/*
 * Feeds the service table from the records kept by the base class: data picks the record by row
 * and hands it to a helper for the requested role. Text and sort values both come from cellValue,
 * tooltips and colours from switches over the state and start type, so a new enum value has to be
 * added to each of those. The two name icons are the only state added here; they are rendered on
 * first use and dropped when the records are replaced.
 */
#include "ui/panels/services/ServiceModel.h"

#include "core/DisplayFormatters.h"
#include "gui/IconHelper.h"
#include "gui/Theme.h"

#include <QBrush>
#include <QColor>

namespace tamberlode {

namespace {

// The order is part of the behaviour: data aligns the columns from StateColumn on, and
// ServicePanel addresses the display name as column 1 and lists its widths in this order.
// ColumnCount has to stay last.
enum Column { NameColumn, DisplayNameColumn, StateColumn, StartTypeColumn, PidColumn, ColumnCount };

QString stateToolTip(const ServiceItem& service)
{
    // Each state's text ends in the path, so a missing one gets a readable substitute up front.
    const QString path = service.binaryPath.isEmpty() ? QStringLiteral("未读取到二进制路径") : service.binaryPath;
    switch (ServiceState(service.state)) {
    case ServiceState::Stopped: return QStringLiteral("已停止: 当前没有活动进程。\n路径: %1").arg(path);
    case ServiceState::StartPending:
    case ServiceState::ContinuePending:
        return QStringLiteral("启动/恢复中: 服务控制管理器正在切换状态。\n路径: %1").arg(path);
    case ServiceState::StopPending:
    case ServiceState::PausePending:
        return QStringLiteral("停止/暂停中: 服务控制管理器正在切换状态。\n路径: %1").arg(path);
    case ServiceState::Running:
        return QStringLiteral("运行中: 当前有活动进程,PID %1。\n路径: %2")
            .arg(ServiceModel::pidText(service.pid), path);
    case ServiceState::Paused: return QStringLiteral("已暂停: 服务进程存在但工作被暂停。\n路径: %1").arg(path);
    case ServiceState::Unknown: return QStringLiteral("未知状态: 当前状态无法从 SCM 完整读取。\n路径: %1").arg(path);
    }
    // Reached only by a number that matches none of the states; the path is then still shown.
    return path;
}

QString startTypeToolTip(int startType)
{
    switch (ServiceStartType(startType)) {
    case ServiceStartType::Boot: return QStringLiteral("引导: 系统启动早期加载的驱动,不建议从应用内修改。");
    case ServiceStartType::System: return QStringLiteral("系统: IO 子系统加载的驱动,不建议从应用内修改。");
    case ServiceStartType::Automatic: return QStringLiteral("自动: Windows 启动时自动运行。");
    case ServiceStartType::AutomaticDelayed: return QStringLiteral("自动(延迟): 系统启动后延迟自动运行。");
    case ServiceStartType::Manual: return QStringLiteral("手动: 由系统、应用或用户按需启动。");
    case ServiceStartType::Disabled: return QStringLiteral("已禁用: 不会自动启动,依赖功能可能不可用。");
    case ServiceStartType::Unknown: return QStringLiteral("未知: 当前启动类型无法从 SCM 完整读取。");
    }
    // A number outside the enum gives an empty string, so the cell has no tooltip.
    return QString();
}

// Transitions and a paused service share the warning colour; stopped, unknown and unlisted states
// fall through to the secondary text colour.
const char* stateColor(int state)
{
    switch (ServiceState(state)) {
    case ServiceState::Running: return themeColorSuccess();
    case ServiceState::StartPending:
    case ServiceState::StopPending:
    case ServiceState::ContinuePending:
    case ServiceState::PausePending:
    case ServiceState::Paused: return themeColorWarning();
    case ServiceState::Stopped:
    case ServiceState::Unknown: break;
    }
    return themeColorTextSecondary();
}

// Coloured by how the service comes to run: boot and system drivers in the danger colour,
// automatic ones in the success colour, disabled in the warning colour, and the rest in the
// secondary text colour.
const char* startTypeColor(int startType)
{
    switch (ServiceStartType(startType)) {
    case ServiceStartType::Boot:
    case ServiceStartType::System: return themeColorDanger();
    case ServiceStartType::Automatic:
    case ServiceStartType::AutomaticDelayed: return themeColorSuccess();
    case ServiceStartType::Disabled: return themeColorWarning();
    case ServiceStartType::Manual:
    case ServiceStartType::Unknown: break;
    }
    return themeColorTextSecondary();
}

QBrush brush(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

// The edit role holds the raw numbers the page's proxy sorts by; the names are their own sort value.
QVariant cellValue(const ServiceItem& service, int column, bool raw)
{
    switch (column) {
    case NameColumn: return service.name;
    case DisplayNameColumn: return service.displayName;
    // Both branches are wrapped in QVariant because the conditional operator needs one common type
    // for a number and a text.
    case StateColumn: return raw ? QVariant(int(service.state)) : QVariant(formatServiceState(service.state));
    case StartTypeColumn:
        return raw ? QVariant(int(service.startType)) : QVariant(formatServiceStartType(service.startType));
    // Stands for the PID column; data has already turned away columns beyond it.
    default: return raw ? QVariant(uint(service.pid)) : QVariant(ServiceModel::pidText(service.pid));
    }
}

// Decides between the two icons. Paused and pending services count as active, since only stopped
// and unknown ones are idle.
bool isIdle(int state)
{
    return state == qint32(ServiceState::Stopped) || state == qint32(ServiceState::Unknown);
}

} // namespace

QString ServiceModel::pidText(quint32 pid)
{
    return pid == 0 ? QStringLiteral("—") : QString::number(pid);
}

ServiceModel::ServiceModel(QObject* parent)
    : RecordListModel(parent)
{
}

int ServiceModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, which has no children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ServiceModel::data(const QModelIndex& index, int role) const
{
    // An index past the current records yields an empty value instead of reading beyond the list.
    if (!index.isValid() || index.row() >= m_records.size() || index.column() >= ColumnCount)
        return {};
    const ServiceItem& service = m_records.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return cellValue(service, column, role == Qt::EditRole);
    case Qt::ToolTipRole:
        switch (column) {
        case NameColumn: return service.name;
        case DisplayNameColumn: return service.description.isEmpty() ? service.displayName : service.description;
        case StateColumn: return stateToolTip(service);
        case StartTypeColumn: return startTypeToolTip(service.startType);
        default: return {};
        }
    case Qt::ForegroundRole:
        if (column == StateColumn)
            return brush(stateColor(service.state));
        if (column == StartTypeColumn)
            return brush(startTypeColor(service.startType));
        return {};
    case Qt::DecorationRole: return column == NameColumn ? decoration(service) : QVariant();
    case Qt::TextAlignmentRole:
        // State, start type and PID are aligned explicitly; the two name columns keep the view's
        // default.
        if (column >= StateColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

// Runs during painting, so a row only picks one of two shared icons. The first request of each
// kind renders it, which is why a const method writes to the members.
QVariant ServiceModel::decoration(const ServiceItem& service) const
{
    const QString iconPath = QStringLiteral("app/settings.svg");
    if (isIdle(service.state)) {
        if (m_idleIcon.isNull())
            m_idleIcon = IconHelper::icon(iconPath, QColor(QLatin1String(themeColorTextSecondary())), 16);
        return m_idleIcon;
    }
    if (m_activeIcon.isNull())
        m_activeIcon = IconHelper::icon(iconPath, QColor(QLatin1String(themeColorTextSoft())), 16);
    return m_activeIcon;
}

QVariant ServiceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("服务名");
    case DisplayNameColumn: return QStringLiteral("显示名");
    case StateColumn: return QStringLiteral("状态");
    case StartTypeColumn: return QStringLiteral("启动类型");
    case PidColumn: return QStringLiteral("PID");
    default: return {};
    }
}

int ServiceModel::runningCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(), [](const ServiceItem& service) {
        return service.state == qint32(ServiceState::Running);
    }));
}

// Empties both icons, so the next decoration call for each kind renders it in the colours the
// theme has then.
void ServiceModel::recordsReplaced()
{
    m_activeIcon = QIcon();
    m_idleIcon = QIcon();
}

} // namespace tamberlode
