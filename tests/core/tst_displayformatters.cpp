/*
 * Runs the display formatters over tables of inputs and compares the exact text they return. Qt
 * Test calls each function ending in _data first, then the function of the same name once for each
 * row, and QFETCH takes the values by column name. The rows keep no state between them, so they
 * can be added or moved freely. Many rows stand in pairs on either side of a bound, since that is
 * where a unit, a decimal or an empty text is decided.
 */
#include "core/DisplayFormatters.h"
#include "support/TestMain.h"

using namespace tamberlode;

namespace {

// The first three parameters have the same type, so the compiler accepts them in the wrong order:
// keep to protocol, family, state.
NetConnection connection(qint32 protocol, qint32 family, qint32 state, const QString& address, quint16 port)
{
    NetConnection c;
    c.protocol = protocol;
    c.family = family;
    c.state = state;
    c.remoteAddress = address;
    c.remotePort = port;
    return c;
}

} // namespace

// Qt Test finds the tests through the meta-object and runs the private slots. As the class is
// declared in a .cpp file, its meta-object code has to be included at the end.
class TestDisplayFormatters : public QObject {
    Q_OBJECT

private slots:
    void numberedTexts_data()
    {
        // The names and types here must match the QFETCH lines in numberedTexts(); "kind" picks
        // the formatter for the row.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("state stopped") << "state" << 0 << "已停止";
        QTest::newRow("state start pending") << "state" << 1 << "启动中…";
        QTest::newRow("state running") << "state" << 3 << "运行中";
        QTest::newRow("state paused") << "state" << 6 << "已暂停";
        QTest::newRow("state unknown") << "state" << 7 << "未知";
        // Two kinds of unknown are kept apart: 7 is a state of its own with a text, while numbers
        // outside the range, such as 8 and -1, give an empty string. Start types have the same
        // edge after 6 and TCP states after 12.
        QTest::newRow("state 8") << "state" << 8 << "";
        QTest::newRow("state -1") << "state" << -1 << "";
        QTest::newRow("start boot") << "start" << 0 << "引导";
        QTest::newRow("start delayed") << "start" << 3 << "自动(延迟)";
        QTest::newRow("start disabled") << "start" << 5 << "已禁用";
        QTest::newRow("start unknown") << "start" << 6 << "未知";
        QTest::newRow("start 7") << "start" << 7 << "";
        QTest::newRow("start -1") << "start" << -1 << "";
        QTest::newRow("tcp closed") << "tcp" << 0 << "已关闭";
        QTest::newRow("tcp listen") << "tcp" << 1 << "监听中";
        QTest::newRow("tcp established") << "tcp" << 4 << "已建立";
        QTest::newRow("tcp close wait") << "tcp" << 7 << "CLOSE_WAIT";
        QTest::newRow("tcp delete tcb") << "tcp" << 11 << "DELETE_TCB";
        QTest::newRow("tcp unknown") << "tcp" << 12 << "UNKNOWN";
        QTest::newRow("tcp 13") << "tcp" << 13 << "";
        QTest::newRow("tcp -1") << "tcp" << -1 << "";
    }

    void numberedTexts()
    {
        QFETCH(QString, kind);
        QFETCH(int, value);
        QFETCH(QString, text);
        // A new kind needs a branch of its own here, because whatever is not "state" or "start"
        // goes to formatTcpState().
        const QString actual = kind == "state" ? formatServiceState(value)
            : kind == "start"                  ? formatServiceStartType(value)
                                               : formatTcpState(value);
        QCOMPARE(actual, text);
    }

    // The ending must be the single character U+2026; three full stops would fail.
    void pendingStatesEndInOneEllipsis()
    {
        for (int state : {1, 2, 4, 5})
            QVERIFY(formatServiceState(state).endsWith(QChar(0x2026)));
    }

    void remoteEndpoint_data()
    {
        QTest::addColumn<NetConnection>("c");
        QTest::addColumn<QString>("text");
        // The protocol alone decides here: the row has an established state, an address and a
        // port, and still expects the dash.
        QTest::newRow("udp") << connection(NetProtocolUdp, NetFamilyIPv4, TcpEstablished, "8.8.8.8", 53) << "—";
        QTest::newRow("udp ipv6") << connection(NetProtocolUdp, NetFamilyIPv6, TcpUnknown, "::1", 53) << "—";
        QTest::newRow("listening") << connection(NetProtocolTcp, NetFamilyIPv4, TcpListen, "0.0.0.0", 0) << "—";
        QTest::newRow("ipv4") << connection(NetProtocolTcp, NetFamilyIPv4, TcpEstablished, "93.184.216.34", 443)
                              << "93.184.216.34:443";
        // The brackets keep the colons of the address apart from the one before the port.
        QTest::newRow("ipv6") << connection(NetProtocolTcp, NetFamilyIPv6, TcpEstablished, "2606:4700::1111", 443)
                              << "[2606:4700::1111]:443";
        // A link-local address with its zone id: the "%1" is part of the address.
        QTest::newRow("ipv6 zone id") << connection(NetProtocolTcp, NetFamilyIPv6, TcpEstablished, "fe80::1%1", 443)
                                      << "[fe80::1%1]:443";
        // 65535 is the largest quint16, which a signed 16-bit conversion would show as -1. The row
        // also shows that a state other than established has an endpoint.
        QTest::newRow("time wait") << connection(NetProtocolTcp, NetFamilyIPv4, TcpTimeWait, "10.0.0.2", 65535)
                                   << "10.0.0.2:65535";
    }

    // The zone id row guards against building the text with chained QString::arg() calls, where
    // the "%1" inside the address would be taken for a place to fill.
    void remoteEndpoint()
    {
        QFETCH(NetConnection, c);
        QFETCH(QString, text);
        QCOMPARE(formatRemoteEndpoint(c), text);
    }

    void rate_data()
    {
        // The step to MB/s comes at 1024 KB/s: 1023.4 stays in whole KB, 1536 / 1024 gives 1.5.
        // There is no further step, so 10 * 1024 * 1024 KB/s reads 10240.0 MB/s.
        QTest::addColumn<double>("kbPerSecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0 KB/s";
        QTest::newRow("rounded") << 12.6 << "13 KB/s";
        QTest::newRow("just below") << 1023.4 << "1023 KB/s";
        QTest::newRow("one MB") << 1024.0 << "1.0 MB/s";
        QTest::newRow("one and a half") << 1536.0 << "1.5 MB/s";
        QTest::newRow("large") << 10.0 * 1024 * 1024 << "10240.0 MB/s";
    }

    void rate()
    {
        QFETCH(double, kbPerSecond);
        QFETCH(QString, text);
        QCOMPARE(formatRate(kbPerSecond), text);
    }

    // The unit is chosen before rounding, so values just below a bound round up to it.
    void totalSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        constexpr qint64 MiB = 1024 * 1024;
        // A row value must have exactly the column's type, hence the qint64 casts on plain
        // numbers.
        QTest::newRow("negative") << qint64(-5) << "0 MB";
        QTest::newRow("zero") << qint64(0) << "0 MB";
        QTest::newRow("one byte") << qint64(1) << "0.0 MB";
        QTest::newRow("fifty") << 50 * MiB << "50.0 MB";
        // One byte less than 100 MiB is still below 100, so it gets a decimal, and 99.999999 then
        // rounds to "100.0". At 100 itself the decimal goes.
        QTest::newRow("just below 100") << 100 * MiB - 1 << "100.0 MB";
        QTest::newRow("100") << 100 * MiB << "100 MB";
        QTest::newRow("just below 1024") << 1024 * MiB - 1 << "1024 MB";
        QTest::newRow("one GiB") << 1024 * MiB << "1.00 GB";
        // 1200 / 1024 is 1.171875, shown with two decimals.
        QTest::newRow("600 MiB times two") << 1200 * MiB << "1.17 GB";
    }

    void totalSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatTotalSize(bytes), text);
    }

    // A process's memory never switches to GB; a total does from 1024 MB on. The decimal is
    // chosen on the unrounded quotient.
    void memory_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("total");
        // The 64-bit type matters below: 5120 * mib is 5368709120, too large for an int.
        constexpr qint64 mib = 1048576;
        QTest::newRow("negative") << qint64(-5) << "—"
                                  << "0 MB";
        QTest::newRow("zero") << qint64(0) << "—"
                              << "0 MB";
        // 12.34 * 1048576 is 12939427.84; the cast drops the fraction, and the quotient still
        // rounds to 12.3.
        QTest::newRow("12.34 MiB") << qint64(12.34 * mib) << "12.3 MB"
                                   << "12.3 MB";
        QTest::newRow("just below 100") << qint64(104857599) << "100.0 MB"
                                        << "100.0 MB";
        QTest::newRow("100 MiB") << qint64(104857600) << "100 MB"
                                 << "100 MB";
        QTest::newRow("150 MiB") << 150 * mib << "150 MB"
                                 << "150 MB";
        QTest::newRow("1023.9 MiB") << qint64(1023.9 * mib) << "1024 MB"
                                    << "1024 MB";
        QTest::newRow("5 GiB") << 5120 * mib << "5120 MB"
                               << "5.00 GB";
    }

    // Both formatters get the same bytes, so each row shows where they agree and where they part:
    // at zero and below, and from 1024 MB on.
    void memory()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, process);
        QFETCH(QString, total);
        QCOMPARE(formatMemoryMB(bytes), process);
        QCOMPARE(formatTotalSize(bytes), total);
    }

    void cpuPercent_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        // A negative percentage stands for no sample and must not look like an idle 0.0%.
        QTest::newRow("not sampled") << -1.0 << "—";
        QTest::newRow("idle") << 0.0 << "0.0%";
        QTest::newRow("rounded") << 9.96 << "10.0%";
    }

    void cpuPercent()
    {
        QFETCH(double, percent);
        QFETCH(QString, text);
        QCOMPARE(formatCpuPercent(percent), text);
    }
};

TAMBERLODE_TEST_MAIN(TestDisplayFormatters)
#include "tst_displayformatters.moc"
