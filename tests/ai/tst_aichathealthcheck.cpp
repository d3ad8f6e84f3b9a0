#include "ChatPanelFixture.h"
#include "ai/AiService.h"
#include "ai/HealthCheckCounts.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/GuiTestMain.h"
#include "support/ServiceRecords.h"

#include <QRegularExpression>
#include <QStorageInfo>

#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// The sample text before any sample: every figure zero.
const QString kZeroSample = QStringLiteral("- CPU: 0.0%\n- 物理内存: 0.0 / 0.0 GB (0%)\n- 提交内存: 0.0 / 0.0 GB (0%)\n"
                                           "- 磁盘 IO: 读 0 KB/s / 写 0 KB/s\n- 网络: 下载 0 KB/s / 上传 0 KB/s");

// One line per volume over 1 GiB, as the machine reports them now. Free space moves while other
// programs write, so its figures are matched by shape; root and size are exact.
QStringList diskLinePatterns()
{
    // The patterns keep the order of mountedVolumes(), because the inspection case pairs them with
    // the prompt's disk lines by index.
    QStringList patterns;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // The bound is strict: a volume of exactly 1 GiB (1073741824 bytes) gets no pattern
        // either.
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= (qint64(1) << 30))
            continue;
        // Root and size are escaped so that the dot in a size such as 100.0 matches only a dot.
        // Passing both to one arg() call keeps a percent sign in a root from being taken for the
        // second placeholder.
        patterns << QStringLiteral("^- 磁盘 %1 已用 \\d+% · 剩余 \\d+\\.\\d / %2 GB$")
                        .arg(QRegularExpression::escape(volume.rootPath()),
                             QRegularExpression::escape(
                                 QString::number(double(volume.bytesTotal()) / (1 << 30), 'f', 1)));
    }
    return patterns;
}

StartupItem runEntry(const QString& name, const QString& exePath, bool enabled = true)
{
    StartupItem item;
    item.source = StartupSourceRunKey;
    item.name = name;
    item.exePath = exePath;
    item.enabled = enabled;
    return item;
}

} // namespace

class TestAiChatHealthCheck : public QObject {
    Q_OBJECT

private:
    // The active profile holds this server's URL, so it has to live until the case's requests are
    // done.
    std::unique_ptr<LoopbackHttpServer> m_standIn;

private slots:
    // A new server starts with an empty request list, which the exact counts of 1 and 0 below rely
    // on.
    void init() { m_standIn = startStandIn(QStringLiteral("## 报告")); }

    // Runs after a failed case too, so a request still in flight cannot leave the shared service
    // busy for the next one.
    void cleanup() { AiService::instance().cancel(); }

    // On the Linux back-end every enumeration is empty; only the volumes are real.
    void linuxInspectionSendsTheTemplateFilledWithZeros()
    {
        AiChatPanel panel;
        Page page(panel);
        // Looked up once and kept: its text changes while collecting, and a second search by the
        // old text would then find nothing.
        QPushButton* button = page.button(QStringLiteral("🔍 一键系统巡检"));
        QVERIFY(button);
        // Emits the signal itself, because click() does nothing on a disabled button and the
        // second press would never reach the panel's own guard.
        emit button->clicked();
        emit button->clicked(); // a second press while collecting starts nothing
        // No event loop has run since the presses, so the collecting state is still there to be
        // seen.
        QCOMPARE(button->text(), QStringLiteral("采集中…"));
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(page.replies().size(), 1);
        // One reply and one request together show that the second press was dropped, not queued.
        QCOMPARE(m_standIn->requests().size(), 1);
        QCOMPARE(button->text(), QStringLiteral("🔍 一键系统巡检"));
        QVERIFY(button->isEnabled());
        // The user's bubble carries the button's text; the long prompt goes only to the provider.
        QVERIFY(page.label(QStringLiteral("🔍 一键系统巡检")));

        // With no service list the line says that the enumeration failed, which differs from the
        // zero counts printed when servicesEnumerated is true.
        const QString fixedLines = kZeroSample + QStringLiteral("\n- 注册表启动项: 共 0 项, 启用 0 项")
            + QStringLiteral("\n- 系统服务: 本次未能枚举(可能需要管理员权限)");
        const QString prompt = lastPrompt(*m_standIn);
        const QString head = QStringLiteral("你是「系统医生」。基于下面这台 Windows 电脑的真实快照做一次整体巡检, "
                                            "出一份结构化报告。\n\n系统快照:\n");
        const QString tail = QStringLiteral("\n\n严格要求:\n1. 按维度分节: ");
        QVERIFY2(prompt.startsWith(head + fixedLines), qPrintable(prompt));
        QVERIFY(prompt.endsWith(QStringLiteral("直接说「暂无需要处理的项」)。\n用 markdown, 中文, 简洁不啰嗦。")));
        const qsizetype disksAt = head.size() + fixedLines.size();
        const QString snapshot = prompt.mid(head.size(), prompt.indexOf(tail) - head.size());
        // Feeding the cut-out snapshot back through the template builder must give the same
        // prompt, which also covers the instructions between the compared head and end.
        QCOMPARE(prompt, inspectionPrompt(snapshot));

        const QStringList disks =
            prompt.mid(disksAt, prompt.indexOf(tail) - disksAt).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList patterns = diskLinePatterns();
        // Without a volume over 1 GiB the loop below would check nothing, so an empty list fails
        // here.
        QVERIFY(!patterns.isEmpty());
        QCOMPARE(disks.size(), patterns.size());
        for (qsizetype i = 0; i < disks.size(); ++i)
            QVERIFY2(QRegularExpression(patterns.at(i)).match(disks.at(i)).hasMatch(), qPrintable(disks.at(i)));
    }

    void countsFromThePlatform()
    {
        FileTree files;
        const QString unsignedA = files.file("a.exe", "a");
        const QString unsignedB = files.file("b.exe", "b");
        const QString invalid = files.file("c.exe", "c");
        const QString signedOne = files.file("d.exe", "d");
        const QString unverified = files.file("e.exe", "e");
        FakePlatform platform;
        platform.signatureStatuses = {{unsignedA, SignatureStatus::Unsigned},
                                      {unsignedB, SignatureStatus::Unsigned},
                                      {invalid, SignatureStatus::Invalid},
                                      {signedOne, SignatureStatus::Signed}};
        // Four of the five files get a verdict beforehand; e.exe is left out and must show up as
        // the one entry not verified.
        for (const QString& path : {unsignedA, unsignedB, invalid, signedOne})
            SignatureService::instance().verify(path);
        // Five entries, four enabled since B is off. A and B are unsigned and C is invalid, which
        // makes 3; a disabled entry still counts there.
        platform.runKeyItems =
            QList<StartupItem>{runEntry("A", unsignedA), runEntry("B", unsignedB, false), runEntry("C", invalid),
                               runEntry("D", signedOne), runEntry("E", unverified)};
        StartupItem task;
        task.source = StartupSourceScheduledTask;
        task.name = QStringLiteral("T");
        StartupItem offTask = task;
        offTask.enabled = false;
        platform.scheduledTasks = QList<StartupItem>{task, offTask};
        StartupItem extension;
        extension.source = StartupSourceShellExtension;
        extension.name = QStringLiteral("X");
        platform.shellExtensions = QList<StartupItem>{extension};
        // Three are running. Automatic start counts the delayed kind too: two running plus two
        // stopped make 4. One is disabled, while Paused, Boot and Unknown add only to the total of
        // 10.
        platform.services = QList<ServiceItem>{
            service(ServiceState::Running, ServiceStartType::Automatic),
            service(ServiceState::Running, ServiceStartType::AutomaticDelayed),
            service(ServiceState::Running, ServiceStartType::Manual),
            service(ServiceState::Stopped, ServiceStartType::Automatic),
            service(ServiceState::Stopped, ServiceStartType::Automatic),
            service(ServiceState::Stopped, ServiceStartType::Disabled),
            service(ServiceState::Stopped, ServiceStartType::Manual),
            service(ServiceState::Paused, ServiceStartType::Manual),
            service(ServiceState::Stopped, ServiceStartType::Boot),
            service(ServiceState::Stopped, ServiceStartType::Unknown),
        };

        HealthCheckCounts extras = collectHealthCheckCounts();
        extras.disks.clear(); // the machine's own volumes are the Linux case's business
        QCOMPARE(
            inspectionSnapshotText(SystemMetrics{}, extras),
            kZeroSample
                + QStringLiteral("\n- 注册表启动项: 共 5 项, 启用 4 项, 其中未签名/签名不可信 3 项 (1 项本次未验签)"
                                 "\n- 登录/开机计划任务: 共 2 项, 启用 1 项\n- 已批准的 Shell 扩展: 1 项"
                                 "\n- 系统服务: 共 10 个, 运行中 3, 自动启动 4, 已禁用 1"));
    }

    void sampleAndDiskFigures()
    {
        SystemMetrics sample;
        sample.cpuPercent = 12.34;
        sample.memoryPercent = 62.4;
        sample.memoryUsedBytes = quint64(10) << 30;
        sample.memoryTotalBytes = quint64(16) << 30;
        sample.commitPercent = 40.4;
        sample.commitChargeBytes = quint64(12) << 30;
        sample.commitLimitBytes = quint64(30) << 30;
        // Rates change unit at 1024 KB/s: 512 stays in KB/s, 2048 becomes 2.0 MB/s and 1536
        // becomes 1.5 MB/s.
        sample.diskReadKBs = 512;
        sample.diskWriteKBs = 2048;
        sample.netRecvKBs = 1536;
        sample.netSendKBs = 3;
        HealthCheckCounts extras;
        extras.servicesEnumerated = true;
        // Each entry is root, total, free. C: has 97.5 of 100 GiB free, so exactly 2.5% is used
        // and prints as 3%. D: has size zero and must print 0%, not the result of a division by
        // zero.
        extras.disks = {{"C:/", quint64(100) << 30, quint64(975) * (quint64(1) << 30) / 10}, {"D:/", 0, 0}};
        QCOMPARE(
            inspectionSnapshotText(sample, extras),
            QStringLiteral("- CPU: 12.3%\n- 物理内存: 10.0 / 16.0 GB (62%)\n- 提交内存: 12.0 / 30.0 GB (40%)\n"
                           "- 磁盘 IO: 读 512 KB/s / 写 2.0 MB/s\n- 网络: 下载 1.5 MB/s / 上传 3 KB/s"
                           "\n- 注册表启动项: 共 0 项, 启用 0 项\n- 系统服务: 共 0 个, 运行中 0, 自动启动 0, 已禁用 0"
                           "\n- 磁盘 C:/ 已用 3% · 剩余 97.5 / 100.0 GB\n- 磁盘 D:/ 已用 0% · 剩余 0.0 / 0.0 GB"));
    }

    void presetFillsTheInputAndSendsNothing()
    {
        AiChatPanel panel;
        Page page(panel);
        page.button(QStringLiteral("磁盘空间分析"))->click();
        // A preset adds the sample lines only: no startup, service or disk lines follow them.
        QCOMPARE(
            page.input->toPlainText(),
            QStringLiteral(
                "请指导我判断哪些大文件可以删、哪些不能删。请强调先备份和不要删除系统关键文件。\n\n当前系统快照:\n")
                + kZeroSample);
        // Gives a request sent by mistake time to arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(m_standIn->requests().size(), 0);
        QVERIFY(!AiService::instance().isBusy());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestAiChatHealthCheck)
#include "tst_aichathealthcheck.moc"
