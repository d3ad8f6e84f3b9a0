#pragma once

#include <QSortFilterProxyModel>

namespace tamberlode {

// The startup cards the user sees: the search text over every column's display text and,
// with onlySuspicious, only items whose executable's cached signature is invalid or missing,
// enabled or not.
class StartupFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Filters again only when the flag changes.
    void setOnlySuspicious(bool on);

    bool onlySuspicious = false;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

} // namespace tamberlode
