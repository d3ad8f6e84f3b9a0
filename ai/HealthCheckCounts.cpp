/*
 * Counts what is installed and running on the machine and writes the result as Chinese text for a
 * whole-system report. The collector fills one zero-initialised struct step by step: Run entries,
 * tasks, shell extensions, services, then volumes. The text functions do no collecting: they
 * combine that struct with a resource sample supplied by the caller. Data therefore flows from
 * collector to snapshot text to prompt, and the last two steps can be repeated without querying
 * the system again.
 */
#include "ai/HealthCheckCounts.h"

#include "core/DisplayFormatters.h"
#include "core/records/ServiceItem.h"
#include "core/records/SignatureStatus.h"
#include "core/records/StartupItem.h"
#include "services/ServiceManagerService.h"
#include "services/SignatureService.h"
#include "services/StartupService.h"

#include <QStorageInfo>

#include <algorithm>

namespace tamberlode {

namespace {

constexpr qint64 kMinimumVolumeBytes = qint64(1) << 30; // a volume must be larger than this
constexpr double kBytesPerGiB = double(qint64(1) << 30);

QString gib(quint64 bytes)
{
    return QString::number(double(bytes) / kBytesPerGiB, 'f', 1);
}

// Shared by physical and commit memory, so that both read alike, for example "12.0 / 16.0 GB".
QString usedPair(quint64 used, quint64 total)
{
    return QStringLiteral("%1 / %2 GB").arg(gib(used), gib(total));
}

// Rounded half up from the exact fraction, as the report reads best.
int usedPercent(const HealthCheckDisk& disk)
{
    // Avoids a division by zero for an entry whose size was never filled in.
    if (disk.totalBytes == 0)
        return 0;
    // Both sizes become doubles before the subtraction, which as unsigned integers would wrap if
    // the free space exceeded the total. For 200 units with 75 free: 125 * 100 / 200 = 62.5, plus
    // 0.5 is 63, and the cast drops the rest.
    return int((double(disk.totalBytes) - double(disk.availableBytes)) * 100.0 / double(disk.totalBytes) + 0.5);
}

void countRunEntries(HealthCheckCounts& extras)
{
    const SignatureService& signatures = SignatureService::instance();
    for (const StartupItem& item : StartupService::instance().listRunKeyItems()) {
        ++extras.startupTotal;
        if (item.enabled)
            ++extras.startupEnabled;
        // The verdict is counted for disabled entries too. An entry with any other verdict appears
        // only in the total: of 10 entries with 1 suspicious and 3 unverified, the remaining 6
        // have no counter of their own.
        const int status = signatures.cachedStatus(item.exePath);
        if (isSuspiciousSignature(status))
            ++extras.startupSuspicious;
        else if (status == SignatureStatus::NotQueried)
            ++extras.startupUnverified;
    }
}

void countServices(HealthCheckCounts& extras)
{
    const QList<ServiceItem> services = ServiceManagerService::instance().listServices();
    // A running Windows has services, so an empty list is taken as a failed query, not as a count
    // of zero.
    extras.servicesEnumerated = !services.isEmpty();
    extras.servicesTotal = qint32(services.size());
    for (const ServiceItem& service : services) {
        // State and start type are independent, so one service can raise two counters and the
        // numbers need not add up to the total.
        if (service.state == qint32(ServiceState::Running))
            ++extras.servicesRunning;
        if (service.startType == qint32(ServiceStartType::Automatic)
            || service.startType == qint32(ServiceStartType::AutomaticDelayed))
            ++extras.servicesAuto;
        if (service.startType == qint32(ServiceStartType::Disabled))
            ++extras.servicesDisabled;
    }
}

} // namespace

HealthCheckCounts collectHealthCheckCounts()
{
    HealthCheckCounts extras;
    countRunEntries(extras);

    const QList<StartupItem> tasks = StartupService::instance().listItems(StartupSourceScheduledTask);
    extras.tasksTotal = qint32(tasks.size());
    extras.tasksEnabled =
        qint32(std::count_if(tasks.cbegin(), tasks.cend(), [](const StartupItem& task) { return task.enabled; }));
    extras.shellExtensions = qint32(StartupService::instance().listItems(StartupSourceShellExtension).size());

    countServices(extras);

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // The size is compared while still signed, so a negative value that Qt returns for an
        // unknown size is rejected before the conversion to unsigned could make it huge. A volume
        // of exactly 1 GiB is left out.
        if (volume.isValid() && volume.isReady() && volume.bytesTotal() > kMinimumVolumeBytes)
            extras.disks.append({volume.rootPath(), quint64(volume.bytesTotal()), quint64(volume.bytesAvailable())});
    }
    return extras;
}

QString systemSnapshotText(const SystemMetrics& sample)
{
    return QStringLiteral(
               "- CPU: %1%\n- 物理内存: %2 (%3%)\n- 提交内存: %4 (%5%)\n- 磁盘 IO: 读 %6 / 写 %7\n- 网络: 下载 %8 / 上传 %9")
        .arg(QString::number(sample.cpuPercent, 'f', 1), usedPair(sample.memoryUsedBytes, sample.memoryTotalBytes),
             QString::number(sample.memoryPercent, 'f', 0), usedPair(sample.commitChargeBytes, sample.commitLimitBytes),
             QString::number(sample.commitPercent, 'f', 0), formatRate(sample.diskReadKBs),
             formatRate(sample.diskWriteKBs), formatRate(sample.netRecvKBs), formatRate(sample.netSendKBs));
}

QString inspectionSnapshotText(const SystemMetrics& sample, const HealthCheckCounts& extras)
{
    // Each later line brings its own leading line break, so the finished text ends without one.
    QString text = systemSnapshotText(sample);
    text += QStringLiteral("\n- 注册表启动项: 共 %1 项, 启用 %2 项")
                .arg(QString::number(extras.startupTotal), QString::number(extras.startupEnabled));
    // The next two parts extend the Run entry line and must directly follow it. With 2 suspicious
    // and 3 unverified entries it ends in "其中未签名/签名不可信 2 项 (3 项本次未验签)"; a zero drops its part.
    if (extras.startupSuspicious > 0)
        text += QStringLiteral(", 其中未签名/签名不可信 %1 项").arg(extras.startupSuspicious);
    if (extras.startupUnverified > 0)
        text += QStringLiteral(" (%1 项本次未验签)").arg(extras.startupUnverified);
    if (extras.tasksTotal > 0)
        text += QStringLiteral("\n- 登录/开机计划任务: 共 %1 项, 启用 %2 项")
                    .arg(QString::number(extras.tasksTotal), QString::number(extras.tasksEnabled));
    if (extras.shellExtensions > 0)
        text += QStringLiteral("\n- 已批准的 Shell 扩展: %1 项").arg(extras.shellExtensions);
    // A failed query is put into words, so that the model does not conclude that no services
    // exist.
    if (extras.servicesEnumerated)
        text += QStringLiteral("\n- 系统服务: 共 %1 个, 运行中 %2, 自动启动 %3, 已禁用 %4")
                    .arg(QString::number(extras.servicesTotal), QString::number(extras.servicesRunning),
                         QString::number(extras.servicesAuto), QString::number(extras.servicesDisabled));
    else
        text += QStringLiteral("\n- 系统服务: 本次未能枚举(可能需要管理员权限)");
    // The pair here starts with the free space, unlike the memory lines. A 200 GiB volume with 75
    // GiB free shows 63% used and "75.0 / 200.0 GB".
    for (const HealthCheckDisk& disk : extras.disks)
        text +=
            QStringLiteral("\n- 磁盘 %1 已用 %2% · 剩余 %3 / %4 GB")
                .arg(disk.rootPath, QString::number(usedPercent(disk)), gib(disk.availableBytes), gib(disk.totalBytes));
    return text;
}

// The snapshot goes in through a single arg() call, so percent signs inside it are not read as
// placeholders.
QString inspectionPrompt(const QString& snapshot)
{
    return QStringLiteral(
               "你是「系统医生」。基于下面这台 Windows 电脑的真实快照做一次整体巡检, 出一份结构化报告。\n\n系统快照:\n%1\n\n严格要求:\n"
               "1. 按维度分节: CPU / 内存 / 磁盘(空间+IO) / 网络 / 启动项(自启/计划任务/Shell扩展) / 服务。每节标一个状态档 "
               "(🟢良好 / 🟡注意 / 🔴需处理), 并**用快照里的具体数字说明为什么是这个档**。\n"
               "2. 只对 🟡/🔴 的项给出具体、可操作的建议(要做什么、为什么); 🟢 的一句话带过。\n"
               "3. **绝对禁止**给「健康分 / 评分 / 满分」这类安慰剂结论, 也不要「一键清理 / 加速」式话术。\n"
               "4. 内存占用高不等于有问题(可能是正常缓存); 启动项未验签只是「值得核实」而非「一定是恶意」——如实措辞。\n"
               "5. 结尾给一份「建议优先处理」清单(1~3 条; 若无需处理项, 直接说「暂无需要处理的项」)。\n"
               "用 markdown, 中文, 简洁不啰嗦。")
        .arg(snapshot);
}

} // namespace tamberlode
