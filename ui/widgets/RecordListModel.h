#pragma once

#include <QAbstractTableModel>
#include <QList>

namespace tamberlode {

// The flat list of records behind a list page's table: one `Record` per row, replaced as a
// whole when the page lists again. Subclasses give the columns, their texts and headers.
template <typename Record>
class RecordListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_records.size()); }

    void setRecords(const QList<Record>& records)
    {
        beginResetModel();
        m_records = records;
        recordsReplaced();
        endResetModel();
        recordsReset();
    }

    void clear() { setRecords({}); }

    // Out of range: a default record, so callers need no range check of their own.
    const Record& rowAt(int row) const
    {
        static const Record none;
        return row >= 0 && row < m_records.size() ? m_records.at(row) : none;
    }

    const QList<Record>& records() const { return m_records; }

protected:
    // Runs inside the reset once the list is replaced, before any view asks again: what a
    // subclass keeps per row beside the records (checks, reviews, rendered icons) starts over.
    virtual void recordsReplaced() {}
    // Runs once the views have the new list: for a subclass's own signals about it.
    virtual void recordsReset() {}

    // A cell of this list: a row that exists and a column below `columnCount`.
    bool holdsCell(const QModelIndex& index, int columnCount) const
    {
        return index.isValid() && index.row() >= 0 && index.row() < m_records.size() && index.column() >= 0
            && index.column() < columnCount;
    }

    QList<Record> m_records;
};

} // namespace tamberlode
