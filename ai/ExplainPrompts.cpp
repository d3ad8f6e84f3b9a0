/*
 * Turns one selected record, such as a process, a service or a threat, into two texts: a detailed
 * Chinese question for the model and a one-line version for the chat. Apart from the memory
 * question, which is about the whole machine, a request is built only after a guard has found the
 * field that identifies the item. The method then formats sizes, states and missing values as
 * text, and fills both templates from the same strings so that they agree. Nothing is stored
 * between calls. The startup question also reads the signature cache; the others need nothing
 * beyond their record.
 */
#include "ai/ExplainPrompts.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "services/SignatureService.h"

#include <QStringList>

namespace tamberlode {

namespace {

// The questions, filled in one pass so that a placeholder inside a record's text stays as typed.
const QString kProcessPrompt = QStringLiteral(
    "请简要解释以下 Windows 进程是什么:\n- 进程名: %1\n- PID: %2\n- 路径: %3\n- 内存占用: %4\n\n请回答:\n1. 这是什么程序? 干什么用的?\n2. 是否安全 (系统进程 / 常见软件 / 可疑)?\n3. 普通用户能否结束它? 结束后会发生什么?\n200 字以内, 中文回答。");
const QString kProcessView = QStringLiteral("请 AI 解释这个进程: %1 (PID %2)");
const QString kMemoryPrompt = QStringLiteral(
    "请以「系统医生」身份诊断这台 Windows 电脑的内存状况, 说人话, 不要鼓励「清理内存」。\n当前指标:\n- 物理内存占用: %1% (%2)\n- 提交内存(commit charge, 承诺值): %3 / %4 GB (占上限 %5%)\n\n请回答:\n1. 现在内存到底紧不紧? 区分三种: ① 提交内存逼近上限(真紧张, 新分配会失败) ② 物理占用高但提交充裕(多为正常缓存, 不用管) ③ 都不高(健康)。\n2. 若不紧张, 直接说「不用清理」, 并解释「内存占用高」常是好事(系统拿空闲内存做缓存)。\n3. 若真紧张, 给真实可操作建议(关掉吃内存的程序 / 扩大页面文件 / 加内存条), 并明确「第三方内存清理 / 加速球」无效甚至有害, 不要推荐。\n200 字以内, 中文回答。");
// Placeholder numbers are local to each template: the commit percentage is %1 here but %5 in the
// prompt above. Reordering one template means changing its own arg() call and no other.
const QString kMemoryView = QStringLiteral("请 AI 诊断当前内存状况 (提交 %1%)");
// The signature line explains the dash to the model, so that an entry whose signature was not
// checked is not taken for an unsigned one.
const QString kStartupPrompt = QStringLiteral(
    "请简要判断以下 Windows 启动项是否值得保留:\n- 名称: %1\n- 来源: %2 (%3)\n- 命令: %4\n- 可执行: %5\n- 数字签名: %6  (\"—\"表示本次未验签)\n\n请回答:\n1. 这是什么软件? 干什么用的?\n2. 是否需要开机自启?\n3. 禁用后会有什么影响?\n4. 结合数字签名判断是否可疑(未签名/签名无效的自启项更值得警惕), 并给出「保留 / 可禁用 / 建议禁用」的明确结论。\n150 字以内, 中文回答。");
const QString kStartupView = QStringLiteral("请 AI 判断这个启动项: %1 (%2)");
const QString kConnectionPrompt = QStringLiteral(
    "请简要判断以下网络连接是否安全:\n- 本地端点: %1\n- 远端端点: %2\n- 状态: %3\n- 进程: %4 (PID %5)\n\n请回答:\n1. 远端 IP / 端口可能是什么服务 (常见 CDN / 云服务商 / 已知协议)?\n2. 这个进程访问该端点是否合理?\n3. 是否有恶意/挖矿/C2 服务器迹象?\n150 字以内, 中文回答。");
const QString kConnectionView = QStringLiteral("请 AI 判断这个连接: %1 ↔ %2  (%3)");
const QString kSoftwarePrompt = QStringLiteral(
    "请简要判断以下 Windows 软件是否值得保留:\n- 名称: %1\n- 版本: %2\n- 发布者: %3\n- 大小: %4\n- 安装路径: %5\n\n请回答:\n1. 这是什么软件? 主要用途?\n2. 是否常用? 有什么免费/系统自带的替代品?\n3. 是否捆绑/广告软件? 卸载是否安全?\n150 字以内, 中文回答。");
const QString kSoftwareView = QStringLiteral("请 AI 判断这个软件: %1 (%2)");
const QString kFilePrompt = QStringLiteral(
    "请判断以下大文件是否可以安全删除:\n- 文件名: %1\n- 完整路径: %2\n- 大小: %3\n- 修改时间: %4\n\n请回答:\n1. 这通常是什么类型的文件 (按扩展名/路径推断)?\n2. 是系统/应用必需的, 还是缓存/临时/下载/旧备份?\n3. 直接删除是否安全? 有更好的清理方式吗?\n150 字以内, 中文回答。");
const QString kFileView = QStringLiteral("请 AI 判断这个大文件: %1 (%2)");
// The two spaces before %6 set the indent of the first sample path; junk() repeats them in its
// separator for the following paths. The limit of 5 named in this text has to agree with
// kSamplePathsShown.
const QString kJunkPrompt = QStringLiteral(
    "请判断以下这类磁盘垃圾是否可以安全清理:\n- 分类: %1\n- 说明: %2\n- 可释放空间: %3\n- 文件数: %4\n- 当前规则判定: %5\n- 代表性路径 (最多 5 条):\n  %6\n\n请回答:\n1. 这类文件通常是什么? 由什么程序/系统机制产生?\n2. 清理 (移到回收站) 是否安全? 有无副作用 (如更新需重下、启动变慢)?\n3. 是否有不该一起删的例外? 清理前要注意什么?\n150 字以内, 中文回答。");
const QString kJunkView = QStringLiteral("请 AI 判断这类垃圾: %1 (%2)");
const QString kThreatPrompt = QStringLiteral(
    "请解读以下 Windows Defender 检出的威胁:\n- 威胁名: %1\n- 严重度: %2\n- Defender 处置: %3\n- 涉及文件: %4\n\n请回答:\n1. 这个威胁通常是什么? 危害是什么?\n2. Defender 的处置是否已足够, 我还需要做什么?\n3. 误报的可能性有多大? 如何进一步确认?\n150 字以内, 中文回答。");
const QString kThreatView = QStringLiteral("请 AI 解读这个威胁: %1");
const QString kAlertPrompt = QStringLiteral(
    "请判断以下 Windows 系统异常事件:\n- 时间: %1\n- 类型: %2\n- 来源: %3\n- 事件: %4\n- 详情: %5\n\n请回答:\n1. 这通常代表什么操作 / 哪类程序的行为?\n2. 是正常 (软件更新/用户编辑) 还是可疑 (恶意软件/未授权变更)?\n3. 我应该如何应对? 需要立即处理吗?\n150 字以内, 中文回答。");
const QString kAlertView = QStringLiteral("请 AI 解释这个事件: [%1] %2");
const QString kServicePrompt = QStringLiteral(
    "请简要解释以下 Windows 服务:\n- 服务名: %1\n- 显示名: %2\n- 描述: %3\n- 当前状态: %4\n- 启动类型: %5\n- 二进制路径: %6\n\n请回答:\n1. 这个服务的主要作用是什么?\n2. 它是必需的吗?禁用 / 停止后会有什么影响?\n3. 是否怀疑是恶意 / 不必要的服务?\n4. 建议保持「运行 / 停止」「自动 / 手动 / 禁用」?\n150 字以内, 中文回答。");
const QString kServiceView = QStringLiteral("请 AI 解释这个服务: %1 (%2)");

// Doubles, so that the divisions below keep their fraction. The shift by 30 still fits a 32-bit
// int; a shift by 31 would not.
constexpr double kBytesPerMiB = double(1 << 20);
constexpr double kBytesPerGiB = double(1 << 30);
constexpr int kSamplePathsShown = 5;

// Fills a gap that would otherwise leave nothing after a label in the prompt. Only an empty string
// is replaced; one made of spaces passes through unchanged.
QString orText(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

// MB with 1 decimal below 100 MB and none from there on.
QString megabytes(double mib)
{
    // For example, 42.25 MB keeps its decimal, while 250.4 reads "250 MB".
    return QString::number(mib, 'f', mib < 100 ? 1 : 0) + QStringLiteral(" MB");
}

// Expects mebibytes, so each public formatter converts its own unit first and all of them share
// these thresholds.
QString sizeFromMiB(double mib)
{
    if (mib < 1024)
        return megabytes(mib);
    // 1536 MiB gives 1536 / 1024 = 1.5 and reads "1.50 GB".
    return QString::number(mib / 1024, 'f', 2) + QStringLiteral(" GB");
}

// Returns the bare number, because the templates write the unit once for a pair of values.
// 8589934592 bytes give "8.0".
QString gib(quint64 bytes)
{
    return QString::number(double(bytes) / kBytesPerGiB, 'f', 1);
}

// Whole percent without the sign, which the templates carry: 72.6 becomes "73".
QString percent(double value)
{
    return QString::number(value, 'f', 0);
}

// The label is short enough for the chat line and is used in both texts; the location goes to the
// model only.
struct StartupSourceText {
    QString label;
    QString location;
};

// The scope matters for Run keys alone, where it selects the registry hive. A scope other than the
// user's reads as the machine-wide key.
StartupSourceText startupSourceText(const StartupItem& item)
{
    switch (item.source) {
    case StartupSourceRunKey:
        return item.scope == StartupScopeUser
            ? StartupSourceText{QStringLiteral("用户"),
                                QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")}
            : StartupSourceText{QStringLiteral("系统"),
                                QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")};
    case StartupSourceAutoService: return {QStringLiteral("服务"), QStringLiteral("Windows 服务 (自动启动)")};
    case StartupSourceScheduledTask:
        return {QStringLiteral("计划任务"), QStringLiteral("任务计划程序 (登录/开机触发)")};
    case StartupSourceShellExtension: return {QStringLiteral("Shell 扩展"), QStringLiteral("Shell 扩展 (已批准)")};
    // An unlisted source leaves both texts empty; the question is still asked, with those places
    // blank.
    default: return {};
    }
}

// IPv6 addresses contain colons themselves, so brackets keep the port apart: address ::1 with port
// 8080 reads "[::1]:8080".
QString localEndpoint(const NetConnection& connection)
{
    const QString port = QString::number(connection.localPort);
    return connection.family == NetFamilyIPv6 ? QStringLiteral("[%1]:%2").arg(connection.localAddress, port)
                                              : QStringLiteral("%1:%2").arg(connection.localAddress, port);
}

} // namespace

// Kilobytes are divided once to reach MiB: 2048 reads "2.0 MB", and 1572864 becomes 1536 MiB and
// reads "1.50 GB".
QString ExplainPrompts::formatSizeKb(qint64 kilobytes)
{
    return kilobytes <= 0 ? QStringLiteral("—") : sizeFromMiB(double(kilobytes) / 1024);
}

// Used where a size of 0 means that none is known, hence the dash. 157286400 bytes are 150 MiB and
// read "150 MB".
QString ExplainPrompts::formatSizeBytes(qint64 bytes)
{
    return bytes <= 0 ? QStringLiteral("—") : sizeFromMiB(double(bytes) / kBytesPerMiB);
}

// For totals where nothing is a real amount, such as the space a junk category would free.
QString ExplainPrompts::formatSizeBytesOrZero(qint64 bytes)
{
    return bytes <= 0 ? QStringLiteral("0 MB") : sizeFromMiB(double(bytes) / kBytesPerMiB);
}

std::optional<PromptRequest> ExplainPrompts::process(const ProcessSnapshot& process)
{
    // On Windows PID 0 is the idle process, which has no program to explain.
    if (process.pid == 0)
        return std::nullopt;
    // A working set is read in MB, however large.
    const QString memory =
        process.workingSetBytes <= 0 ? QStringLiteral("—") : megabytes(double(process.workingSetBytes) / kBytesPerMiB);
    // The multi-argument arg() takes strings only, so numbers are converted beforehand. An empty
    // path is reported as access denied, so that the model does not treat the gap as a property of
    // the program.
    const QString pid = QString::number(process.pid);
    return PromptRequest{
        kProcessView.arg(process.name, pid),
        kProcessPrompt.arg(process.name, pid, orText(process.exePath, QStringLiteral("(无权访问)")), memory)};
}

// The one question without a guard: a sample describes the machine, not a selected item, so a
// request is returned even for a sample full of zeros.
std::optional<PromptRequest> ExplainPrompts::memory(const SystemMetrics& sample)
{
    // With 12 GiB used of 16 GiB this reads "12.0 / 16.0 GB" and fills one placeholder.
    const QString physical =
        QStringLiteral("%1 / %2 GB").arg(gib(sample.memoryUsedBytes), gib(sample.memoryTotalBytes));
    // The chat line quotes the commit percentage rather than the physical one, since the prompt
    // judges real shortage by the commit limit.
    return PromptRequest{kMemoryView.arg(percent(sample.commitPercent)),
                         kMemoryPrompt.arg(percent(sample.memoryPercent), physical, gib(sample.commitChargeBytes),
                                           gib(sample.commitLimitBytes), percent(sample.commitPercent))};
}

std::optional<PromptRequest> ExplainPrompts::startup(const StartupItem& item)
{
    if (item.name.isEmpty())
        return std::nullopt;
    const StartupSourceText source = startupSourceText(item);
    // Takes whatever verdict the cache holds at this moment, so the same entry can produce a
    // different prompt once its file has been verified.
    const QString signature = signatureStatusLabel(SignatureService::instance().cachedStatus(item.exePath));
    return PromptRequest{kStartupView.arg(item.name, source.label),
                         kStartupPrompt.arg(item.name, source.label, source.location, item.command,
                                            orText(item.exePath, QStringLiteral("(无)")), signature)};
}

std::optional<PromptRequest> ExplainPrompts::connection(const NetConnection& connection)
{
    // Without an owning process the question whether this process should reach that endpoint has
    // no subject.
    if (connection.pid == 0)
        return std::nullopt;
    const QString pid = QString::number(connection.pid);
    const QString remote = formatRemoteEndpoint(connection);
    const QString state = formatTcpState(connection.state);
    // The two texts fall back differently when the process name is empty. For PID 4321 the chat
    // line starts with 4321, whereas the prompt says "(未知)", because it prints the PID right
    // beside the name anyway.
    return PromptRequest{kConnectionView.arg(orText(connection.processName, pid), remote, state),
                         kConnectionPrompt.arg(localEndpoint(connection), remote, state,
                                               orText(connection.processName, QStringLiteral("(未知)")), pid)};
}

std::optional<PromptRequest> ExplainPrompts::software(const UninstallEntry& entry)
{
    if (entry.displayName.isEmpty())
        return std::nullopt;
    // One string serves both texts. An entry that records no size shows the dash in each, and the
    // question is still asked.
    const QString size = formatSizeKb(entry.sizeKb);
    return PromptRequest{kSoftwareView.arg(entry.displayName, size),
                         kSoftwarePrompt.arg(entry.displayName, orText(entry.displayVersion, QStringLiteral("(无)")),
                                             orText(entry.publisher, QStringLiteral("(无)")), size,
                                             orText(entry.installLocation, QStringLiteral("(未记录)")))};
}

std::optional<PromptRequest> ExplainPrompts::file(const LargeFileItem& item)
{
    if (item.path.isEmpty())
        return std::nullopt;
    // Takes what follows the last slash: "D:/video/a.mp4" gives "a.mp4". Without a slash
    // lastIndexOf returns -1, the start becomes 0 and the whole path is the name. The path must
    // therefore use forward slashes.
    const QString name = item.path.mid(item.path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString size = formatSizeBytes(item.sizeBytes);
    // An invalid modification time formats as an empty string, leaving that line of the prompt
    // blank.
    return PromptRequest{
        kFileView.arg(name, size),
        kFilePrompt.arg(name, item.path, size, item.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")))};
}

std::optional<PromptRequest> ExplainPrompts::junk(const JunkItem& item)
{
    // The id decides whether a category is present, although neither text shows it.
    if (item.id.isEmpty())
        return std::nullopt;
    const QString size = formatSizeBytesOrZero(item.sizeBytes);
    // mid() returns what there is when the list is shorter than the limit, so no length check is
    // needed.
    const QStringList samples = item.samplePaths.mid(0, kSamplePathsShown);
    // Safety 0 is the only value described as safe to delete; every other value reads as needing
    // caution.
    return PromptRequest{
        kJunkView.arg(item.name, size),
        kJunkPrompt.arg(item.name, item.description, size, QString::number(item.fileCount),
                        item.safety == 0 ? QStringLiteral("安全删") : QStringLiteral("谨慎删"),
                        samples.isEmpty() ? QStringLiteral("(无)") : samples.join(QStringLiteral("\n  ")))};
}

std::optional<PromptRequest> ExplainPrompts::threat(const VirusThreatItem& threat)
{
    // Either field is enough to ask about, so the guard refuses only when both are empty. With a
    // file but no name, the chat line shows the file and the prompt gives the name as "(未知)".
    if (threat.name.isEmpty() && threat.file.isEmpty())
        return std::nullopt;
    const QString unknown = QStringLiteral("(未知)");
    return PromptRequest{kThreatView.arg(orText(threat.name, threat.file)),
                         kThreatPrompt.arg(orText(threat.name, unknown), orText(threat.severity, unknown),
                                           orText(threat.action, unknown), orText(threat.file, unknown))};
}

std::optional<PromptRequest> ExplainPrompts::alert(const AlertEvent& event)
{
    if (event.title.isEmpty())
        return std::nullopt;
    // The level label opens the chat line and also fills the type line of the prompt. The time is
    // sent without its date.
    const QString level = alertLevelLabel(event.level);
    return PromptRequest{kAlertView.arg(level, event.title),
                         kAlertPrompt.arg(event.time.toString(QStringLiteral("HH:mm:ss")), level,
                                          alertSourceLabel(event.source), event.title, event.detail)};
}

std::optional<PromptRequest> ExplainPrompts::service(const ServiceItem& service)
{
    if (service.name.isEmpty())
        return std::nullopt;
    // The numeric state and start type become words before they reach the model. Only the
    // description and the binary path have a fallback; both names are passed as they are.
    return PromptRequest{
        kServiceView.arg(service.displayName, service.name),
        kServicePrompt.arg(service.name, service.displayName, orText(service.description, QStringLiteral("(无)")),
                           formatServiceState(service.state), formatServiceStartType(service.startType),
                           orText(service.binaryPath, QStringLiteral("(无)")))};
}

} // namespace tamberlode
