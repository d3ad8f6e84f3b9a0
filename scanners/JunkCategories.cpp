/*
 * Builds the table of junk folders for this machine and tells which given programs run now.
 * Environment variables and standard locations give base folders, each row joins fixed suffixes to
 * them, and the row builder keeps only candidates that exist, so a row with none drops out.
 * Firefox needs a directory listing first, because its cache folders sit below separately named
 * profiles. Nothing is cached between calls and nothing is measured or deleted here; the scanner
 * walks the rows in table order. The check for running programs is independent of the table and
 * works on plain executable names.
 */
#include "scanners/JunkCategories.h"

#include "services/ProcessService.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace tamberlode {

namespace {

// A base read from the environment is empty when its variable is unset; a candidate on it is
// then left empty too, so an unset variable never yields a folder at the file-system root.
QString under(const QString& base, const QString& suffix)
{
    // Plain concatenation, so each suffix has to bring its own leading slash: "C:/Windows" and
    // "/Temp" give "C:/Windows/Temp".
    return base.isEmpty() ? QString() : base + suffix;
}

// Names only cache subfolders and never the profile folder itself, since a row without patterns
// offers every direct entry of its folders for removal. Subfolders that do not exist are dropped
// later by addJunkCategory.
QStringList browserCacheCandidates(const QString& profile)
{
    return {profile + QStringLiteral("/Cache"), profile + QStringLiteral("/Code Cache"),
            profile + QStringLiteral("/GPUCache"), profile + QStringLiteral("/Service Worker/CacheStorage")};
}

} // namespace

void addJunkCategory(QList<JunkCategory>& table, const QString& id, const QString& name, const QString& description,
                     qint32 group, qint32 safety, const QStringList& candidates, const QStringList& patterns,
                     const QStringList& blockingProcesses)
{
    // Cleaning turns a base that ends in a separator, such as "C:/Data/" joined with "/Temp", into
    // "C:/Data/Temp" instead of keeping the doubled slash. The existence test follows links, so a
    // link whose target is gone does not count.
    QStringList paths;
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo::exists(candidate))
            paths.append(QDir::cleanPath(candidate));
    }
    // Keeps the rule that a table row has at least one path; a tool that is not installed thus
    // gets no row at all.
    if (paths.isEmpty())
        return;
    // The values are matched to the fields of JunkCategory by position. Group and safety are both
    // qint32, so swapping them here or in a call would still compile.
    table.append({id, name, description, group, safety, paths, patterns, blockingProcesses});
}

QStringList junkFirefoxCacheDirs(const QString& localAppData)
{
    // Without this check an empty base would make the search start at "/Mozilla/Firefox/Profiles",
    // below the file-system root.
    if (localAppData.isEmpty())
        return {};
    const QString profilesDir = localAppData + QStringLiteral("/Mozilla/Firefox/Profiles");
    if (!QFileInfo(profilesDir).isDir())
        return {};
    QStringList caches;
    // Every visible subfolder counts as a profile, whatever its name; the test for "cache2" below
    // sorts out those without a cache. Unsorted leaves the order to the file system, so it may
    // differ between machines.
    const QStringList profiles = QDir(profilesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& profile : profiles) {
        const QString cache = profilesDir + QLatin1Char('/') + profile + QStringLiteral("/cache2");
        if (QFileInfo::exists(cache))
            caches.append(cache);
    }
    return caches;
}

QList<JunkCategory> junkCategories()
{
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString homeDir = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // The second variable is read only when the first is unset or empty; if both are, the rows
    // built on the Windows folder alone drop out.
    QString windowsDir = qEnvironmentVariable("SystemRoot");
    if (windowsDir.isEmpty())
        windowsDir = qEnvironmentVariable("windir");
    const QString programData = qEnvironmentVariable("ProgramData");
    const QString tempDir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);

    // These helpers capture the base strings by reference, so they must not outlive this call. A
    // missing base makes the candidate empty, and addJunkCategory then skips it.
    const auto local = [&](const char* suffix) { return under(localAppData, QString::fromUtf8(suffix)); };
    const auto roaming = [&](const char* suffix) { return under(appData, QString::fromUtf8(suffix)); };
    const auto windows = [&](const char* suffix) { return under(windowsDir, QString::fromUtf8(suffix)); };
    const auto shared = [&](const char* suffix) { return under(programData, QString::fromUtf8(suffix)); };
    const auto home = [&](const char* suffix) { return homeDir + QString::fromUtf8(suffix); };

    // Row order matters beyond this function: categories are measured in this order, and the
    // scanner's stable sort keeps it for rows of the same group and size.
    QList<JunkCategory> table;
    addJunkCategory(table, "user_temp", "用户临时文件", "当前用户 %TEMP% 下的临时文件, 程序运行残留, 可安全清理",
                    JunkGroupSystem, JunkSafetySafe, {tempDir});
    addJunkCategory(table, "windows_temp", "系统临时文件",
                    "Windows\\Temp 系统级临时文件, 各程序/安装器的残留, 可安全清理", JunkGroupSystem, JunkSafetySafe,
                    {windows("/Temp")});
    addJunkCategory(table, "crash_dumps", "崩溃转储文件", "程序崩溃时生成的 .dmp 转储, 排障后即可删除", JunkGroupSystem,
                    JunkSafetySafe, {local("/CrashDumps")});
    // Two bases feed one row: if only the folder below ProgramData exists, the row stays with that
    // single path.
    addJunkCategory(table, "wer_reports", "Windows 错误报告", "WER 错误报告与归档, 上报后无保留价值", JunkGroupSystem,
                    JunkSafetySafe, {local("/Microsoft/Windows/WER"), shared("/Microsoft/Windows/WER")});
    addJunkCategory(table, "windows_logs", "系统日志文件", "Windows 各组件运行日志, 排障后可清理 (部分被占用的会跳过)",
                    JunkGroupSystem, JunkSafetySafe, {windows("/Logs"), windows("/System32/LogFiles")});
    addJunkCategory(table, "inetcache", "IE/系统网络缓存", "INetCache 系统级网络下载缓存", JunkGroupSystem,
                    JunkSafetySafe, {local("/Microsoft/Windows/INetCache")});
    addJunkCategory(table, "d3d_shader", "D3D 着色器缓存", "DirectX 着色器编译缓存, 删后游戏/图形程序会自动重建",
                    JunkGroupSystem, JunkSafetySafe, {local("/D3DSCache")});
    addJunkCategory(table, "nvidia_cache", "NVIDIA 着色器缓存", "NVIDIA 驱动的 DX/GL 着色器缓存, 删后自动重建",
                    JunkGroupSystem, JunkSafetySafe,
                    {local("/NVIDIA/DXCache"), local("/NVIDIA/GLCache"), shared("/NVIDIA Corporation/NV_Cache")});
    addJunkCategory(table, "delivery_optimization", "更新分发缓存",
                    "Windows 更新点对点分发(Delivery Optimization)缓存, 删后自动重建", JunkGroupSystem, JunkSafetySafe,
                    {shared("/Microsoft/Windows/DeliveryOptimization/Cache")});
    // The patterns limit this row to matching files, because the Explorer folder may hold other
    // data too. Without them every direct entry of the folder would be listed for removal.
    addJunkCategory(table, "thumbnail_cache", "缩略图/图标缓存",
                    "资源管理器缩略图与图标缓存(thumbcache/iconcache), 可能被占用, 清理后自动重建", JunkGroupSystem,
                    JunkSafetyCaution, {local("/Microsoft/Windows/Explorer")},
                    {QStringLiteral("thumbcache_*.db"), QStringLiteral("iconcache_*.db")});
    addJunkCategory(table, "font_cache", "字体缓存", "字体渲染缓存, 可能被字体服务占用, 删后自动重建", JunkGroupSystem,
                    JunkSafetyCaution, {local("/FontCache")});
    addJunkCategory(table, "windows_update", "Windows 更新缓存",
                    "已下载的更新安装包缓存, 删后下次更新会重新下载, 不影响已装更新", JunkGroupSystem,
                    JunkSafetyCaution, {windows("/SoftwareDistribution/Download")});
    addJunkCategory(table, "prefetch", "预读取文件 (Prefetch)",
                    "系统加速启动的预读取数据, 删后短期内开程序略慢, 会自动重建", JunkGroupSystem, JunkSafetyCaution,
                    {windows("/Prefetch")});
    addJunkCategory(table, "memory_dumps", "系统崩溃转储", "蓝屏/内核崩溃转储(Minidump/LiveKernelReports), 分析后可删",
                    JunkGroupSystem, JunkSafetyCaution, {windows("/Minidump"), windows("/LiveKernelReports")});
    // The empty braces stand for the patterns and are needed to reach the last parameter; they
    // mean that every file counts.
    addJunkCategory(table, "chrome_cache", "Chrome 缓存",
                    "Chrome 网页/代码/GPU 缓存(不含 Cookie 与历史), 清理前请关闭 Chrome", JunkGroupBrowser,
                    JunkSafetySafe, browserCacheCandidates(local("/Google/Chrome/User Data/Default")), {},
                    {QStringLiteral("chrome.exe")});
    addJunkCategory(table, "edge_cache", "Edge 缓存", "Edge 网页/代码/GPU 缓存(不含 Cookie 与历史), 清理前请关闭 Edge",
                    JunkGroupBrowser, JunkSafetySafe,
                    browserCacheCandidates(local("/Microsoft/Edge/User Data/Default")), {},
                    {QStringLiteral("msedge.exe")});
    // The helper returns only existing folders, one per profile that has a cache, and an empty
    // list without Firefox, which leaves the row out.
    addJunkCategory(table, "firefox_cache", "Firefox 缓存",
                    "Firefox 各 profile 的 cache2 网页缓存, 清理前请关闭 Firefox", JunkGroupBrowser, JunkSafetySafe,
                    junkFirefoxCacheDirs(localAppData), {}, {QStringLiteral("firefox.exe")});
    addJunkCategory(table, "npm_cache", "npm 缓存", "Node.js npm 下载包缓存(= npm cache clean), 删后自动重下",
                    JunkGroupDevtools, JunkSafetySafe, {local("/npm-cache"), roaming("/npm-cache")});
    addJunkCategory(table, "pip_cache", "pip 缓存", "Python pip 下载包缓存, 删后自动重下", JunkGroupDevtools,
                    JunkSafetySafe, {local("/pip/cache")});
    addJunkCategory(table, "yarn_cache", "Yarn 缓存", "Yarn 包管理器缓存, 删后自动重下", JunkGroupDevtools,
                    JunkSafetySafe, {local("/Yarn/Cache")});
    addJunkCategory(table, "gradle_cache", "Gradle 缓存", "Gradle 构建/依赖缓存(.gradle/caches), 删后构建时自动重下",
                    JunkGroupDevtools, JunkSafetySafe, {home("/.gradle/caches")});
    addJunkCategory(table, "cargo_cache", "Cargo 缓存", "Rust Cargo 下载的 crate 缓存(registry/cache), 删后自动重下",
                    JunkGroupDevtools, JunkSafetySafe, {home("/.cargo/registry/cache")});
    addJunkCategory(table, "uv_cache", "uv 缓存", "Python uv 包管理器缓存, 删后自动重下", JunkGroupDevtools,
                    JunkSafetySafe, {local("/uv/cache")});
    addJunkCategory(table, "generic_cache", "通用 .cache 缓存", "用户主目录 .cache(各类工具的通用缓存), 删后按需重建",
                    JunkGroupDevtools, JunkSafetySafe, {home("/.cache")});
    addJunkCategory(table, "vscode_cache", "VS Code 缓存", "VS Code 缓存与日志(Cache/CachedData/logs), 删后自动重建",
                    JunkGroupDevtools, JunkSafetySafe,
                    {roaming("/Code/Cache"), roaming("/Code/CachedData"), roaming("/Code/logs")});
    addJunkCategory(table, "jetbrains_cache", "JetBrains IDE 缓存",
                    "JetBrains 全系 IDE 的索引/缓存/日志(仅 Local, 不含配置插件), 删后下次打开项目会重建索引(较慢), "
                    "请先关闭 IDE",
                    JunkGroupDevtools, JunkSafetyCaution, {local("/JetBrains")});
    addJunkCategory(table, "maven_repo", "Maven 本地仓库",
                    "Maven 下载的依赖仓库(.m2/repository), 删后构建时全部重下(耗时)", JunkGroupDevtools,
                    JunkSafetyCaution, {home("/.m2/repository")});
    addJunkCategory(table, "nuget_cache", "NuGet 缓存", ".NET NuGet 全局包缓存, 删后构建时重下", JunkGroupDevtools,
                    JunkSafetyCaution, {home("/.nuget/packages")});
    addJunkCategory(table, "conda_cache", "Conda 包缓存", "Anaconda/Miniconda 下载的包缓存(.conda/pkgs), 删后重下",
                    JunkGroupDevtools, JunkSafetyCaution, {home("/.conda/pkgs")});
    // The build cache and the module downloads lie under different bases, so either can be present
    // without the other.
    addJunkCategory(table, "go_cache", "Go 构建/模块缓存", "Go 编译缓存与模块下载缓存, 删后自动重建/重下",
                    JunkGroupDevtools, JunkSafetyCaution, {local("/go-build"), home("/go/pkg/mod/cache/download")});
    return table;
}

QStringList junkRunningBlockers(const QStringList& processNames)
{
    // Spares the process listing for the categories that name no blocking program.
    if (processNames.isEmpty())
        return {};
    // Both sides are lowered before comparing, so "chrome.exe" also finds a process listed as
    // "Chrome.exe". The set is one snapshot: a program started afterwards is not seen, so the
    // answer should be fetched anew when it matters.
    QSet<QString> running;
    for (const ProcessSnapshot& process : ProcessService::instance().listProcesses())
        running.insert(process.name.toLower());
    QStringList blockers;
    // Walking the argument rather than the set keeps the caller's order and spelling; a name given
    // twice is reported twice.
    for (const QString& name : processNames) {
        if (running.contains(name.toLower()))
            blockers.append(name);
    }
    return blockers;
}

} // namespace tamberlode
