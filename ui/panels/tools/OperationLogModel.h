#pragma once

#include "core/OperationRecord.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>

namespace tamberlode {

// The operation log as the page shows it: newest first, five columns, the result coloured by
// the current theme and a tooltip that says what the entry did and whether it can be undone.
// It mirrors what it is given and never sorts or trims.
class OperationLogModel : public RecordListModel<OperationRecord> {
    Q_OBJECT

public:
    explicit OperationLogModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Takes the log in its stored order (oldest first); row 0 is the newest.
    void setLog(const QList<OperationRecord>& oldestFirst);
    void prepend(const OperationRecord& record);
};

} // namespace tamberlode
