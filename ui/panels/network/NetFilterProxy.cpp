/*
 * Narrows the connection table in two steps: the inherited text match runs first, and a row that
 * passes it must also have the chosen protocol.
 */
#include "ui/panels/network/NetFilterProxy.h"

#include "ui/panels/network/NetMonitorModel.h"

namespace tamberlode {

NetFilterProxy::NetFilterProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
}

void NetFilterProxy::setProtocolFilter(int protocol)
{
    m_protocolFilter = protocol;
    invalidateFilter();
}

bool NetFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const bool matchesText = QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (!matchesText || m_protocolFilter < 0)
        return matchesText;
    // Compared on the record, since the protocol cell's text also carries the family; with another
    // source model the text match alone decides.
    const auto* model = qobject_cast<const NetMonitorModel*>(sourceModel());
    if (!model)
        return matchesText;
    return model->rowAt(sourceRow).protocol == m_protocolFilter;
}

} // namespace tamberlode
