#pragma once

#include "core/OperationRecord.h"

#include <QAbstractTableModel>
#include <QList>

namespace tamberlode {

// The operation log as the page shows it: newest first, five columns, the result coloured by
// the current theme and a tooltip that says what the entry did and whether it can be undone.
// It mirrors what it is given and never sorts or trims.
class OperationLogModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit OperationLogModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Takes the log in its stored order (oldest first).
    void setRecords(const QList<OperationRecord>& records);
    void prepend(const OperationRecord& record);
    void clear();
    // A default record for a row outside the list.
    OperationRecord recordAt(int row) const;

private:
    QList<OperationRecord> m_records; // row 0 is the newest
};

} // namespace tamberlode
