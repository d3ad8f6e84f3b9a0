#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "guiservices/MonitorService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/MonitorPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>

using namespace tamberlode;
using tamberlode::test::FakePlatform;

namespace {

// The ull suffix keeps the arithmetic in 64 bits; a product such as 16 * kGb does not fit in 32.
constexpr quint64 kGb = 1024ull * 1024 * 1024;
constexpr qint64 kMb = 1024 * 1024;

// Takes the working set in MB and stores bytes. A negative cpu means there is no CPU sample for
// the process yet, which the panel shows as a dash. exePath matters when the name is empty,
// because the panel then takes the file name from it.
ProcessSnapshot process(quint32 pid, const QString& name, qint64 workingSetMb, double cpu, const QString& exePath = {})
{
    ProcessSnapshot p;
    p.pid = pid;
    p.name = name;
    p.exePath = exePath;
    p.workingSetBytes = workingSetMb * kMb;
    p.cpuPercent = cpu;
    return p;
}

// The values sit on rounding and unit edges. 12.345 shows as 12.3%, 46.875 as 47%, and 3.25, which
// only the snapshot prints, as 3.3%. Changing one breaks the expected texts in several tests.
SystemMetrics busyMachine()
{
    SystemMetrics m;
    m.cpuPercent = 12.345;
    m.memoryPercent = 46.875;
    m.memoryUsedBytes = 7 * kGb + kGb / 2;
    m.memoryTotalBytes = 16 * kGb;
    m.diskPercent = 3.25;
    // The disk KPI adds both rates: 700 + 500 = 1200 KB/s, and 1200 / 1024 = 1.17, shown as 1.2
    // MB/s. The status line keeps the two apart, so there they stay in KB/s.
    m.diskReadKBs = 700;
    m.diskWriteKBs = 500;
    // One value on each side of the unit switch: 1023.4 is still written as 1023 KB/s, while 1024
    // becomes 1.0 MB/s.
    m.netRecvKBs = 1023.4;
    m.netSendKBs = 1024;
    m.commitPercent = 50;
    m.commitChargeBytes = 12 * kGb;
    m.commitLimitBytes = 24 * kGb;
    return m;
}

// Parses the theme's colour string, so that the tests compare QColor values and not spellings.
QColor tokenColor(const char* token)
{
    return QColor(QLatin1String(token));
}
QColor textColor(QLabel* label)
{
    // A style sheet colour reaches the palette only when the widget is polished, so a label that
    // was never shown would otherwise report its default colour.
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

// The texts come in the order findChildren walks the object tree. The tests compare them by
// position: CPU, memory, disk, network.
QStringList kpiTexts(const MonitorPanel& panel)
{
    QStringList texts;
    for (const QLabel* value : panel.findChildren<QLabel*>(QStringLiteral("kpi-value")))
        texts << value->text();
    return texts;
}

// Joins the cells of each row with '|', as in "p9.exe|109|13.5%|19.0 MB". item() returns null for
// a cell that was never filled, so the panel has to set an item in each column of each row.
QStringList tableRows(const MonitorPanel& panel)
{
    const auto* table = panel.findChild<QTableWidget*>(QStringLiteral("top-table"));
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestMonitorPanel : public QObject {
    Q_OBJECT

    FakePlatform m_fake;

    // Gives null for an unknown object name, and the callers use the result at once, so the names
    // here must match those the panel sets.
    static QLabel* label(const MonitorPanel& panel, const char* name)
    {
        return panel.findChild<QLabel*>(QLatin1String(name));
    }
    static QPushButton* button(const MonitorPanel& panel, const char* name)
    {
        return panel.findChild<QPushButton*>(QLatin1String(name));
    }
    // The spy is created inside the call, so only a tick that comes after it counts. The limit of
    // 5000 ms leaves room for about ten of the 500 ms intervals set in initTestCase.
    static bool waitForTick()
    {
        QSignalSpy ticks(&MonitorService::instance(), &MonitorService::sampled);
        return ticks.wait(5000);
    }

private slots:
    void initTestCase()
    {
        // Without thresholds the sampler runs only while a view wants it, so the page's
        // demand is what a test sees.
        SettingsService& settings = SettingsService::instance();
        settings.setCpuThresholdPercent(0);
        settings.setMemThresholdPercent(0);
        settings.setMonitorIntervalMs(500);
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        // A failure here makes Qt Test skip the test functions, whose checks on isRunning() all
        // assume a sampler that starts out stopped.
        QVERIFY(!MonitorService::instance().isRunning());
    }

    // With nothing set, the panel sees zero metrics and a failed process enumeration. That differs
    // from setting an empty process list, which counts as a successful read.
    void init()
    {
        m_fake.metrics.reset();
        m_fake.processes.reset();
        // The clipboard outlives a single test, so text left by an earlier snapshot could
        // otherwise satisfy a later check.
        QGuiApplication::clipboard()->clear();
    }

    // The test's own panel is already destroyed at this point, so a sampler that still runs means
    // an acquire without its release.
    void cleanup() { QVERIFY(!MonitorService::instance().isRunning()); }

    // Both limits are inclusive: 90 is already in danger and 75 already high. The rows at 89.9 and
    // 74.9 are displayed as 90% and 75%, yet fall in the lower class, which shows that the panel
    // decides on the raw value and not on the rounded text.
    void kpiStatusAndCommitFollowTheSampler_data()
    {
        QTest::addColumn<double>("commitPercent");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("color");
        QTest::newRow("90 near the limit") << 90.0 << "  —  接近上限, 新内存分配可能失败" << themeColorDanger();
        QTest::newRow("89.9 high") << 89.9 << "  —  偏高, 留意大型程序" << themeColorWarning();
        QTest::newRow("75 high") << 75.0 << "  —  偏高, 留意大型程序" << themeColorWarning();
        QTest::newRow("74.9 normal") << 74.9 << "" << themeColorTextSecondary();
    }

    void kpiStatusAndCommitFollowTheSampler()
    {
        QFETCH(double, commitPercent);
        QFETCH(QString, suffix);
        QFETCH(QString, color);
        SystemMetrics m = busyMachine();
        m.commitPercent = commitPercent;
        // Must be set before show(), since showing the panel starts the sampler and its first
        // sample would otherwise be zeros.
        m_fake.metrics = m;

        MonitorPanel panel;
        panel.show();
        QVERIFY(waitForTick());

        QCOMPARE(kpiTexts(panel), (QStringList{"12.3%", "7.5 / 16.0 GB", "1.2 MB/s", "↓ 1023 KB/s  ↑ 1.0 MB/s"}));
        QCOMPARE(label(panel, "status-line")->text(),
                 QStringLiteral("CPU 12.3%  ·  内存 7.5 / 16.0 GB (47%)  ·  磁盘 R 700 KB/s W 500 KB/s  ·  "
                                "网络 ↓ 1023 KB/s ↑ 1.0 MB/s"));
        // A metrics line is not a message: it keeps the start-up colour.
        QCOMPARE(textColor(label(panel, "status-line")), tokenColor(themeColorTextSecondary()));
        QLabel* commit = label(panel, "commit-line");
        // Only %1 and %2 are placeholders; the percent sign after %1 is literal text. For 89.9 the
        // line ends in "(90%)" followed by the high suffix.
        QCOMPARE(commit->text(),
                 QStringLiteral("提交内存(承诺)  12.0 / 24.0 GB  (%1%)%2")
                     .arg(QString::number(commitPercent, 'f', 0), suffix));
        QCOMPARE(textColor(commit), QColor(color));
        // The tooltip has to consist of three paragraphs parted by blank lines; their wording is
        // not checked.
        QCOMPARE(commit->toolTip().split(QStringLiteral("\n\n")).size(), 3);
        // Hiding the panel releases the sampler, which cleanup insists on.
        panel.hide();
    }

    void topProcesses_data()
    {
        QTest::addColumn<QList<ProcessSnapshot>>("processes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("hint");

        // The list is built in rising CPU order, so the panel has to sort it. p9 gets 9 * 1.5 =
        // 13.5% and 10 + 9 = 19 MB and comes first; the cut after six rows falls below p4 with
        // 6.0%. p0 has no CPU sample, which does not stop the sort by CPU.
        QList<ProcessSnapshot> ten;
        for (int i = 0; i < 10; ++i)
            ten << process(100 + i, QStringLiteral("p%1.exe").arg(i), 10 + i, i == 0 ? -1.0 : i * 1.5);
        QTest::newRow("ten by cpu, six shown")
            << ten << QStringList{"p9.exe|109|13.5%|19.0 MB", "p8.exe|108|12.0%|18.0 MB", "p7.exe|107|10.5%|17.0 MB",
                                  "p6.exe|106|9.0%|16.0 MB",  "p5.exe|105|7.5%|15.0 MB",  "p4.exe|104|6.0%|14.0 MB"}
            << "按 CPU 实时占用排序，显示前 6 个进程。";

        // Covers the fallbacks. An empty name becomes the file name of the path, or the "unknown
        // process" text if the path is empty too. A CPU of 0.0 is a real reading and is printed,
        // while -1 and a working set of 0 bytes become dashes. The process without a reading sorts
        // below the one at 0.0%.
        QTest::newRow("three by cpu, names and sizes")
            << QList<ProcessSnapshot>{process(7, {}, 50, 0.0, QStringLiteral("/opt/tools/agent.exe")),
                                      process(8, {}, 200, 2.0), process(9, QStringLiteral("idle"), 0, -1.0)}
            << QStringList{"(未知进程)|8|2.0%|200 MB", "agent.exe|7|0.0%|50.0 MB", "idle|9|—|—"}
            << "按 CPU 实时占用排序，显示前 3 个进程。";

        // The order changes to working set only when none of the processes has a CPU reading. 99
        // MB still carries a decimal, 900 MB does not.
        QTest::newRow("no cpu sample yet: by working set")
            << QList<ProcessSnapshot>{process(1, QStringLiteral("small"), 5, -1.0),
                                      process(2, QStringLiteral("large"), 900, -1.0),
                                      process(3, QStringLiteral("medium"), 99, -1.0)}
            << QStringList{"large|2|—|900 MB", "medium|3|—|99.0 MB", "small|1|—|5.0 MB"}
            << "CPU 采样建立中，暂按内存占用排序。";

        // This hint differs slightly from the one a new panel shows before its first sample, which
        // linuxShowsZerosAndTheEnumerationFailure checks.
        QTest::newRow("empty list without error") << QList<ProcessSnapshot>{} << QStringList{}
                                                  << "<b>资源排行待刷新</b><br><span style='font-size:12px;'>"
                                                     "采样完成后会列出当前 CPU 或内存占用最高的进程。</span>";
    }

    // The panel is never shown, so the sampler stays off. onSampled reads the process list and
    // fills the table within the call, so the rows can be compared without waiting.
    void topProcesses()
    {
        QFETCH(QList<ProcessSnapshot>, processes);
        QFETCH(QStringList, rows);
        QFETCH(QString, hint);
        m_fake.processes = processes;
        MonitorPanel panel;
        panel.onSampled(busyMachine());
        QCOMPARE(tableRows(panel), rows);
        QCOMPARE(label(panel, "top-hint")->text(), hint);
    }

    // Leaves m_fake empty on purpose. The start-up hint is checked before show(), because the
    // first sample replaces it with the enumeration error.
    void linuxShowsZerosAndTheEnumerationFailure()
    {
        MonitorPanel panel;
        QCOMPARE(label(panel, "top-hint")->text(),
                 QStringLiteral("<b>资源排行待刷新</b><br><span style='font-size:12px;'>"
                                "采样完成后会列出 CPU 或内存占用最高的进程。</span>"));
        panel.show();
        QVERIFY(waitForTick());
        QCOMPARE(kpiTexts(panel), (QStringList{"0.0%", "0.0 / 0.0 GB", "0 KB/s", "↓ 0 KB/s  ↑ 0 KB/s"}));
        // A limit of zero bytes must still give a plain 0%, with no suffix and in the normal
        // colour.
        QCOMPARE(label(panel, "commit-line")->text(), QStringLiteral("提交内存(承诺)  0.0 / 0.0 GB  (0%)"));
        QCOMPARE(textColor(label(panel, "commit-line")), tokenColor(themeColorTextSecondary()));
        QCOMPARE(label(panel, "top-hint")->text(),
                 QStringLiteral("<b>进程读取失败</b><br><span style='font-size:12px;'>当前平台不支持进程枚举</span>"));
        QCOMPARE(tableRows(panel), QStringList());
        panel.hide();
    }

    // The panel holds the sampler only while it is visible and not paused. The test walks through
    // show, hide, pause, a hide and show while paused, and resume, and reads isRunning() along the
    // way.
    void showAcquiresHideReleasesAndPauseHolds()
    {
        MonitorService& monitor = MonitorService::instance();
        MonitorPanel panel;
        QVERIFY(!button(panel, "copy-button")->isEnabled());
        QVERIFY(!button(panel, "ai-button")->isEnabled());

        // The first show renders the sampler's sample at once.
        panel.show();
        QVERIFY(monitor.isRunning());
        QVERIFY(button(panel, "copy-button")->isEnabled());
        QVERIFY(button(panel, "ai-button")->isEnabled());
        panel.hide();
        QVERIFY(!monitor.isRunning());
        panel.show();
        QVERIFY(monitor.isRunning());

        button(panel, "pause-button")->click();
        QCOMPARE(button(panel, "pause-button")->text(), QStringLiteral("继续"));
        QVERIFY(!monitor.isRunning());
        QLabel* status = label(panel, "status-line");
        QCOMPARE(status->text(), QStringLiteral("采样已暂停 · 图表保持最后一次数据"));
        QCOMPARE(textColor(status), tokenColor(themeColorWarning()));

        // A tick that still reaches the sampler's listeners leaves a paused page alone.
        const QStringList before = kpiTexts(panel);
        SystemMetrics other = busyMachine();
        other.cpuPercent = 77;
        // Emitting the service's signal by hand reaches its listeners without the sampler running.
        // If the paused panel took this sample, its CPU text would change to 77.0%.
        emit monitor.sampled(other);
        QCOMPARE(kpiTexts(panel), before);

        panel.hide();
        // Blanks the line, so that the pause text found below must have been written again by
        // show() and cannot be a leftover.
        status->setText(QString());
        panel.show();
        QVERIFY(!monitor.isRunning());
        QCOMPARE(status->text(), QStringLiteral("采样已暂停 · 图表保持最后一次数据"));

        // Until here the samples were zeros, so the 12.3% seen after resuming proves that a new
        // sample was drawn.
        m_fake.metrics = busyMachine();
        button(panel, "pause-button")->click();
        QCOMPARE(button(panel, "pause-button")->text(), QStringLiteral("暂停"));
        QVERIFY(monitor.isRunning());
        QVERIFY(waitForTick());
        QCOMPARE(kpiTexts(panel).first(), QStringLiteral("12.3%"));
        // The metrics line keeps the colour of the pause message before it.
        QVERIFY(status->text().startsWith(QStringLiteral("CPU 12.3%")));
        QCOMPARE(textColor(status), tokenColor(themeColorWarning()));
        panel.hide();
    }

    void refusalsBeforeTheFirstSample()
    {
        MonitorPanel panel;
        QSignalSpy explains(&panel, &MonitorPanel::explainMemoryRequested);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        // Calls the slot directly, because the copy button is disabled before the first sample and
        // click() on a disabled button does nothing.
        panel.onCopySnapshotClicked();
        QLabel* status = label(panel, "status-line");
        QCOMPARE(status->text(), QStringLiteral("采样启动中 · 收到首个系统样本后可复制监控快照"));
        QCOMPARE(textColor(status), tokenColor(themeColorWarning()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

        QPushButton* ai = button(panel, "ai-button");
        // Enabled by hand so that the click gets through; the handler itself must then refuse
        // while there is no sample.
        ai->setEnabled(true);
        ai->click();
        QCOMPARE(status->text(), QStringLiteral("采样启动中 · 收到首个系统样本后可进行 AI 诊断"));
        QCOMPARE(explains.count(), 0);
    }

    // The signal carries the metrics themselves and not the displayed text, so the CPU value
    // arrives as the unrounded 12.345.
    void explainCarriesTheSamplersSample()
    {
        m_fake.metrics = busyMachine();
        MonitorPanel panel;
        QSignalSpy explains(&panel, &MonitorPanel::explainMemoryRequested);
        panel.show();
        QVERIFY(waitForTick());
        button(panel, "ai-button")->click();
        QCOMPARE(explains.count(), 1);
        QCOMPARE(explains.first().first().value<SystemMetrics>().cpuPercent, 12.345);
        panel.hide();
    }

    // The tail holds the lines after the eleven fixed ones: one per process, or a single
    // placeholder line when the table is empty. The confirmation text depends on whether the page
    // is paused.
    void snapshot_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QList<ProcessSnapshot>>("processes");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("live with processes")
            << false
            << QList<ProcessSnapshot>{process(42, QStringLiteral("chrome.exe"), 300, 4.25),
                                      process(7, QStringLiteral("svchost.exe"), 20, -1)}
            << QStringList{"- chrome.exe  PID 42  CPU 4.3%  内存 300 MB", "- svchost.exe  PID 7  CPU —  内存 20.0 MB"}
            << "已复制当前监控快照";
        QTest::newRow("paused with an empty table")
            << true << QList<ProcessSnapshot>{}
            << QStringList{"- 资源排行待刷新, 采样完成后会列出 CPU 或内存占用最高的进程"}
            << "已复制暂停前最后一次监控快照";
    }

    void snapshot()
    {
        QFETCH(bool, paused);
        QFETCH(QList<ProcessSnapshot>, processes);
        QFETCH(QStringList, tail);
        QFETCH(QString, confirmation);
        m_fake.metrics = busyMachine();
        m_fake.processes = processes;
        MonitorPanel panel;
        panel.show();
        QVERIFY(waitForTick());
        if (paused) {
            panel.onTogglePaused();
            // The sampler moves on while the page is paused; the snapshot keeps what the page shows.
            SystemMetrics later;
            later.cpuPercent = 99;
            m_fake.metrics = later;
            // The paused page no longer holds the sampler, so the test acquires it to force a tick
            // carrying 99%. The release below has to balance this call, or cleanup fails.
            MonitorService::instance().acquire();
            QVERIFY(waitForTick());
            MonitorService::instance().release();
        }
        // The age of the sample is printed in seconds with one decimal, so it needs over 100 ms to
        // reach 0.1. The wait is kept well below the 500 ms interval.
        QTest::qWait(120);
        panel.onCopySnapshotClicked();

        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 11 + tail.size());
        QCOMPARE(lines.at(0), QStringLiteral("TamberLode 实时监控快照"));
        QVERIFY2(QRegularExpression(QStringLiteral("^导出时间: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(lines.at(1))
                     .hasMatch(),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2),
                 paused ? QStringLiteral("采样状态: 已暂停, 数据停留在最后一次采样")
                        : QStringLiteral("采样状态: 实时采集中"));
        // The clock time cannot be known in advance, so only its shape is matched; the age in
        // seconds is captured for the check below.
        const QRegularExpressionMatch age =
            QRegularExpression(
                QStringLiteral("^最新采样: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\((\\d+\\.\\d) 秒前\\)$"))
                .match(lines.at(3));
        QVERIFY2(age.hasMatch(), qPrintable(lines.at(3)));
        QVERIFY(age.captured(1).toDouble() >= 0.1);
        QCOMPARE(lines.mid(4, 7),
                 (QStringList{"CPU: 12.3%", "物理内存: 7.5 / 16.0 GB (47%)", "提交内存: 12.0 / 24.0 GB (50%)",
                              "磁盘 IO: 读 700 KB/s / 写 500 KB/s / 忙率 3.3%", "网络: 下载 1023 KB/s / 上传 1.0 MB/s",
                              "", "资源占用 Top 进程:"}));
        QCOMPARE(lines.mid(11), tail);
        QCOMPARE(label(panel, "status-line")->text(), confirmation);
        QCOMPARE(textColor(label(panel, "status-line")), tokenColor(themeColorSuccess()));
        panel.hide();
    }

    // Drawn under Xvfb for a person to look at: a rising series with processes, and the
    // Linux back-end's zeros, in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            // Seven processes for a table of six rows: "idle" has no CPU reading, sorts last and
            // drops out. The entry without a name takes smss.exe from its path.
            m_fake.processes =
                QList<ProcessSnapshot>{process(4120, QStringLiteral("chrome.exe"), 812, 18.4),
                                       process(988, QStringLiteral("代码编辑器.exe"), 640, 9.7),
                                       process(1, {}, 12, 0.0, QStringLiteral("C:/Windows/System32/smss.exe")),
                                       process(2210, QStringLiteral("svchost.exe"), 96, 3.1),
                                       process(77, QStringLiteral("explorer.exe"), 210, 1.2),
                                       process(3, QStringLiteral("Registry"), 40, 0.4),
                                       process(5, QStringLiteral("idle"), 0, -1)};
            {
                // The inner block destroys this panel before the second one is built, so the two
                // never hold the sampler together.
                MonitorPanel panel;
                panel.resize(1100, 760);
                panel.show();
                QVERIFY(QTest::qWaitForWindowExposed(&panel));
                // Feeds 40 samples by hand to give the charts a rising curve. The commit value
                // reaches 75 at i = 30 (60 + 30 * 0.5) and ends at 79.5, so the picture shows the
                // "high" state of the commit line.
                for (int i = 0; i < 40; ++i) {
                    SystemMetrics m = busyMachine();
                    m.cpuPercent = 10 + i * 1.6 + (i % 3) * 4;
                    m.memoryPercent = 40 + i * 0.6;
                    m.diskPercent = (i * 7) % 35;
                    m.netRecvKBs = 200 + i * 40;
                    m.netSendKBs = 50 + i * 10;
                    m.commitPercent = 60 + i * 0.5;
                    panel.onSampled(m);
                }
                const QString path = test::WidgetShot::save(&panel, QStringLiteral("monitor-%1").arg(mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
                panel.hide();
            }
            // Without a process list the next panel shows the enumeration error and zeros.
            m_fake.processes.reset();
            MonitorPanel linux;
            linux.resize(1100, 760);
            linux.show();
            QVERIFY(QTest::qWaitForWindowExposed(&linux));
            const QString path = test::WidgetShot::save(&linux, QStringLiteral("monitor-linux-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
            linux.hide();
        }
        // Goes back to the theme that initTestCase chose, since the mode would otherwise stay dark
        // after the loop.
        test::WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMonitorPanel)
#include "tst_monitorpanel.moc"
