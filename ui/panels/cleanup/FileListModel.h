#pragma once

#include "ui/widgets/RecordListModel.h"

#include <QString>

namespace tamberlode {

// The flat row list a file scan page shows: one `Item` (anything with a `path`) per row,
// replaced as a whole after a scan and thinned one path at a time after a delete.
// Subclasses give the columns, their texts and headers.
template <typename Item>
class FileListModel : public RecordListModel<Item> {
public:
    using RecordListModel<Item>::RecordListModel;

    // Removes the first row with exactly this path; false when there is none.
    bool removePath(const QString& path)
    {
        QList<Item>& items = this->m_records;
        for (int row = 0; row < items.size(); ++row) {
            if (items.at(row).path == path) {
                this->beginRemoveRows({}, row, row);
                items.removeAt(row);
                this->endRemoveRows();
                return true;
            }
        }
        return false;
    }
};

} // namespace tamberlode
