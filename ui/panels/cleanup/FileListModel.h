#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace tamberlode {

// The flat row list a file scan page shows: one `Item` (anything with a `path`) per row,
// replaced as a whole after a scan and thinned one path at a time after a delete.
// Subclasses give the columns, their texts and headers.
template <typename Item>
class FileListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }

    void setItems(const QList<Item>& items)
    {
        beginResetModel();
        m_items = items;
        endResetModel();
    }

    void clear()
    {
        beginResetModel();
        m_items.clear();
        endResetModel();
    }

    // Removes the first row with exactly this path; false when there is none.
    bool removePath(const QString& path)
    {
        for (int row = 0; row < m_items.size(); ++row) {
            if (m_items.at(row).path == path) {
                beginRemoveRows({}, row, row);
                m_items.removeAt(row);
                endRemoveRows();
                return true;
            }
        }
        return false;
    }

protected:
    // A cell of this list: a row that exists and a column below `columnCount`.
    bool holdsCell(const QModelIndex& index, int columnCount) const
    {
        return index.isValid() && index.row() >= 0 && index.row() < m_items.size() && index.column() >= 0
            && index.column() < columnCount;
    }

    QList<Item> m_items;
};

} // namespace tamberlode
