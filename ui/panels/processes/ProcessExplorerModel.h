#pragma once

#include "core/records/ProcessSnapshot.h"
#include "ui/widgets/RecordListModel.h"

#include <QHash>
#include <QIcon>
#include <QList>

namespace tamberlode {

// The process page's seven columns over one snapshot of the running processes. The signature
// column is not part of the record: it is read from the signature cache on every call, so a
// background verification shows as soon as the view repaints.
class ProcessExplorerModel : public RecordListModel<ProcessSnapshot> {
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        PidColumn,
        CpuColumn,
        MemoryColumn,
        CommitColumn,
        SignatureColumn,
        PathColumn,
        ColumnCount
    };

    explicit ProcessExplorerModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QIcon iconFor(const ProcessSnapshot& process) const;

private:
    // Written while the view asks for icons; lives as long as the model, across refreshes.
    mutable QHash<QString, QIcon> m_iconCache;
};

} // namespace tamberlode
