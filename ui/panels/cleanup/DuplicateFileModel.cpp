/*
 * Presents duplicate-file records as a flat table with one row per record. Each request for a cell
 * is checked, then answered by role: helpers format the visible text and the tooltip, while the
 * user role returns values fit for sorting. The records are only read here.
 */
#include "ui/panels/cleanup/DuplicateFileModel.h"

#include "core/DisplayFormatters.h"
#include "gui/Theme.h"

#include <QColor>

namespace tamberlode {

namespace {

// 64-bit, so sizes beyond 2 GiB compare correctly.
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr qint64 GiB = 1024 * MiB;
constexpr int kHashShownDigits = 16;

// The unit is chosen before rounding: 1,048,575 bytes read "1024 KB", not "1.0 MB".
QString formatByteSize(qint64 bytes)
{
    // Tested from the largest unit down, with fewer decimals for smaller units: 1,610,612,736
    // bytes read "1.50 GB", 1,572,864 read "1.5 MB" and 1,536 read "2 KB".
    if (bytes >= GiB)
        return QString::number(double(bytes) / GiB, 'f', 2) + QStringLiteral(" GB");
    if (bytes >= MiB)
        return QString::number(double(bytes) / MiB, 'f', 1) + QStringLiteral(" MB");
    if (bytes >= KiB)
        return QString::number(double(bytes) / KiB, 'f', 0) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

QString toolTipOf(const DuplicateFileItem& item)
{
    // All four texts go in with one arg() call, so a path that contains "%2" is not filled in by a
    // later value.
    return QStringLiteral("%1\n大小: %2  ·  修改: %3\nSHA-256: %4…")
        .arg(item.path, formatByteSize(item.sizeBytes), item.modified.toString(Qt::ISODate),
             item.sha256Hex.left(kHashShownDigits));
}

QVariant displayOf(const DuplicateFileItem& item, int column)
{
    switch (column) {
    case DuplicateFileModel::NameColumn: return fileNameOfSlashPath(item.path);
    case DuplicateFileModel::SizeColumn: return formatByteSize(item.sizeBytes);
    case DuplicateFileModel::ModifiedColumn: return item.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case DuplicateFileModel::GroupColumn: return QStringLiteral("组 %1").arg(item.groupId);
    case DuplicateFileModel::PathColumn: return item.path;
    }
    return {};
}

QVariant sortValueOf(const DuplicateFileItem& item, int column)
{
    // Formatted text would sort wrongly: "10 B" comes before "9 B", and group 10 before group 2.
    // The full time also orders files changed within the same minute.
    switch (column) {
    case DuplicateFileModel::SizeColumn: return item.sizeBytes;
    case DuplicateFileModel::ModifiedColumn: return item.modified;
    case DuplicateFileModel::GroupColumn: return int(item.groupId);
    }
    // Name and path sort by the text they show.
    return displayOf(item, column);
}

} // namespace

DuplicateFileModel::DuplicateFileModel(QObject* parent)
    : FileListModel(parent)
{
}

int DuplicateFileModel::columnCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DuplicateFileModel::data(const QModelIndex& index, int role) const
{
    // Must precede at(), which requires a row inside the list.
    if (!holdsCell(index, ColumnCount))
        return {};
    const DuplicateFileItem& item = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return displayOf(item, index.column());
    case Qt::ToolTipRole: return toolTipOf(item);
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (index.column() == GroupColumn)
            return QColor(themeColorAccent());
        // Other columns end at the empty value below, which leaves the view's own text colour.
        break;
    case Qt::UserRole: return sortValueOf(item, index.column());
    }
    return {};
}

QVariant DuplicateFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers get no text from here.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("文件名");
    case SizeColumn: return QStringLiteral("大小");
    case ModifiedColumn: return QStringLiteral("修改时间");
    case GroupColumn: return QStringLiteral("重复组");
    case PathColumn: return QStringLiteral("路径");
    }
    return {};
}

} // namespace tamberlode
