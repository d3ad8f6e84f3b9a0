/*
 * Serves alert events as a flat table and keeps the number of warning and critical ones in step
 * with the rows. Append, removal and replacement each adjust the count before the signal that ends
 * the change, so a listener reading it there sees the new value. Raw level and source numbers go
 * out under Qt::UserRole for filtering, while the display, tooltip and colour roles give texts and
 * brushes made from them. New rows go to the end, and trimming takes from the front.
 */
#include "ui/panels/tools/AlertModel.h"

#include "gui/Theme.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace tamberlode {

namespace {

QString levelExplanation(int level)
{
    switch (level) {
    case AlertLevel::Information: return QStringLiteral("信息: 普通变更事件,用于保留审计上下文。");
    case AlertLevel::Warning:
        return QStringLiteral("警告: 可能影响启动、软件残留或可执行文件完整性,建议结合来源判断。");
    case AlertLevel::Critical: return QStringLiteral("严重: 系统关键目录、服务或高风险启动路径发生变化,建议立即核查。");
    default: return {};
    }
}

QString sourceExplanation(int source)
{
    switch (source) {
    case AlertSource::File: return QStringLiteral("文件: 来自 NTFS USN Journal 的文件创建、修改、删除或重命名事件。");
    case AlertSource::Startup: return QStringLiteral("启动项: 注册表 Run 项发生变化,可能影响开机自启。");
    case AlertSource::Software: return QStringLiteral("软件: 卸载信息发生变化,可能来自安装、卸载或残留清理。");
    case AlertSource::Service: return QStringLiteral("服务: Services 注册表发生变化,可能影响后台服务或驱动启动。");
    default: return {};
    }
}

const char* levelColor(int level)
{
    switch (level) {
    case AlertLevel::Warning: return themeColorWarning();
    case AlertLevel::Critical: return themeColorDanger();
    default: return themeColorTextSecondary();
    }
}

const char* sourceColor(int source)
{
    switch (source) {
    case AlertSource::Startup: return themeColorWarning();
    case AlertSource::Software: return themeColorSuccess();
    case AlertSource::Service: return themeColorDanger();
    default: return themeColorTextSecondary();
    }
}

// Takes a range so that append() can count just the rows about to be trimmed, while
// recordsReplaced() counts the whole list.
int countSuspicious(QList<AlertEvent>::const_iterator begin, QList<AlertEvent>::const_iterator end)
{
    return int(std::count_if(begin, end, [](const AlertEvent& e) { return AlertModel::isSuspicious(e.level); }));
}

} // namespace

AlertModel::AlertModel(QObject* parent)
    : RecordListModel(parent)
{
}

bool AlertModel::isSuspicious(int level)
{
    return level == AlertLevel::Warning || level == AlertLevel::Critical;
}

int AlertModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has no columns; Qt expects this of a table model.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlertModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn: return QStringLiteral("时间");
    case LevelColumn: return QStringLiteral("类型");
    case SourceColumn: return QStringLiteral("来源");
    case TitleColumn: return QStringLiteral("事件");
    case DetailColumn: return QStringLiteral("详情");
    default: return {};
    }
}

QVariant AlertModel::data(const QModelIndex& index, int role) const
{
    if (!holdsCell(index, ColumnCount))
        return {};
    const AlertEvent& e = m_records.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case TimeColumn: return e.time.toString(QStringLiteral("HH:mm:ss"));
        case LevelColumn: return alertLevelLabel(e.level);
        case SourceColumn: return alertSourceLabel(e.source);
        case TitleColumn: return e.title;
        // DetailColumn takes the default branch, here and for the tooltip.
        default: return e.detail;
        }
    case Qt::ToolTipRole:
        switch (column) {
        case TimeColumn: return {};
        case LevelColumn: return levelExplanation(e.level);
        case SourceColumn: return sourceExplanation(e.source);
        case TitleColumn: return QStringLiteral("%1 · %2").arg(alertLevelLabel(e.level), e.title);
        default: return e.detail;
        }
    case Qt::TextAlignmentRole:
        // Relies on the enum order: columns 0 to 2 are time, level and source. A column put before
        // SourceColumn would get this alignment too.
        if (column <= SourceColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (column == LevelColumn)
            return QBrush(QColor(QLatin1String(levelColor(e.level))));
        if (column == SourceColumn)
            return QBrush(QColor(QLatin1String(sourceColor(e.source))));
        return {};
    // The plain numbers behind the labels, which the alert page's filter compares; if they became
    // label texts, its toInt() would give 0.
    case Qt::UserRole:
        if (column == LevelColumn)
            return e.level;
        if (column == SourceColumn)
            return e.source;
        return {};
    default: return {};
    }
}

void AlertModel::append(const AlertEvent& event)
{
    if (m_records.size() >= kMaxEvents) {
        // Counted while the old rows are still there. At 2000 events the oldest 100 go, 1900 stay
        // and the new one becomes row 1900, so another 99 appends fit before the next one trims
        // again.
        m_suspiciousCount -= countSuspicious(m_records.cbegin(), m_records.cbegin() + kTrimCount);
        beginRemoveRows(QModelIndex(), 0, kTrimCount - 1);
        m_records.remove(0, kTrimCount);
        endRemoveRows();
    }
    // The count changes before the signal goes out: the badge reads it on rowsInserted.
    const int row = int(m_records.size());
    beginInsertRows(QModelIndex(), row, row);
    m_records.append(event);
    if (isSuspicious(event.level))
        ++m_suspiciousCount;
    endInsertRows();
}

// Inside the reset, so the badge reads the new count on modelReset.
void AlertModel::recordsReplaced()
{
    // The newest are at the end, so the surplus goes from the front: 2300 records lose the first
    // 300.
    if (m_records.size() > kMaxEvents)
        m_records.remove(0, m_records.size() - kMaxEvents);
    m_suspiciousCount = countSuspicious(m_records.cbegin(), m_records.cend());
}

void AlertModel::removeAt(int row)
{
    if (row < 0 || row >= m_records.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The record is read before it is removed; afterwards this index would name the next event.
    if (isSuspicious(m_records.at(row).level))
        --m_suspiciousCount;
    m_records.removeAt(row);
    endRemoveRows();
}

void AlertModel::clear()
{
    if (!m_records.isEmpty())
        RecordListModel::clear();
}

} // namespace tamberlode
