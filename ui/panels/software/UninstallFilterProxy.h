#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace tamberlode {

// The installed-software page's view of its model: the search text over every column, then
// the advice filter and the hiding of system components (advice 不建议).
class UninstallFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The advice label a row must carry; empty accepts every label.
    QString adviceFilter;
    bool hideSystem = true;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

} // namespace tamberlode
