#pragma once

#include "services/FileUnlockService.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>

namespace tamberlode {

// The processes that hold the unlocker's targets open, in the query's order, each with the
// check flag that decides whether the force kill acts on it. Every new result starts checked.
class ProcessTableModel : public RecordListModel<ProcessInfo> {
    Q_OBJECT

public:
    explicit ProcessTableModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // An empty table stays as it is: no reset and no count announced again.
    void clear();
    int checkedCount() const;
    // In row order; a pid standing in two rows is there twice.
    QList<quint32> checkedPids() const;
    void setAllChecked(bool on);

    // The name as the table and the report show it.
    static QString displayName(const ProcessInfo& process);

signals:
    void checkedCountChanged(int count);

private:
    void recordsReplaced() override;
    void recordsReset() override;
    bool isChecked(int row) const;

    QList<quint8> m_checked;
};

} // namespace tamberlode
