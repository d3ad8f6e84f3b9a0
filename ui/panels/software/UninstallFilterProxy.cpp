/*
 * Decides row by row what the software table shows: a row must pass the text search, then the
 * system-component switch, then the advice label.
 */
#include "ui/panels/software/UninstallFilterProxy.h"

#include "ui/panels/software/UninstallModel.h"

namespace tamberlode {

bool UninstallFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const auto* model = qobject_cast<const UninstallModel*>(sourceModel());
    // A source model of another type gets the text search only.
    if (!model)
        return true;
    const UninstallEntry& entry = model->rowAt(sourceRow);
    if (hideSystem && isSystemComponent(entry))
        return false;
    return adviceFilter.isEmpty() || adviceLabel(entry) == adviceFilter;
}

} // namespace tamberlode
