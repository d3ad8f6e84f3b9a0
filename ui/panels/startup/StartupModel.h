#pragma once

#include "core/records/StartupItem.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>

namespace tamberlode {

// The items of the startup category on show, in the order the service listed them. Column 0's
// check box does not change an item: it asks the page to switch it, and the item changes only
// when the page has reloaded the list.
class StartupModel : public RecordListModel<StartupItem> {
    Q_OBJECT

public:
    enum Column { EnabledColumn, SourceColumn, NameColumn, CommandColumn, SignatureColumn, ExeColumn, ColumnCount };

    using RecordListModel::RecordListModel;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int itemCount() const { return int(m_records.size()); }

signals:
    void toggleEnabledRequested(int row, tamberlode::StartupItem item, bool newEnabled);

private:
    QVariant displayData(const StartupItem& item, int column) const;
    QVariant toolTipData(const StartupItem& item, int column) const;
    QVariant foregroundData(const StartupItem& item, int column) const;
};

} // namespace tamberlode
