/*
 * Turns operation records into table cells, with row 0 as the newest entry. A full load reverses
 * the stored order once, and later entries are put in front one at a time, which keeps that order
 * without sorting. Text, colour and tooltip are worked out from the record on each request, so
 * nothing derived is stored.
 */
#include "ui/panels/tools/OperationLogModel.h"

#include "gui/Theme.h"

#include <QColor>
#include <QStringList>

namespace tamberlode {

namespace {

// The order must match the header texts in headerData and the column numbers OperationLogPanel
// uses for its resize modes, where 3 is the stretched target column. ColumnCount stays last so
// that it equals the number of columns, 5.
enum Column { TimeColumn, CategoryColumn, ActionColumn, TargetColumn, ResultColumn, ColumnCount };

QString displayText(const OperationRecord& record, int column)
{
    switch (column) {
    case TimeColumn: return record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case CategoryColumn: return record.category;
    case ActionColumn: return record.action;
    case TargetColumn: return record.target;
    case ResultColumn: return record.success ? QStringLiteral("成功") : QStringLiteral("失败");
    }
    return {};
}

// Adds a line only for what the record holds, so a failed entry with just a detail gets one line.
QVariant toolTip(const OperationRecord& record)
{
    QStringList lines;
    if (!record.detail.isEmpty())
        lines.append(record.detail);
    if (!record.target.isEmpty())
        lines.append(QStringLiteral("对象: %1").arg(record.target));
    if (!record.source.isEmpty())
        lines.append(QStringLiteral("来源: %1").arg(record.source));
    // The same condition as canUndo in OperationLogPanel; if the two drift apart, the tooltip
    // offers an undo the page refuses.
    if (record.undoable && record.success)
        lines.append(QStringLiteral("✓ 可撤销 · 右键或选中后点「撤销选中操作」"));
    // An invalid QVariant, unlike a string, tells the view there is no tooltip.
    if (lines.isEmpty())
        return {};
    return lines.join(QLatin1Char('\n'));
}

} // namespace

OperationLogModel::OperationLogModel(QObject* parent)
    : RecordListModel(parent)
{
}

int OperationLogModel::columnCount(const QModelIndex& parent) const
{
    // In a flat table a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OperationLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers{QStringLiteral("时间"), QStringLiteral("分类"), QStringLiteral("操作"),
                                     QStringLiteral("对象"), QStringLiteral("结果")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return {};
    return headers.at(section);
}

QVariant OperationLogModel::data(const QModelIndex& index, int role) const
{
    if (!holdsCell(index, ColumnCount))
        return {};
    const OperationRecord& record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return displayText(record, index.column());
    case Qt::ForegroundRole:
        // Read on every call, so the colour follows a theme switch without a reload.
        if (index.column() == ResultColumn)
            return QColor(QLatin1String(record.success ? themeColorSuccess() : themeColorDanger()));
        return {};
    case Qt::ToolTipRole: return toolTip(record);
    }
    return {};
}

void OperationLogModel::setLog(const QList<OperationRecord>& oldestFirst)
{
    // Walks the list backwards into a new one: entries A, B, C become rows C, B, A.
    setRecords(QList<OperationRecord>(oldestFirst.crbegin(), oldestFirst.crend()));
}

void OperationLogModel::prepend(const OperationRecord& record)
{
    // Qt requires this call before the list changes. It lets views shift what they track, so a
    // selected row 2 becomes row 3 and still points to the same record.
    beginInsertRows({}, 0, 0);
    m_records.prepend(record);
    endInsertRows();
}

} // namespace tamberlode
