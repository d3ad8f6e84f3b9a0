#pragma once

#include <QSortFilterProxyModel>

namespace tamberlode {

// The network page's view of its model: the search text over every column, and one protocol
// (0 TCP, 1 UDP) or all of them (-1).
class NetFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit NetFilterProxy(QObject* parent = nullptr);

    int protocolFilter() const { return m_protocolFilter; }
    // Re-filters at once.
    void setProtocolFilter(int protocol);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_protocolFilter = -1;
};

} // namespace tamberlode
