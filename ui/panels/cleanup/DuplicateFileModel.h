#pragma once

#include "scanners/DuplicateFileItem.h"
#include "ui/panels/cleanup/FileListModel.h"

namespace tamberlode {

// The flat list of one duplicate scan: name, size, modification time, group and path. A
// group is the rows with one group number; the page shows them together by sorting on it.
// Every column has a sort value in Qt::UserRole (name and path by their text).
class DuplicateFileModel : public FileListModel<DuplicateFileItem> {
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, ModifiedColumn, GroupColumn, PathColumn, ColumnCount };

    explicit DuplicateFileModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

} // namespace tamberlode
