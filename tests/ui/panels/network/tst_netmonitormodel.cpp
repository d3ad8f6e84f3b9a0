/*
 * Checks the network table model and its address and risk rules against hand-built connection
 * records, without reading any live system table. Small builders turn a state, remote address,
 * signature status and program path into a record. The data slots pair inputs with expected
 * results, and Qt Test runs the slot of the same name once per row. The address rows support the
 * risk rows, where a remote that is not public never raises the risk above normal. The remaining
 * slots check cell text, tooltips and colours, then table shape and out-of-range access. Slots
 * that need a model build their own, so no state passes between them.
 */
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/network/NetMonitorModel.h"

#include <QBrush>

using namespace tamberlode;

namespace {

// The default path lies outside any temp folder, so rows that leave it out are judged by state,
// remote and signature alone.
NetConnection tcp(qint32 state, const QString& remote, int status = SignatureStatus::NotQueried,
                  const QString& exePath = QStringLiteral("C:\\Program Files\\App\\app.exe"))
{
    NetConnection c;
    c.protocol = NetProtocolTcp;
    c.family = remote.contains(QLatin1Char(':')) ? NetFamilyIPv6 : NetFamilyIPv4;
    c.localAddress = c.family == NetFamilyIPv6 ? QStringLiteral("::1") : QStringLiteral("10.0.0.2");
    c.localPort = 50123;
    c.remoteAddress = remote;
    c.remotePort = 443;
    c.state = state;
    c.pid = 4242;
    c.processName = QStringLiteral("app.exe");
    c.exePath = exePath;
    c.signatureStatus = status;
    return c;
}

// Remote address, remote port, path and signature status keep their defaults, so a UDP row has to
// be recognised by its protocol and not by those fields.
NetConnection udp(qint32 family)
{
    NetConnection c;
    c.protocol = NetProtocolUdp;
    c.family = family;
    c.localAddress = family == NetFamilyIPv6 ? QStringLiteral("::") : QStringLiteral("0.0.0.0");
    c.localPort = 5353;
    c.state = TcpEstablished; // UDP rows carry no meaningful state
    c.pid = 77;
    c.processName = QStringLiteral("dns.exe");
    return c;
}

// Reduces a brush to upper-case #RRGGBB. token() upper-cases the theme colour too, so a difference
// in letter case cannot fail a comparison.
QString colorOf(const QVariant& value)
{
    return value.value<QBrush>().color().name(QColor::HexRgb).toUpper();
}
QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

} // namespace

class TestNetMonitorModel : public QObject {
    Q_OBJECT

private slots:
    void addressClasses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("10/8") << "10.0.0.5" << true << false;
        QTest::newRow("172.16/12 start") << "172.16.0.1" << true << false;
        QTest::newRow("172.16/12 end") << "172.31.255.255" << true << false;
        QTest::newRow("past 172.16/12") << "172.32.0.1" << true << true;
        QTest::newRow("192.168/16") << "192.168.1.20" << true << false;
        QTest::newRow("fc00::/7") << "fd12::1" << true << false;
        // A mapped address is classed by the IPv4 address inside it, so this one is private
        // although it is written as IPv6.
        QTest::newRow("IPv4-mapped private") << "::ffff:10.0.0.5" << true << false;
        QTest::newRow("IPv4-mapped public") << "::ffff:8.8.8.8" << true << true;
        QTest::newRow("documentation net") << "203.0.113.7" << true << true;
        QTest::newRow("public") << "8.8.8.8" << true << true;
        QTest::newRow("public IPv6") << "2606:4700::1111" << true << true;
        QTest::newRow("loopback") << "127.0.0.1" << false << false;
        QTest::newRow("IPv6 loopback") << "::1" << false << false;
        QTest::newRow("link-local") << "169.254.1.1" << false << false;
        QTest::newRow("multicast") << "224.0.0.1" << false << false;
        QTest::newRow("unspecified") << "0.0.0.0" << false << false;
        // Text that does not parse gives false for both answers, as does the empty string below.
        QTest::newRow("not an address") << "x" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void addressClasses()
    {
        QFETCH(QString, address);
        QFETCH(bool, global);
        QFETCH(bool, isPublic);
        QCOMPARE(isGlobalAddress(address), global);
        QCOMPARE(isPublicAddress(address), isPublic);
    }

    // The number after the remote is the signature status, and the row names say what each value
    // means. A raised risk needs both a public remote and an active state; the rows change one
    // condition at a time.
    void riskRule_data()
    {
        const QString temp = QStringLiteral("C:\\Users\\u\\AppData\\Local\\Temp\\x\\setup.exe");
        QTest::addColumn<NetConnection>("connection");
        QTest::addColumn<QString>("risk");
        QTest::newRow("public, unsigned") << tcp(TcpEstablished, "203.0.113.7", 3) << "可疑";
        QTest::newRow("public, invalid") << tcp(TcpEstablished, "8.8.8.8", 2) << "可疑";
        QTest::newRow("public, signed") << tcp(TcpEstablished, "203.0.113.7", 1) << "正常";
        QTest::newRow("public, not verified") << tcp(TcpEstablished, "203.0.113.7", 0) << "关注";
        // Status 4 is treated like a signature not yet verified: attention, not suspicious.
        QTest::newRow("SYN_SENT, unknown") << tcp(TcpSynSent, "8.8.8.8", 4) << "关注";
        QTest::newRow("SYN_SENT, unsigned") << tcp(TcpSynSent, "8.8.8.8", 3) << "可疑";
        // Of the two handshake states, only SYN_SENT counts as active. The same unsigned program
        // and remote give 可疑 in the row above and 正常 here.
        QTest::newRow("SYN_RCVD, unsigned") << tcp(TcpSynReceived, "8.8.8.8", 3) << "正常";
        QTest::newRow("TIME_WAIT, unsigned") << tcp(TcpTimeWait, "203.0.113.7", 3) << "正常";
        QTest::newRow("UNKNOWN state, unsigned") << tcp(TcpUnknown, "203.0.113.7", 3) << "正常";
        QTest::newRow("LAN, unsigned") << tcp(TcpEstablished, "192.168.1.20", 3) << "正常";
        QTest::newRow("10/8, unsigned") << tcp(TcpEstablished, "10.0.0.5", 3) << "正常";
        QTest::newRow("mapped LAN, unsigned") << tcp(TcpEstablished, "::ffff:10.0.0.5", 3) << "正常";
        QTest::newRow("ULA, unsigned") << tcp(TcpEstablished, "fd12::1", 3) << "正常";
        QTest::newRow("loopback, unsigned") << tcp(TcpEstablished, "127.0.0.1", 3) << "正常";
        QTest::newRow("IPv6 loopback, unsigned") << tcp(TcpEstablished, "::1", 3) << "正常";
        QTest::newRow("link-local, unsigned") << tcp(TcpEstablished, "169.254.1.1", 3) << "正常";
        QTest::newRow("multicast, unsigned") << tcp(TcpEstablished, "224.0.0.1", 3) << "正常";
        QTest::newRow("no remote text") << tcp(TcpEstablished, "", 3) << "正常";
        QTest::newRow("remote not an address") << tcp(TcpEstablished, "x", 3) << "正常";
        // A temp folder outweighs a good signature: status 1 with this remote is normal from the
        // default path but suspicious from here.
        QTest::newRow("temp folder, signed") << tcp(TcpEstablished, "8.8.8.8", 1, temp) << "可疑";
        QTest::newRow("temp folder, any case")
            << tcp(TcpSynSent, "8.8.8.8", 1, QStringLiteral("c:\\users\\u\\APPDATA\\local\\tEmP\\a.exe")) << "可疑";
        QTest::newRow("plain Temp folder")
            << tcp(TcpEstablished, "8.8.8.8", 1, QStringLiteral("C:\\Temp\\a.exe")) << "可疑";
        // The folder has to match as a whole path part. "Temperature.exe" merely begins with the
        // same letters, so it stays normal.
        QTest::newRow("Temp only in a name")
            << tcp(TcpEstablished, "8.8.8.8", 1, QStringLiteral("C:\\Tools\\Temperature.exe")) << "正常";
        // The path alone is not enough; with a private remote the same temp program stays normal.
        QTest::newRow("temp folder, LAN") << tcp(TcpEstablished, "192.168.1.20", 1, temp) << "正常";
        // The state decides before the remote does: an empty remote gives 正常 when established but
        // 监听 when listening.
        QTest::newRow("listener") << tcp(TcpListen, "", 3) << "监听";
        QTest::newRow("UDP") << udp(NetFamilyIPv4) << "UDP 端点";
    }

    void riskRule()
    {
        QFETCH(NetConnection, connection);
        QFETCH(QString, risk);
        QCOMPARE(riskLabel(connection), risk);

        // Runs the same record through the model as well, so the risk column cannot drift from
        // riskLabel().
        NetMonitorModel model;
        model.setRecords({connection});
        QCOMPARE(model.index(0, NetMonitorModel::RiskColumn).data().toString(), risk);
    }

    // What one cell shows: its text, tooltip and colour; "-" stands for no value of that role.
    void cells_data()
    {
        // An empty string is not the same as "-": it means the role returned a value whose text is
        // empty.
        QTest::addColumn<NetConnection>("connection");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("color");

        const QString secondary = token(themeColorTextSecondary());
        NetConnection v6 = tcp(TcpEstablished, "2001:db8::5", 1);
        QTest::newRow("IPv6 protocol") << v6 << 0 << "TCP·v6"
                                       << "TCP · IPv6" << token(themeColorSuccess());
        // IPv6 addresses are bracketed, since the port would otherwise blend into the address:
        // "::1" and 50123 give "[::1]:50123".
        QTest::newRow("IPv6 local") << v6 << 1 << "[::1]:50123"
                                    << "本地端点: [::1]:50123\n本地端口: 50123"
                                    << "-";
        QTest::newRow("IPv6 remote") << v6 << 2 << "[2001:db8::5]:443"
                                     << "远端端点: [2001:db8::5]:443\n远端端口: 443"
                                     << "-";
        QTest::newRow("established state") << v6 << 3 << "已建立"
                                           << "已建立: 本地进程正在与远端端点通信。" << token(themeColorSuccess());
        QTest::newRow("pid") << v6 << 4 << "4242"
                             << "-"
                             << "-";
        QTest::newRow("known name") << v6 << 5 << "app.exe"
                                    << "app.exe"
                                    << "-";

        const NetConnection u = udp(NetFamilyIPv4);
        QTest::newRow("UDP protocol") << u << 0 << "UDP·v4"
                                      << "UDP · IPv4" << secondary;
        QTest::newRow("UDP remote") << u << 2 << "—"
                                    << "UDP 行通常没有固定远端端点。"
                                    << "-";
        // The record from udp() holds TcpEstablished, so this row fails if the model shows the
        // state without checking the protocol first.
        QTest::newRow("UDP state") << u << 3 << "—"
                                   << "UDP 是无连接协议,系统表中没有 TCP 状态。" << secondary;
        QTest::newRow("UDP risk") << u << 6 << "UDP 端点"
                                  << "UDP 端点没有连接状态和固定远端" << secondary;

        const NetConnection listener = tcp(TcpListen, "");
        QTest::newRow("listener remote") << listener << 2 << "—"
                                         << "监听端口没有远端连接。"
                                         << "-";
        QTest::newRow("listener state") << listener << 3 << "监听中"
                                        << "监听中: 本地端口准备接收入站连接,当前没有固定远端。" << secondary;
        QTest::newRow("listener risk") << listener << 6 << "监听"
                                       << "监听端口没有远端连接,无需远端风险判断" << secondary;

        QTest::newRow("SYN_SENT state") << tcp(TcpSynSent, "8.8.8.8") << 3 << "SYN_SENT"
                                        << "握手中: TCP 正在建立连接。" << token(themeColorWarning());
        QTest::newRow("CLOSE_WAIT state") << tcp(TcpCloseWait, "8.8.8.8") << 3 << "CLOSE_WAIT"
                                          << "关闭过渡态: TCP 正在释放连接资源。" << token(themeColorWarning());
        QTest::newRow("TIME_WAIT state") << tcp(TcpTimeWait, "8.8.8.8") << 3 << "TIME_WAIT"
                                         << "TIME_WAIT: 连接关闭后的等待状态,通常会自动消失。" << secondary;
        QTest::newRow("state 12") << tcp(TcpUnknown, "8.8.8.8") << 3 << "UNKNOWN"
                                  << "未知状态: 系统网络表返回了无法识别的 TCP 状态。" << token(themeColorDanger());
        // A number outside the known states gives empty text and an empty but valid tooltip in the
        // secondary colour, unlike TcpUnknown above, which has its own label and the danger
        // colour.
        QTest::newRow("state 13") << tcp(13, "8.8.8.8") << 3 << ""
                                  << "" << secondary;

        const QString unknownTip = QStringLiteral("进程名未知,建议结合 PID 和进程路径继续核查。");
        NetConnection nameless = v6;
        nameless.processName.clear();
        QTest::newRow("empty name") << nameless << 5 << "(未知)" << unknownTip << token(themeColorWarning());
        // A process name that already equals the placeholder gets the same tooltip and warning
        // colour as an empty one.
        NetConnection literal = v6;
        literal.processName = QStringLiteral("(未知)");
        QTest::newRow("literal unknown name") << literal << 5 << "(未知)" << unknownTip << token(themeColorWarning());

        QTest::newRow("suspicious risk")
            << tcp(TcpEstablished, "203.0.113.7", 3) << 6 << "可疑"
            << "可疑: 进程未签名/签名不可信或位于临时目录, 且正与公网活跃通信, 建议核查来源。"
            << token(themeColorDanger());
        QTest::newRow("attention risk") << tcp(TcpEstablished, "203.0.113.7", 0) << 6 << "关注"
                                        << "关注: 正与公网活跃通信, 但进程签名尚未核验, 稍候将自动验签定性。"
                                        << token(themeColorWarning());
        QTest::newRow("normal risk") << tcp(TcpEstablished, "203.0.113.7", 1) << 6 << "正常"
                                     << "正常: 连内网/本机、连接已在拆除, 或进程签名可信。"
                                     << token(themeColorSuccess());
    }

    void cells()
    {
        QFETCH(NetConnection, connection);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, color);

        NetMonitorModel model;
        model.setRecords({connection});
        const QModelIndex cell = model.index(0, column);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
        const QVariant tip = cell.data(Qt::ToolTipRole);
        // Turns a missing value into "-" before comparing, so a row can tell no tooltip from an
        // empty one. The colour check below does the same.
        QCOMPARE(tip.isValid() ? tip.toString() : QStringLiteral("-"), toolTip);
        const QVariant ink = cell.data(Qt::ForegroundRole);
        QCOMPARE(ink.isValid() ? colorOf(ink) : QStringLiteral("-"), color);
        // The proxy sorts by display text; the model gives nothing else to sort or decorate by.
        QVERIFY(!cell.data(Qt::EditRole).isValid());
        QVERIFY(!cell.data(Qt::DecorationRole).isValid());
        QVERIFY(!cell.data(Qt::UserRole).isValid());
    }

    void shapeAndBounds()
    {
        NetMonitorModel model;
        // The listener gets PID 9 so that row 1 can be told from row 0, whose PID is 4242.
        NetConnection listener = tcp(TcpListen, "");
        listener.pid = 9;
        model.setRecords({tcp(TcpEstablished, "8.8.8.8"), listener});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 7);
        // A flat table has to report no children under a valid index, or a view could treat its
        // cells as parents.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);

        QStringList headers;
        for (int section = 0; section < 7; ++section)
            headers << model.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"协议", "本地端点", "远端端点", "状态", "PID", "进程名", "风险"}));
        // Section 7 is one past the last column, since the seven headers use 0 to 6.
        QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        // Numbers sort as numbers: 9 before 4242 would fail as text.
        QCOMPARE(model.index(1, 4).data().typeId(), QMetaType::UInt);
        QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QVERIFY(!model.index(0, 1).data(Qt::TextAlignmentRole).isValid());

        // Row 0, column 0 exists in both models, so a bounds check alone would accept this index.
        // The model has to notice that it belongs to another model.
        NetMonitorModel other;
        other.setRecords({tcp(TcpEstablished, "8.8.8.8")});
        QVERIFY(!model.data(other.index(0, 0)).isValid());

        QCOMPARE(model.rowAt(1).pid, 9u);
        // Rows outside the table, here -1 and 2 with two records, yield a default record: unknown
        // state, PID 0 and empty address. Callers therefore get a usable value without checking
        // bounds first.
        QCOMPARE(model.rowAt(-1).state, qint32(TcpUnknown));
        QCOMPARE(model.rowAt(2).pid, 0u);
        QVERIFY(model.rowAt(2).localAddress.isEmpty());

        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestNetMonitorModel)
#include "tst_netmonitormodel.moc"
