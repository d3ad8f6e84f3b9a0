/*
 * Presents network connections as a flat, read-only table whose cells are worked out from the
 * stored record each time a view asks. data() picks the record by row, then the column and role
 * choose a helper for the text, tooltip or colour. The risk column rests on riskOf, which weighs
 * protocol, TCP state, remote address, program path and signature status, in that order. Since no
 * result is cached, a changed record shows its new risk at the next query. The free functions at
 * the end give code outside the model the same wording as the cells.
 */
#include "ui/panels/network/NetMonitorModel.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"

#include <QBrush>
#include <QColor>
#include <QHostAddress>

namespace tamberlode {

namespace {

// riskOf gives a connection exactly one of these, and riskText, riskToolTip and riskColor each map
// it separately. A new value needs a case in all three, or it falls through to the UDP wording and
// the secondary colour.
enum class Risk { Suspicious, Attention, Normal, Listening, UdpEndpoint };

bool isUdp(const NetConnection& connection)
{
    return connection.protocol == NetProtocolUdp;
}
// Looks at the TCP state alone, so callers rule out UDP first, as riskOf and endpointToolTip do.
bool isListening(const NetConnection& connection)
{
    return connection.state == TcpListen;
}

// Set up or established: the only states in which an outgoing connection can carry data.
bool isActive(const NetConnection& connection)
{
    return connection.state == TcpSynSent || connection.state == TcpEstablished;
}

// Programs dropped by installers and downloads run from a temporary folder; a signed one
// there is still worth a look.
bool runsFromTemporaryFolder(const QString& exePath)
{
    return exePath.contains(QLatin1String("\\Temp\\"), Qt::CaseInsensitive)
        || exePath.contains(QLatin1String("\\AppData\\Local\\Temp\\"), Qt::CaseInsensitive);
}

// The order of the tests decides the result. Only an active TCP connection to a public address is
// judged by its program; a remote address that is empty, private or cannot be parsed ends as
// Normal before path and signature are looked at.
Risk riskOf(const NetConnection& connection)
{
    if (connection.protocol == NetProtocolTcp && isActive(connection)) {
        if (connection.remoteAddress.isEmpty() || !isPublicAddress(connection.remoteAddress))
            return Risk::Normal;
        // Stands before the signature test so that a signed program in a temporary folder is still
        // Suspicious; after it, Signed would already have returned Normal. An empty path skips
        // this test and leaves the verdict to the signature.
        if (!connection.exePath.isEmpty() && runsFromTemporaryFolder(connection.exePath))
            return Risk::Suspicious;
        if (connection.signatureStatus == SignatureStatus::Signed)
            return Risk::Normal;
        // A status that is neither Signed nor counted as suspicious gives Attention, so a missing
        // verdict is not shown as a bad one.
        return isSuspiciousSignature(connection.signatureStatus) ? Risk::Suspicious : Risk::Attention;
    }
    if (isUdp(connection))
        return Risk::UdpEndpoint;
    // Only TCP outside the active states gets here: TcpListen becomes Listening, while
    // TcpTimeWait, for example, becomes Normal whatever its remote address or program.
    return isListening(connection) ? Risk::Listening : Risk::Normal;
}

QString riskText(Risk risk)
{
    switch (risk) {
    case Risk::Suspicious: return QStringLiteral("可疑");
    case Risk::Attention: return QStringLiteral("关注");
    case Risk::Normal: return QStringLiteral("正常");
    case Risk::Listening: return QStringLiteral("监听");
    case Risk::UdpEndpoint: break;
    }
    return QStringLiteral("UDP 端点");
}

QString riskToolTip(Risk risk)
{
    switch (risk) {
    case Risk::Suspicious:
        return QStringLiteral("可疑: 进程未签名/签名不可信或位于临时目录, 且正与公网活跃通信, 建议核查来源。");
    case Risk::Attention: return QStringLiteral("关注: 正与公网活跃通信, 但进程签名尚未核验, 稍候将自动验签定性。");
    case Risk::Normal: return QStringLiteral("正常: 连内网/本机、连接已在拆除, 或进程签名可信。");
    case Risk::Listening: return QStringLiteral("监听端口没有远端连接,无需远端风险判断");
    case Risk::UdpEndpoint: break;
    }
    return QStringLiteral("UDP 端点没有连接状态和固定远端");
}

const char* riskColor(Risk risk)
{
    switch (risk) {
    case Risk::Suspicious: return themeColorDanger();
    case Risk::Attention: return themeColorWarning();
    case Risk::Normal: return themeColorSuccess();
    case Risk::Listening:
    case Risk::UdpEndpoint: break;
    }
    return themeColorTextSecondary();
}

// A state without a case yields an empty string, so the view has no tooltip to show.
QString stateToolTip(const NetConnection& connection)
{
    if (isUdp(connection))
        return QStringLiteral("UDP 是无连接协议,系统表中没有 TCP 状态。");
    switch (connection.state) {
    case TcpClosed: return QStringLiteral("已关闭: TCP 连接已经关闭。");
    case TcpListen: return QStringLiteral("监听中: 本地端口准备接收入站连接,当前没有固定远端。");
    case TcpSynSent:
    case TcpSynReceived: return QStringLiteral("握手中: TCP 正在建立连接。");
    case TcpEstablished: return QStringLiteral("已建立: 本地进程正在与远端端点通信。");
    case TcpFinWait1:
    case TcpFinWait2:
    case TcpCloseWait:
    case TcpClosing:
    case TcpLastAck:
    case TcpDeleteTcb: return QStringLiteral("关闭过渡态: TCP 正在释放连接资源。");
    case TcpTimeWait: return QStringLiteral("TIME_WAIT: 连接关闭后的等待状态,通常会自动消失。");
    case TcpUnknown: return QStringLiteral("未知状态: 系统网络表返回了无法识别的 TCP 状态。");
    default: return {};
    }
}

const char* stateColor(const NetConnection& connection)
{
    if (isUdp(connection))
        return themeColorTextSecondary();
    switch (connection.state) {
    case TcpSynSent:
    case TcpSynReceived:
    case TcpFinWait1:
    case TcpFinWait2:
    case TcpCloseWait:
    case TcpClosing:
    case TcpLastAck:
    case TcpDeleteTcb: return themeColorWarning();
    case TcpEstablished: return themeColorSuccess();
    case TcpUnknown: return themeColorDanger();
    default: return themeColorTextSecondary();
    }
}

// The brackets keep the port apart from the colons of an IPv6 address: ::1 with port 443 gives
// [::1]:443. Both values go into a single arg() call because chained calls would search the
// inserted address for placeholders again, and a zone suffix such as %1 would be replaced by the
// port.
QString endpointText(const QString& address, quint16 port, qint32 family)
{
    return family == NetFamilyIPv6 ? QStringLiteral("[%1]:%2").arg(address, QString::number(port))
                                   : QStringLiteral("%1:%2").arg(address, QString::number(port));
}

QString endpointToolTip(const NetConnection& connection, bool remote)
{
    // The local side is answered first because UDP and listening rows have a local endpoint too;
    // the explanations below apply to the remote side only.
    if (!remote)
        return QStringLiteral("本地端点: %1\n本地端口: %2")
            .arg(formatLocalEndpoint(connection), QString::number(connection.localPort));
    if (isUdp(connection))
        return QStringLiteral("UDP 行通常没有固定远端端点。");
    if (isListening(connection))
        return QStringLiteral("监听端口没有远端连接。");
    return QStringLiteral("远端端点: %1\n远端端口: %2")
        .arg(endpointText(connection.remoteAddress, connection.remotePort, connection.family),
             QString::number(connection.remotePort));
}

// Takes the raw record name, which may be empty, as well as the placeholder that processNameText
// shows for it, so both get the warning colour and tooltip.
bool isUnknownName(const QString& name)
{
    return name.isEmpty() || name == QStringLiteral("(未知)");
}

QBrush brush(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

// Qt 6.6 brought QHostAddress::isPrivateUse; below it the ranges are tested here, an
// IPv4-mapped IPv6 address by its IPv4 part as Qt does.
bool isPrivateUse(const QHostAddress& address)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return address.isPrivateUse();
#else
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return (ipv4 >> 24) == 10 || (ipv4 >> 20) == ((172u << 4) | 1u) || (ipv4 >> 16) == ((192u << 8) | 168u);
    // The mask drops the lowest bit of the first byte, so unique local addresses starting with fc
    // or fd both match: 0xFD & 0xFE is 0xFC.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return (address.toIPv6Address()[0] & 0xFE) == 0xFC;
    return false;
#endif
}

// The order must follow the column enumerators that data() switches on, and the length must equal
// kColumnCount, which is the only bound headerData checks before at().
const QStringList kHeaders = {QStringLiteral("协议"), QStringLiteral("本地端点"), QStringLiteral("远端端点"),
                              QStringLiteral("状态"), QStringLiteral("PID"),      QStringLiteral("进程名"),
                              QStringLiteral("风险")};

constexpr int kColumnCount = 7;

} // namespace

// Uses the same riskOf as the risk column, so both agree for the same record.
QString riskLabel(const NetConnection& connection)
{
    return riskText(riskOf(connection));
}

QString protocolText(const NetConnection& connection)
{
    return connection.protocol == NetProtocolTcp ? QStringLiteral("TCP") : QStringLiteral("UDP");
}

QString familyText(const NetConnection& connection)
{
    return connection.family == NetFamilyIPv4 ? QStringLiteral("IPv4") : QStringLiteral("IPv6");
}

QString stateText(const NetConnection& connection)
{
    return isUdp(connection) ? QStringLiteral("—") : formatTcpState(connection.state);
}

QString processNameText(const NetConnection& connection)
{
    return connection.processName.isEmpty() ? QStringLiteral("(未知)") : connection.processName;
}

QString formatLocalEndpoint(const NetConnection& connection)
{
    return endpointText(connection.localAddress, connection.localPort, connection.family);
}

bool isGlobalAddress(const QString& address)
{
    const QHostAddress host(address);
    return !host.isNull() && host.isGlobal();
}

bool isPublicAddress(const QString& address)
{
    const QHostAddress host(address);
    return !host.isNull() && host.isGlobal() && !isPrivateUse(host);
}

NetMonitorModel::NetMonitorModel(QObject* parent)
    : RecordListModel(parent)
{
}

int NetMonitorModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; a nonzero count there would break the
    // rules for a flat table.
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant NetMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return kHeaders.at(section);
}

QVariant NetMonitorModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has no model and is refused here, as is an index of a proxy, whose row
    // numbers may differ from those of m_records. A column that is too large passes and ends in
    // the default case below.
    if (index.model() != this || index.row() < 0 || index.row() >= m_records.size() || index.column() < 0)
        return {};
    const NetConnection& c = m_records.at(index.row());
    const int column = index.column();

    if (role == Qt::TextAlignmentRole) {
        const bool aligned =
            column == ProtocolColumn || column == StateColumn || column == PidColumn || column == RiskColumn;
        return aligned ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)) : QVariant();
    }

    switch (column) {
    case ProtocolColumn: {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1·%2").arg(protocolText(c),
                                               c.family == NetFamilyIPv4 ? QStringLiteral("v4") : QStringLiteral("v6"));
        if (role == Qt::ToolTipRole)
            return QStringLiteral("%1 · %2").arg(protocolText(c), familyText(c));
        if (role == Qt::ForegroundRole)
            return brush(c.protocol == NetProtocolTcp ? themeColorSuccess() : themeColorTextSecondary());
        break;
    }
    case LocalColumn:
        if (role == Qt::DisplayRole)
            return formatLocalEndpoint(c);
        if (role == Qt::ToolTipRole)
            return endpointToolTip(c, false);
        break;
    case RemoteColumn:
        if (role == Qt::DisplayRole)
            return formatRemoteEndpoint(c);
        if (role == Qt::ToolTipRole)
            return endpointToolTip(c, true);
        break;
    case StateColumn:
        if (role == Qt::DisplayRole)
            return stateText(c);
        if (role == Qt::ToolTipRole)
            return stateToolTip(c);
        if (role == Qt::ForegroundRole)
            return brush(stateColor(c));
        break;
    case PidColumn:
        if (role == Qt::DisplayRole)
            return c.pid;
        break;
    case NameColumn:
        if (role == Qt::DisplayRole)
            return processNameText(c);
        if (role == Qt::ToolTipRole)
            return isUnknownName(c.processName) ? QStringLiteral("进程名未知,建议结合 PID 和进程路径继续核查。")
                                                : c.processName;
        if (role == Qt::ForegroundRole && isUnknownName(c.processName))
            return brush(themeColorWarning());
        break;
    case RiskColumn: {
        // Views ask for many roles per cell, such as font and decoration. Leaving early spares
        // those queries riskOf, which may have to parse the remote address.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
            break;
        const Risk risk = riskOf(c);
        if (role == Qt::DisplayRole)
            return riskText(risk);
        if (role == Qt::ToolTipRole)
            return riskToolTip(risk);
        return brush(riskColor(risk));
    }
    default: break;
    }
    return {};
}

} // namespace tamberlode
