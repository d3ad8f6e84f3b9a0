#include "mcp/tools/SystemInfoTools.h"

#include "core/AppIdentity.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

namespace tamberlode {

namespace {

constexpr double kBytesPerGiB = 1073741824.0;

QString gigabytePair(quint64 used, quint64 total)
{
    return QString::asprintf("%.1f / %.1f GB", double(used) / kBytesPerGiB, double(total) / kBytesPerGiB);
}

} // namespace

QJsonObject toolGetSystemMetrics(const QJsonObject&, const McpProgressCallback&)
{
    // Rates and CPU use are differences between two samples of the same record.
    SystemMetrics metrics;
    platform::sampleSystemMetrics(metrics);
    QThread::msleep(250);
    platform::sampleSystemMetrics(metrics);
    return QJsonObject{
        {"cpu_percent", metrics.cpuPercent},
        {"memory_percent", metrics.memoryPercent},
        {"memory_used_bytes", qint64(metrics.memoryUsedBytes)},
        {"memory_total_bytes", qint64(metrics.memoryTotalBytes)},
        {"memory_display", gigabytePair(metrics.memoryUsedBytes, metrics.memoryTotalBytes)},
        {"commit_percent", metrics.commitPercent},
        {"commit_charge_bytes", qint64(metrics.commitChargeBytes)},
        {"commit_limit_bytes", qint64(metrics.commitLimitBytes)},
        {"commit_display", gigabytePair(metrics.commitChargeBytes, metrics.commitLimitBytes)},
        {"disk_percent", metrics.diskPercent},
        {"disk_read_kbs", metrics.diskReadKBs},
        {"disk_write_kbs", metrics.diskWriteKBs},
        {"net_recv_kbs", metrics.netRecvKBs},
        {"net_send_kbs", metrics.netSendKBs},
        {"commit_note",
         QStringLiteral("提交内存(commit charge)是 OS 的承诺计数器, 非物理占用, 无法'清理'; 逼近上限(commit_percent>90)才是真风险(新内存分配失败/程序崩溃)。memory_percent 高但 commit 充裕多为正常缓存, 无需处理。")},
    };
}

QJsonObject toolGetAppInfo(const QJsonObject&, const McpProgressCallback&)
{
    return QJsonObject{
        {"name", kApplicationName},
        {"version", kApplicationVersion},
        {"organization", kOrganizationDomain},
        {"platform", QSysInfo::prettyProductName()},
        {"kernel_version", QSysInfo::kernelVersion()},
        {"qt_version", QStringLiteral(QT_VERSION_STR)},
        {"data_dir", QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)},
        {"executable", QCoreApplication::applicationFilePath()},
        {"description", QStringLiteral("TamberLode — 进程/启动项/网络/卸载/大文件 一站式诊断与维护工具")},
    };
}

} // namespace tamberlode
