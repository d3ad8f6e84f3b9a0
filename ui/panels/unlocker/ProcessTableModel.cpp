/*
 * Presents process records as a five-column table and keeps a separate check flag for each row.
 * The view reads texts, colours and tooltips through data(), and a click on a check box comes back
 * through setData(). Flags live in m_checked, which runs parallel to m_records by row index, so it
 * has to be rebuilt whenever the records are replaced. Changes to the flags are announced through
 * checkedCountChanged, from which a listener can update its buttons and texts.
 */
#include "ui/panels/unlocker/ProcessTableModel.h"

#include "gui/Theme.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace tamberlode {

namespace {

// The order is the order on screen, and ProcessTableView sets its widths by these positions as
// plain numbers 0 to 4, so a column moved here must be moved there too.
enum Column { CheckColumn, PidColumn, NameColumn, PathColumn, RightsColumn, ColumnCount };

constexpr int kDotPointSize = 14;

// Executable paths come from Windows, so both separators count.
QString fileNamePart(const QString& path)
{
    // For C:\Tools\a.exe the last separator is at 8 and the text from 9 on is a.exe. Without a
    // separator both searches give -1, so the cut starts at 0 and the whole string is returned.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QBrush themeBrush(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

QVariant cellText(const ProcessInfo& process, int column)
{
    switch (column) {
    case PidColumn: return process.pid;
    case NameColumn: return ProcessTableModel::displayName(process);
    case PathColumn: return process.path.isEmpty() ? QStringLiteral("—") : fileNamePart(process.path);
    case RightsColumn: return process.needsAdmin ? QStringLiteral("需管理员") : QStringLiteral("●");
    default: return {};
    }
}

QVariant cellToolTip(const ProcessInfo& process, bool checked, int column)
{
    switch (column) {
    case CheckColumn:
        return checked ? QStringLiteral("已选择: 执行解锁操作时会处理此进程")
                       : QStringLiteral("跳过: 执行解锁操作时不会处理此进程");
    case PidColumn: return QStringLiteral("PID: %1").arg(process.pid);
    case NameColumn:
        return process.serviceName.isEmpty() ? process.name
                                             : QStringLiteral("%1 (服务: %2)").arg(process.name, process.serviceName);
    case PathColumn: return process.path.isEmpty() ? QStringLiteral("路径不可访问 (可能需要管理员权限)") : process.path;
    case RightsColumn:
        return process.needsAdmin ? QStringLiteral("结束此进程需要管理员权限,请右键以管理员重启 TamberLode")
                                  : QString();
    default: return {};
    }
}

QVariant cellForeground(const ProcessInfo& process, int column)
{
    if (column == RightsColumn)
        return themeBrush(process.needsAdmin ? themeColorWarning() : themeColorSuccess());
    if (column == NameColumn && process.needsAdmin)
        return themeBrush(themeColorWarning());
    return {};
}

} // namespace

ProcessTableModel::ProcessTableModel(QObject* parent)
    : RecordListModel(parent)
{
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size() || index.column() < 0
        || index.column() >= ColumnCount)
        return {};
    const ProcessInfo& process = m_records.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return cellText(process, column);
    case Qt::ToolTipRole: return cellToolTip(process, isChecked(index.row()), column);
    case Qt::CheckStateRole:
        if (column == CheckColumn)
            return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return column == CheckColumn ? int(Qt::AlignHCenter | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: return cellForeground(process, column);
    case Qt::FontRole:
        // Only the dot is enlarged; the text that asks for administrator rights shares this column
        // and keeps the view's font.
        if (column == RightsColumn && !process.needsAdmin) {
            QFont large;
            large.setPointSize(kDotPointSize);
            return large;
        }
        return {};
    default: return {};
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CheckColumn: return QString();
    case PidColumn: return QStringLiteral("PID");
    case NameColumn: return QStringLiteral("进程");
    case PathColumn: return QStringLiteral("可执行文件");
    case RightsColumn: return QStringLiteral("权限");
    default: return {};
    }
}

Qt::ItemFlags ProcessTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return index.column() == CheckColumn ? shown | Qt::ItemIsUserCheckable : shown;
}

bool ProcessTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != CheckColumn || index.row() < 0
        || index.row() >= m_checked.size())
        return false;
    // Partially checked is not a state of this table: it counts as unchecked.
    const quint8 on = value.toInt() == Qt::Checked ? 1 : 0;
    // The value already stands, so the edit counts as accepted, but nothing is announced.
    if (m_checked.at(index.row()) == on)
        return true;
    m_checked[index.row()] = on;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkedCountChanged(checkedCount());
    return true;
}

int ProcessTableModel::checkedCount() const
{
    return int(m_checked.count(quint8(1)));
}

QList<quint32> ProcessTableModel::checkedPids() const
{
    QList<quint32> pids;
    for (int row = 0; row < m_records.size(); ++row) {
        if (isChecked(row))
            pids.append(m_records.at(row).pid);
    }
    return pids;
}

void ProcessTableModel::setAllChecked(bool on)
{
    if (m_checked.isEmpty())
        return;
    m_checked.fill(on ? 1 : 0);
    // One signal spans the check column from the first row to the last. The early return above
    // keeps the last row from becoming -1 on an empty table.
    emit dataChanged(index(0, CheckColumn), index(int(m_checked.size()) - 1, CheckColumn), {Qt::CheckStateRole});
    emit checkedCountChanged(checkedCount());
}

QString ProcessTableModel::displayName(const ProcessInfo& process)
{
    return process.name.isEmpty() ? QStringLiteral("(未命名)") : process.name;
}

bool ProcessTableModel::isChecked(int row) const
{
    // A row outside the flag list reads as unchecked, so callers may ask without testing the range
    // first.
    return row >= 0 && row < m_checked.size() && m_checked.at(row) != 0;
}

void ProcessTableModel::recordsReplaced()
{
    // Every new result starts checked.
    m_checked = QList<quint8>(m_records.size(), 1);
}

void ProcessTableModel::recordsReset()
{
    // Sent even if the number equals the previous one, because listeners also derive texts and
    // button states from the row count, which may have changed.
    emit checkedCountChanged(checkedCount());
}

void ProcessTableModel::clear()
{
    // The base class's clear() is hidden by this one and has to be named in full; an unqualified
    // call would recurse.
    if (rowCount() > 0)
        RecordListModel::clear();
}

} // namespace tamberlode
