/*
 * Judges a row in two stages: the search text first, through the base class, then the cached
 * signature if the suspicious-only flag is set.
 */
#include "ui/panels/startup/StartupFilterProxy.h"

#include "ui/panels/startup/StartupItemTexts.h"
#include "ui/panels/startup/StartupModel.h"

namespace tamberlode {

void StartupFilterProxy::setOnlySuspicious(bool on)
{
    if (on == onlySuspicious)
        return;
    onlySuspicious = on;
    invalidateFilter();
}

bool StartupFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (!onlySuspicious)
        return true;
    const auto* model = qobject_cast<const StartupModel*>(sourceModel());
    // With any other source model there is no item to judge, so the row stays.
    if (!model)
        return true;
    return startuptexts::isSuspicious(model->rowAt(sourceRow));
}

} // namespace tamberlode
