#pragma once

#include "core/records/ServiceItem.h"
#include "ui/widgets/RecordListModel.h"

#include <QIcon>
#include <QList>

namespace tamberlode {

// The Windows services as the service manager listed them, one row each. The edit role gives
// the raw values the page's proxy sorts by (state and start type as numbers, the pid as an
// unsigned number), so "9" sorts before "10".
class ServiceModel : public RecordListModel<ServiceItem> {
public:
    explicit ServiceModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Over all rows, whatever the page's filter shows.
    int runningCount() const;

    // The PID as every list and report shows it: "—" for a service without a process.
    static QString pidText(quint32 pid);

private:
    void recordsReplaced() override;
    QVariant decoration(const ServiceItem& service) const;

    // Rendered once per list rather than per row and paint; a new list renders them again in
    // the theme of that moment.
    mutable QIcon m_activeIcon;
    mutable QIcon m_idleIcon;
};

} // namespace tamberlode
