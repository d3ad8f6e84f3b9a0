#pragma once

#include "services/AlertEvent.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>

namespace tamberlode {

// The alert page's events, oldest first, bounded to the newest 2000, with a running count of
// the warning and critical ones (the sidebar badge reads it). At the cap the oldest 100 go in
// one removal, so a burst of events costs one row removal per hundred, not one per event. A
// list given whole keeps its newest 2000.
class AlertModel : public RecordListModel<AlertEvent> {
    Q_OBJECT

public:
    static constexpr int kMaxEvents = 2000;
    static constexpr int kTrimCount = 100;

    enum Column { TimeColumn, LevelColumn, SourceColumn, TitleColumn, DetailColumn, ColumnCount };

    explicit AlertModel(QObject* parent = nullptr);

    // Warning and critical events are the suspicious ones.
    static bool isSuspicious(int level);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void append(const AlertEvent& event);
    void removeAt(int row);
    // Signals only when there is something to clear.
    void clear();

    int suspiciousCount() const { return m_suspiciousCount; }

private:
    void recordsReplaced() override;

    int m_suspiciousCount = 0;
};

} // namespace tamberlode
