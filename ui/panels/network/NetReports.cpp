/*
 * Writes network endpoints as plain text. One function lays out a single endpoint; the other
 * counts and formats the visible rows in one pass, then puts the totals above the row lines.
 * Nothing is kept between calls.
 */
#include "ui/panels/network/NetReports.h"

#include "core/DisplayFormatters.h"
#include "ui/panels/network/NetMonitorModel.h"

#include <QStringList>

namespace tamberlode::netreports {

QString details(const NetConnection& c)
{
    // The texts go into one arg call, which fills the placeholders in a single pass, so a process
    // name that contains "%2" is printed as it stands.
    return QStringLiteral("进程: %1\nPID: %2\n协议: %3/%4\n本地: %5\n远端: %6\n状态: %7\n风险: %8")
        .arg(processNameText(c), QString::number(c.pid), protocolText(c), familyText(c), formatLocalEndpoint(c),
             formatRemoteEndpoint(c), stateText(c), riskLabel(c));
}

QString snapshot(const QList<NetConnection>& visible, const SnapshotView& view)
{
    int established = 0;
    int udp = 0;
    int suspicious = 0;
    QStringList rows;
    for (const NetConnection& c : visible) {
        const QString risk = riskLabel(c);
        // Counted as the cards count them, so report and cards agree.
        if (c.protocol == NetProtocolUdp)
            ++udp;
        if (c.state == TcpEstablished)
            ++established;
        // The test is on the label's wording: if riskLabel changes its text for this level, the
        // count silently stays at 0.
        if (risk == QStringLiteral("可疑"))
            ++suspicious;
        rows.append(QStringLiteral("%1/%2 | %3 -> %4 | %5 | PID %6 | %7 | 风险 %8")
                        .arg(protocolText(c), familyText(c), formatLocalEndpoint(c), formatRemoteEndpoint(c),
                             stateText(c), QString::number(c.pid), processNameText(c), risk));
    }
    // The head ends with an empty string, which the join turns into a blank line before the list
    // title.
    QStringList lines = {
        QStringLiteral("TamberLode 网络快照"),
        QStringLiteral("时间: %1").arg(view.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        QStringLiteral("可见端点: %1 / 全部端点: %2")
            .arg(QString::number(visible.size()), QString::number(view.totalCount)),
        QStringLiteral("已建立 TCP: %1").arg(established),
        QStringLiteral("UDP 端点: %1").arg(udp),
        QStringLiteral("可疑外联: %1").arg(suspicious),
        QStringLiteral("下载速率: %1").arg(formatRate(view.recvKBs)),
        QStringLiteral("上传速率: %1").arg(formatRate(view.sendKBs)),
        QString(),
        QStringLiteral("可见连接:"),
    };
    lines += rows;
    return lines.join(QLatin1Char('\n'));
}

} // namespace tamberlode::netreports
