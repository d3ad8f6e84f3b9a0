#pragma once

#include "services/AlertEvent.h"

#include <QAbstractTableModel>
#include <QList>

namespace tamberlode {

// The alert page's events, oldest first, bounded to the newest 2000, with a running count of
// the warning and critical ones (the sidebar badge reads it). At the cap the oldest 100 go in
// one removal, so a burst of events costs one row removal per hundred, not one per event.
class AlertModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kMaxEvents = 2000;
    static constexpr int kTrimCount = 100;

    enum Column { TimeColumn, LevelColumn, SourceColumn, TitleColumn, DetailColumn, ColumnCount };

    explicit AlertModel(QObject* parent = nullptr);

    // Warning and critical events are the suspicious ones.
    static bool isSuspicious(int level);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void append(const AlertEvent& event);
    void setEvents(const QList<AlertEvent>& events);
    void removeAt(int row);
    void clear();

    // An empty event for a row outside the list.
    AlertEvent eventAt(int row) const;
    int suspiciousCount() const { return m_suspiciousCount; }

private:
    QList<AlertEvent> m_events;
    int m_suspiciousCount = 0;
};

} // namespace tamberlode
