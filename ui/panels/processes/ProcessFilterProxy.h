#pragma once

#include <QSortFilterProxyModel>

namespace tamberlode {

// The process table's search and signature filter: a case-insensitive fixed string over all
// columns, and optionally one cached signature status. Sorts by the model's raw numbers.
class ProcessFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ProcessFilterProxy(QObject* parent = nullptr);

    bool statusFilterEnabled() const { return m_statusFilterEnabled; }
    int statusFilter() const { return m_statusFilter; }
    // Takes effect at the next invalidation; the page invalidates after setting both.
    void setStatusFilterEnabled(bool enabled) { m_statusFilterEnabled = enabled; }
    void setStatusFilter(int status) { m_statusFilter = status; }
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_statusFilterEnabled = false;
    int m_statusFilter = 0;
};

} // namespace tamberlode
