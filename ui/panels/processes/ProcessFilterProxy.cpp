#include "ui/panels/processes/ProcessFilterProxy.h"

#include "services/SignatureService.h"
#include "ui/panels/processes/ProcessExplorerModel.h"

namespace tamberlode {

ProcessFilterProxy::ProcessFilterProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
    setSortRole(Qt::EditRole);
}

// Reads the cache only: rows change filter entries when a verification has filled it and the
// model reports the change.
bool ProcessFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const bool accepted = QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (!accepted || !m_statusFilterEnabled)
        return accepted;
    const auto* model = qobject_cast<const ProcessExplorerModel*>(sourceModel());
    if (!model)
        return accepted;
    return SignatureService::instance().cachedStatus(model->rowAt(sourceRow).exePath) == m_statusFilter;
}

} // namespace tamberlode
