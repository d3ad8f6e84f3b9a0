/*
 * Checks the prompts that ExplainPrompts builds from processes, startup items, connections, files
 * and other records, along with its size formatting. Each builder row holds a function that fills
 * a record and passes the prompt to AiChatPanel::explain. builders() runs that function on a new
 * panel and compares two ends: the short view shown in the panel and the full prompt that reached
 * a loopback server. Rows with an empty view expect the opposite, that nothing is sent at all.
 * AiService is one shared instance, so a request must not outlive its row.
 */
#include "ChatPanelFixture.h"
#include "ai/AiService.h"
#include "ai/ExplainPrompts.h"
#include "support/GuiTestMain.h"

#include <functional>
#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

using Explain = std::function<void(AiChatPanel&)>;
// Test data columns store their values by meta type, so the function type has to be declared as
// one before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Explain)

namespace {

// 64 bits wide on purpose: 2048 * kMiB is 2^31, one more than a 32-bit int can hold.
constexpr qint64 kMiB = qint64(1) << 20;

// The name is fixed, so the view texts differ only by pid. An empty path and a working set of 0
// stand for values that could not be read.
ProcessSnapshot process(quint32 pid, const QString& exePath, qint64 workingSet)
{
    ProcessSnapshot snapshot;
    snapshot.pid = pid;
    snapshot.name = QStringLiteral("svchost.exe");
    snapshot.exePath = exePath;
    snapshot.workingSetBytes = workingSet;
    return snapshot;
}

// Leaves exePath and everything about the signature at their defaults; a row that needs them sets
// them itself.
StartupItem startup(const QString& name, qint32 source, qint32 scope)
{
    StartupItem item;
    item.name = name;
    item.source = source;
    item.scope = scope;
    item.command = QStringLiteral("\"C:/u.exe\" /bg");
    return item;
}

// The remote end is filled in for every protocol and state. Where a row expects "—" for it, the
// dash is therefore the prompt's decision and not a result of empty data.
NetConnection connection(qint32 protocol, qint32 family, qint32 state, const QString& name)
{
    NetConnection c;
    c.protocol = protocol;
    c.family = family;
    c.state = state;
    c.localAddress = family == NetFamilyIPv6 ? QStringLiteral("::1") : QStringLiteral("10.0.0.2");
    c.localPort = 53;
    c.remoteAddress = QStringLiteral("1.2.3.4");
    c.remotePort = 443;
    c.pid = 7;
    c.processName = name;
    return c;
}

// Makes the sample paths C:/cache/1 up to the given count; 0 leaves the list empty. Safety 1 is
// the value that prints as 谨慎删.
JunkItem junk(int paths, qint64 size)
{
    JunkItem item;
    item.id = QStringLiteral("browser-cache");
    item.name = QStringLiteral("浏览器缓存");
    item.description = QStringLiteral("网页缓存");
    item.safety = 1;
    item.sizeBytes = size;
    item.fileCount = 12;
    for (int i = 1; i <= paths; ++i)
        item.samplePaths.append(QStringLiteral("C:/cache/%1").arg(i));
    return item;
}

} // namespace

class TestExplainPrompts : public QObject {
    Q_OBJECT

private:
    // Replaced before each row, so its list of requests holds those of the current row only.
    std::unique_ptr<LoopbackHttpServer> m_standIn;

private slots:
    void init() { m_standIn = startStandIn(QStringLiteral("解释")); }

    // Stops a request that a failed or early-ending row left running, which would otherwise reach
    // into the next row through the shared AiService.
    void cleanup() { AiService::instance().cancel(); }

    // The formatter is called while the row is being built, so sizes() has only two strings to
    // compare.
    void sizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // 2097152 / 1024 = 2048 MB, and 2048 / 1024 = 2, printed as GB with two decimals.
        QTest::newRow("2,097,152 KB") << ExplainPrompts::formatSizeKb(2097152) << "2.00 GB";
        // 102400 / 1024 = 100: from 100 MB up there are no decimals, while 99.9 MB further down
        // keeps one.
        QTest::newRow("100 MB in KB") << ExplainPrompts::formatSizeKb(102400) << "100 MB";
        QTest::newRow("0 KB") << ExplainPrompts::formatSizeKb(0) << "—";
        // A negative size gives the same dash as an unknown size of 0.
        QTest::newRow("negative KB") << ExplainPrompts::formatSizeKb(-1) << "—";
        // 99.9 * 1048576 is 104752742.4. The cast drops the fraction of a byte, which does not
        // show at one decimal.
        QTest::newRow("99.9 MB") << ExplainPrompts::formatSizeBytes(qint64(99.9 * kMiB)) << "99.9 MB";
        QTest::newRow("150 MB") << ExplainPrompts::formatSizeBytes(150 * kMiB) << "150 MB";
        // 1024 MB is where the unit changes to GB.
        QTest::newRow("1024 MB") << ExplainPrompts::formatSizeBytes(1024 * kMiB) << "1.00 GB";
        QTest::newRow("0 bytes") << ExplainPrompts::formatSizeBytes(0) << "—";
        QTest::newRow("0 bytes or zero") << ExplainPrompts::formatSizeBytesOrZero(0) << "0 MB";
        // 5000 / 1048576 is about 0.005, so a small size prints as "0.0 MB", while an exact 0
        // prints as "0 MB" without decimals.
        QTest::newRow("5 KB in bytes or zero") << ExplainPrompts::formatSizeBytesOrZero(5000) << "0.0 MB";
    }

    void sizes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The fields column is a piece that the prompt must contain, not the whole prompt. Where it
    // ends in an empty line it also shows that no further field follows. The limit is the number
    // of characters named in the prompt's last sentence; rows that send nothing never read it.
    void builders_data()
    {
        QTest::addColumn<Explain>("explain");
        QTest::addColumn<QString>("view");   // empty: the guard holds and nothing is sent
        QTest::addColumn<QString>("fields"); // the prompt's filled lines
        QTest::addColumn<int>("limit");

        // A missing path and a working set of 0 each get a replacement text, so neither stops the
        // prompt from being sent.
        QTest::newRow("process without path or memory")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::process(process(42, {}, 0))); })
            << "请 AI 解释这个进程: svchost.exe (PID 42)"
            << "以下 Windows 进程是什么:\n- 进程名: svchost.exe\n- PID: 42\n- 路径: (无权访问)\n- 内存占用: —\n\n"
            << 200;
        QTest::newRow("process of 150 MB") << Explain([](AiChatPanel& p) {
            p.explain(ExplainPrompts::process(process(42, "C:/Windows/svchost.exe", 150 * kMiB)));
        }) << "请 AI 解释这个进程: svchost.exe (PID 42)"
                                           << "- 路径: C:/Windows/svchost.exe\n- 内存占用: 150 MB\n"
                                           << 200;
        // Process memory stays in MB at any size shown here: 2 GiB prints as 2048 MB, where
        // formatSizeBytes would give 2.00 GB.
        QTest::newRow("process of 2 GiB stays in MB")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::process(process(42, "C:/x.exe", 2048 * kMiB))); })
            << "请 AI 解释这个进程: svchost.exe (PID 42)"
            << "- 内存占用: 2048 MB\n"
            << 200;
        // Path and memory are filled in, so it is the pid of 0 alone that stops the prompt.
        QTest::newRow("process id 0") << Explain([](AiChatPanel& p) {
            p.explain(ExplainPrompts::process(process(0, "C:/x.exe", 1)));
        }) << ""
                                      << "" << 0;

        SystemMetrics sample;
        // The percentage is taken from this field and not worked out from the bytes: 71.2 prints
        // as 71, while 11.5 / 16 would be 71.9 and print as 72.
        sample.memoryPercent = 71.2;
        sample.memoryUsedBytes = quint64(23) << 29; // 11.5 GiB
        sample.memoryTotalBytes = quint64(16) << 30;
        // Rounded to the nearest whole number, 63, in both the view and the prompt.
        sample.commitPercent = 62.6;
        sample.commitChargeBytes = quint64(20) << 30;
        sample.commitLimitBytes = quint64(32) << 30;
        // The sample is captured by value because the function runs in builders(), after this
        // local variable is gone.
        QTest::newRow("memory") << Explain([sample](AiChatPanel& p) { p.explain(ExplainPrompts::memory(sample)); })
                                << "请 AI 诊断当前内存状况 (提交 63%)"
                                << "当前指标:\n- 物理内存占用: 71% (11.5 / 16.0 GB)\n"
                                   "- 提交内存(commit charge, 承诺值): 20.0 / 32.0 GB (占上限 63%)\n\n"
                                << 200;

        // Without an executable path the signature reads 未知. The next row has a path but no result
        // yet and gets the dash instead.
        QTest::newRow("user Run entry")
            << Explain([](AiChatPanel& p) {
                   p.explain(ExplainPrompts::startup(startup("Updater", StartupSourceRunKey, StartupScopeUser)));
               })
            << "请 AI 判断这个启动项: Updater (用户)"
            << "- 名称: Updater\n- 来源: 用户 (HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run)\n"
               "- 命令: \"C:/u.exe\" /bg\n- 可执行: (无)\n- 数字签名: 未知  (\"—\"表示本次未验签)\n\n"
            << 150;
        QTest::newRow("system Run entry, not verified yet")
            << Explain([](AiChatPanel& p) {
                   StartupItem item = startup("Agent", StartupSourceRunKey, StartupScopeSystem);
                   item.exePath = QStringLiteral("C:/agent.exe");
                   p.explain(ExplainPrompts::startup(item));
               })
            << "请 AI 判断这个启动项: Agent (系统)"
            << "- 来源: 系统 (HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run)\n- 命令: \"C:/u.exe\" /bg\n"
               "- 可执行: C:/agent.exe\n- 数字签名: —  ("
            << 150;
        // The scope is the user's, yet the label is 计划任务: for a scheduled task the source decides
        // the label, not the scope.
        QTest::newRow("scheduled task") << Explain([](AiChatPanel& p) {
            p.explain(ExplainPrompts::startup(startup("Sync", StartupSourceScheduledTask, StartupScopeUser)));
        }) << "请 AI 判断这个启动项: Sync (计划任务)"
                                        << "- 来源: 计划任务 (任务计划程序 (登录/开机触发))\n"
                                        << 150;
        // Source 9 matches no known source. Both of its texts stay empty, but the name is there,
        // so the prompt still goes out.
        QTest::newRow("unknown source is still sent")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::startup(startup("Odd", 9, StartupScopeUser))); })
            << "请 AI 判断这个启动项: Odd ()"
            << "- 来源:  ()\n"
            << 150;
        // The source and scope are valid; the empty name alone holds the prompt back.
        QTest::newRow("startup without name") << Explain([](AiChatPanel& p) {
            p.explain(ExplainPrompts::startup(startup("", StartupSourceRunKey, StartupScopeUser)));
        }) << ""
                                              << "" << 0;

        QTest::newRow("established IPv4")
            << Explain([](AiChatPanel& p) {
                   p.explain(ExplainPrompts::connection(
                       connection(NetProtocolTcp, NetFamilyIPv4, TcpEstablished, "chrome.exe")));
               })
            << "请 AI 判断这个连接: chrome.exe ↔ 1.2.3.4:443  (已建立)"
            << "- 本地端点: 10.0.0.2:53\n- 远端端点: 1.2.3.4:443\n- 状态: 已建立\n- 进程: chrome.exe (PID 7)\n\n"
            << 150;
        // An IPv6 address is put in brackets to keep it apart from the port: [::1]:53. With no
        // process name the view falls back to the pid, 7, while the prompt says (未知).
        QTest::newRow("UDP on IPv6 without a name")
            << Explain([](AiChatPanel& p) {
                   p.explain(ExplainPrompts::connection(connection(NetProtocolUdp, NetFamilyIPv6, TcpUnknown, "")));
               })
            << "请 AI 判断这个连接: 7 ↔ —  (UNKNOWN)"
            << "- 本地端点: [::1]:53\n- 远端端点: —\n- 状态: UNKNOWN\n- 进程: (未知) (PID 7)\n"
            << 150;
        // A listening socket has no peer, so the remote address that the helper filled in must not
        // show.
        QTest::newRow("listening socket") << Explain([](AiChatPanel& p) {
            p.explain(ExplainPrompts::connection(connection(NetProtocolTcp, NetFamilyIPv4, TcpListen, "nginx")));
        }) << "请 AI 判断这个连接: nginx ↔ —  (监听中)"
                                          << "- 远端端点: —\n- 状态: 监听中\n"
                                          << 150;
        // The process has a name here, so this shows that a pid of 0 is enough to send nothing.
        QTest::newRow("connection of process 0") << Explain([](AiChatPanel& p) {
            NetConnection c = connection(NetProtocolTcp, NetFamilyIPv4, TcpListen, "System");
            c.pid = 0;
            p.explain(ExplainPrompts::connection(c));
        }) << ""
                                                 << "" << 0;

        // The size is given in KB here: 2097152 KB is 2.00 GB, as in the size rows above.
        QTest::newRow("software of 2,097,152 KB")
            << Explain([](AiChatPanel& p) {
                   UninstallEntry entry;
                   entry.displayName = QStringLiteral("Big Suite");
                   entry.publisher = QStringLiteral("Maker");
                   entry.sizeKb = 2097152;
                   p.explain(ExplainPrompts::software(entry));
               })
            << "请 AI 判断这个软件: Big Suite (2.00 GB)"
            << "- 名称: Big Suite\n- 版本: (无)\n- 发布者: Maker\n- 大小: 2.00 GB\n- 安装路径: (未记录)\n\n"
            << 150;
        // The size is left unset and shows as a dash. The version and install path are set here,
        // as the row before covers their replacement texts.
        QTest::newRow("software of size 0") << Explain([](AiChatPanel& p) {
            UninstallEntry entry;
            entry.displayName = QStringLiteral("Tiny");
            entry.displayVersion = QStringLiteral("1.2");
            entry.installLocation = QStringLiteral("C:/Tiny");
            p.explain(ExplainPrompts::software(entry));
        }) << "请 AI 判断这个软件: Tiny (—)"
                                            << "- 版本: 1.2\n- 发布者: (无)\n- 大小: —\n- 安装路径: C:/Tiny\n"
                                            << 150;
        QTest::newRow("software without name")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::software({})); }) << ""
            << "" << 0;

        // 1536 / 1024 = 1.50 GB. The time is printed to the minute, so the 5 seconds are dropped.
        QTest::newRow("large file")
            << Explain([](AiChatPanel& p) {
                   p.explain(ExplainPrompts::file({QStringLiteral("D:/videos/movie.mkv"), 1536 * kMiB,
                                                   QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}));
               })
            << "请 AI 判断这个大文件: movie.mkv (1.50 GB)"
            << "- 文件名: movie.mkv\n- 完整路径: D:/videos/movie.mkv\n- 大小: 1.50 GB\n- 修改时间: 2024-01-02 03:04\n\n"
            << 150;
        // With no folder in the path, the file name and the full path are the same text. The
        // expected piece stops before the time, which is not set.
        QTest::newRow("file without folder") << Explain([](AiChatPanel& p) {
            p.explain(ExplainPrompts::file({QStringLiteral("dump.bin"), 0, {}}));
        }) << "请 AI 判断这个大文件: dump.bin (—)"
                                             << "- 文件名: dump.bin\n- 完整路径: dump.bin\n- 大小: —\n"
                                             << 150;
        QTest::newRow("file without path") << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::file({})); }) << ""
                                           << "" << 0;

        // Seven paths go in and five come out. The piece runs on to the 请回答 line, so a sixth path
        // would break the match. A size of 0 prints as "0 MB" here, not as a dash.
        QTest::newRow("junk with seven sample paths")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::junk(junk(7, 0))); })
            << "请 AI 判断这类垃圾: 浏览器缓存 (0 MB)"
            << "- 分类: 浏览器缓存\n- 说明: 网页缓存\n- 可释放空间: 0 MB\n- 文件数: 12\n- 当前规则判定: 谨慎删\n"
               "- 代表性路径 (最多 5 条):\n  C:/cache/1\n  C:/cache/2\n  C:/cache/3\n  C:/cache/4\n  C:/cache/5\n\n请回答:"
            << 150;
        // Safety 0 prints as 安全删, against 谨慎删 for the helper's 1, and an empty path list gets (无)
        // so its heading is not left bare.
        QTest::newRow("junk without sample paths") << Explain([](AiChatPanel& p) {
            JunkItem item = junk(0, 300 * kMiB);
            item.safety = 0;
            p.explain(ExplainPrompts::junk(item));
        }) << "请 AI 判断这类垃圾: 浏览器缓存 (300 MB)"
                                                   << "- 当前规则判定: 安全删\n- 代表性路径 (最多 5 条):\n  (无)\n\n"
                                                   << 150;
        QTest::newRow("junk without category")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::junk({})); }) << ""
            << "" << 0;

        // With no threat name the view uses the file, while the prompt's name line still says
        // (未知). Only when both are empty is nothing sent.
        QTest::newRow("threat named by its file")
            << Explain([](AiChatPanel& p) {
                   VirusThreatItem threat;
                   threat.file = QStringLiteral("C:/tmp/x.exe");
                   threat.severity = QStringLiteral("严重");
                   p.explain(ExplainPrompts::threat(threat));
               })
            << "请 AI 解读这个威胁: C:/tmp/x.exe"
            << "- 威胁名: (未知)\n- 严重度: 严重\n- Defender 处置: (未知)\n- 涉及文件: C:/tmp/x.exe\n\n"
            << 150;
        QTest::newRow("threat without name or file")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::threat({})); }) << ""
            << "" << 0;

        // The level appears twice, in brackets in the view and on the type line. The time is
        // printed without its date.
        QTest::newRow("alert")
            << Explain([](AiChatPanel& p) {
                   AlertEvent event;
                   event.time = QDateTime(QDate(2024, 5, 6), QTime(13, 14, 15));
                   event.source = AlertSource::Startup;
                   event.level = AlertLevel::Critical;
                   event.title = QStringLiteral("新增启动项");
                   event.detail = QStringLiteral("HKCU Run: x");
                   p.explain(ExplainPrompts::alert(event));
               })
            << "请 AI 解释这个事件: [严重] 新增启动项"
            << "- 时间: 13:14:15\n- 类型: 严重\n- 来源: 启动项\n- 事件: 新增启动项\n- 详情: HKCU Run: x\n\n"
            << 150;
        QTest::newRow("alert without title")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::alert({})); }) << ""
            << "" << 0;

        // The display name is not replaced by the service name. It stays empty, which leaves two
        // spaces in the view and nothing after the 显示名 label.
        QTest::newRow("service without display name")
            << Explain([](AiChatPanel& p) {
                   ServiceItem service;
                   service.name = QStringLiteral("Spooler");
                   service.state = qint32(ServiceState::Running);
                   service.startType = qint32(ServiceStartType::Automatic);
                   p.explain(ExplainPrompts::service(service));
               })
            << "请 AI 解释这个服务:  (Spooler)"
            << "- 服务名: Spooler\n- 显示名: \n- 描述: (无)\n- 当前状态: 运行中\n- 启动类型: 自动\n- 二进制路径: (无)\n\n"
            << 150;
        // Values outside the known states and start types print as empty text, and the prompt is
        // still sent.
        QTest::newRow("service out of range") << Explain([](AiChatPanel& p) {
            ServiceItem service;
            service.name = QStringLiteral("Odd");
            service.displayName = QStringLiteral("Odd Service");
            service.binaryPath = QStringLiteral("C:/odd.exe");
            service.state = 9;
            service.startType = 9;
            p.explain(ExplainPrompts::service(service));
        }) << "请 AI 解释这个服务: Odd Service (Odd)"
                                              << "- 当前状态: \n- 启动类型: \n- 二进制路径: C:/odd.exe\n\n"
                                              << 150;
        QTest::newRow("service without name")
            << Explain([](AiChatPanel& p) { p.explain(ExplainPrompts::service({})); }) << ""
            << "" << 0;
    }

    void builders()
    {
        QFETCH(Explain, explain);
        QFETCH(QString, view);
        QFETCH(QString, fields);
        QFETCH(int, limit);
        // A new panel for each row, so the row counts below start from the hint alone.
        AiChatPanel panel;
        Page page(panel);
        panel.show();
        explain(panel);
        if (view.isEmpty()) {
            // Absence cannot be waited for, so the event loop runs for 50 ms to give an unwanted
            // request time to reach the server before it is counted.
            QTest::qWait(50);
            QCOMPARE(m_standIn->requests().size(), 0);
            QVERIFY(!AiService::instance().isBusy());
            QCOMPARE(page.rows().size(), 1); // the hint alone
            QCOMPARE(page.stack->currentIndex(), kChatPage);
            return;
        }
        // Waiting for the reply also makes sure that the request has arrived, which lastPrompt
        // depends on.
        QTRY_COMPARE(page.replies().size(), 1);
        // The panel shows the short view, while the server is sent the long prompt checked next.
        QVERIFY(page.label(view));
        const QString prompt = lastPrompt(*m_standIn);
        QVERIFY2(prompt.contains(fields), qPrintable(prompt));
        QVERIFY(prompt.startsWith(QStringLiteral("请")));
        // With a limit of 150 the prompt must end in a line that starts with "150 字以内", so nothing
        // may be added after it.
        QVERIFY2(prompt.endsWith(QStringLiteral("\n%1 字以内, 中文回答。").arg(limit)), qPrintable(prompt));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestExplainPrompts)
#include "tst_explainprompts.moc"
