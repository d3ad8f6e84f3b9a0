#pragma once

#include "core/records/NetConnection.h"
#include "ui/widgets/RecordListModel.h"

#include <QList>

namespace tamberlode {

// The risk label of one endpoint: "可疑" and "关注" only ever mark a TCP connection being set up
// or established to a public address; the rest is "正常", "监听" or "UDP 端点". Table, cards
// and reports all ask here, so they always agree.
QString riskLabel(const NetConnection& connection);
// "[addr]:port" for IPv6, else "addr:port".
QString formatLocalEndpoint(const NetConnection& connection);
// The texts a page writes for one endpoint, shared by the table, the reports and the port page:
// "TCP" or "UDP"; "IPv4" or "IPv6"; "—" for UDP, else the TCP state's text; the process's name
// or "(未知)".
QString protocolText(const NetConnection& connection);
QString familyText(const NetConnection& connection);
QString stateText(const NetConnection& connection);
QString processNameText(const NetConnection& connection);
// Global in Qt's sense: parses, and is not loopback, link-local, multicast, broadcast or
// unspecified. Private ranges count as global.
bool isGlobalAddress(const QString& address);
// Global and not of private use (10/8, 172.16/12, 192.168/16, fc00::/7).
bool isPublicAddress(const QString& address);

// The network page's table: one snapshot of TCP connections and UDP endpoints in seven
// columns (协议, 本地端点, 远端端点, 状态, PID, 进程名, 风险). Sorting goes by display text.
class NetMonitorModel : public RecordListModel<NetConnection> {
    Q_OBJECT

public:
    enum Column { ProtocolColumn, LocalColumn, RemoteColumn, StateColumn, PidColumn, NameColumn, RiskColumn };

    explicit NetMonitorModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace tamberlode
