/*
 * Holds the one static table of the window's pages and derives the sidebar, palette and quick-open
 * lists from it. Templates turn each page class, or its explain signal with a prompt builder, into
 * a pair of plain function pointers, so a mismatched pair fails to compile. The table is built on
 * the first call to rows() and stays constant afterwards, which lets sidebarRows() return pointers
 * into it. List order is the build and stack order; display order comes from separate position
 * numbers, by which the derived lists are sorted on each call.
 */
#include "ui/PageTable.h"

#include "ai/ExplainPrompts.h"
#include "ai/pages/AiChatPanel.h"
#include "ui/MainWindow.h"
#include "ui/PanelWiring.h"
#include "ui/SettingsPanel.h"
#include "ui/panels/cleanup/FileCleanupPanel.h"
#include "ui/panels/cleanup/JunkCleanPanel.h"
#include "ui/panels/cleanup/VirusScanPanel.h"
#include "ui/panels/mcp/McpServerPanel.h"
#include "ui/panels/network/NetMonitorPanel.h"
#include "ui/panels/network/PortPanel.h"
#include "ui/panels/processes/ProcessExplorerPanel.h"
#include "ui/panels/services/ServicePanel.h"
#include "ui/panels/software/UninstallModel.h"
#include "ui/panels/software/UninstallPanel.h"
#include "ui/panels/startup/StartupModel.h"
#include "ui/panels/startup/StartupPanel.h"
#include "ui/panels/tools/AlertModel.h"
#include "ui/panels/tools/AlertPanel.h"
#include "ui/panels/tools/ClipboardHistoryPanel.h"
#include "ui/panels/tools/EnvironmentEditorPanel.h"
#include "ui/panels/tools/MonitorPanel.h"
#include "ui/panels/tools/NetToolsPanel.h"
#include "ui/panels/tools/OperationLogPanel.h"
#include "ui/panels/tools/ToolboxPanel.h"
#include "ui/panels/tools/WinTweakPanel.h"
#include "ui/panels/unlocker/UnlockerPanel.h"
#include "ui/widgets/PageWidget.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace tamberlode {

// These ids are const yet shared between files: the header's extern declaration gives them
// external linkage. They are initialised at program start, so rows(), which copies them into the
// table once, must not run from another file's static initialiser that may come earlier.
const QString kStartPanelId = QStringLiteral("unlocker");
const QString kChatPanelId = QStringLiteral("ai-chat");
const QString kSettingsPanelId = QStringLiteral("settings");

namespace {

// Factory for a page whose constructor needs nothing but its parent. The parent owns the page from
// here on, as in any Qt widget tree.
template <typename Page>
Page* construct(const PageContext& context)
{
    return new Page(context.parent);
}

UnlockerPanel* createUnlocker(const PageContext& context)
{
    return new UnlockerPanel(context.unlockerManager, context.parent);
}

AiChatPanel* createChat(const PageContext& context)
{
    auto* chat = new AiChatPanel(context.parent);
    MainWindow* window = context.window;
    // The window as context object ends the connection along with the window, so the captured raw
    // pointer is not used after it is gone; destroying the chat ends it too.
    QObject::connect(chat, &AiChatPanel::openAiSettingsRequested, window,
                     [window] { window->showPanel(kSettingsPanelId); });
    return chat;
}

// Gives each factory the one signature PageType::create stores. A pointer to a function returning
// Page* does not convert to one returning QWidget*, so the upcast happens in this wrapper's
// return, with the maker fixed at compile time.
template <typename Page, Page* (*make)(const PageContext&)>
QWidget* create(const PageContext& context)
{
    static_assert(std::is_base_of_v<PageWidget, Page>, "a page of the window derives from PageWidget");
    return make(context);
}

// Has no definition, so a signal of another shape than the one below, such as one with two
// arguments, stops the build.
template <typename Signal>
struct SignalOf;
// Takes a signal apart into its class and its single parameter type. Sender is the class that
// declares the signal: for one inherited from a base page it would be the base, and the factory
// would build that base instead.
template <typename Sender, typename Record>
struct SignalOf<void (Sender::*)(Record)> {
    using Page = Sender;
    using Argument = Record;
};

// The page was made by the same row's factory, so the cast holds; it is checked all the same.
template <typename Page, auto signal, auto builder>
void explain(const PageContext& context, QWidget* page)
{
    if (auto* typed = qobject_cast<Page*>(page))
        panelwiring::routeExplain<AiChatPanel>(context.window, typed, signal, context.chat, builder);
}

// A page without an explain route.
template <typename Page, Page* (*make)(const PageContext&) = construct<Page>>
constexpr PageType page()
{
    return {create<Page, make>, nullptr};
}

// A page whose explain `signal` hands a record to `builder`, whose prompt the chat sends. The
// page type is the signal's own class, and the builder must take the signal's record.
template <auto signal, auto builder>
constexpr PageType explainingPage()
{
    using Page = typename SignalOf<decltype(signal)>::Page;
    using Record = typename SignalOf<decltype(signal)>::Argument;
    // Compares the types at compile time, so pairing explainProcessRequested with a builder for
    // another record is a build error unless the one record converts to the other. The builder's
    // result must convert to an optional prompt.
    static_assert(std::is_invocable_r_v<std::optional<PromptRequest>, decltype(builder), Record>,
                  "the prompt builder does not take the explain signal's record");
    // For StartupPanel::explainStartupRequested both pointers are made for StartupPanel. The
    // factory is fixed to construct, so an explaining page has to be constructible from its parent
    // alone.
    return {create<Page, construct<Page>>, explain<Page, signal, builder>};
}

// Badge role of the startup and uninstaller rows. They give no initial text; showCountBadge
// supplies the count once the page exists.
const QString kCountBadge = QStringLiteral("badge-count");

// Group ids and panel ids are separate vocabularies; "network" happens to be both.
const QString kDiagnosis = QStringLiteral("diag");
const QString kFiles = QStringLiteral("file");
const QString kSoftware = QStringLiteral("sysproc");
const QString kSecurity = QStringLiteral("security");
const QString kNetwork = QStringLiteral("network");
const QString kTools = QStringLiteral("tools");

} // namespace

// The groups stand in the same order as the position ranges of their rows: diag 1 to 4, file 5 to
// 7, sysproc 8 to 11, security 12 and 13, network 14 to 16, tools 17 to 20. Keep both in step when
// moving a group.
const QList<SidebarGroup>& PageTable::sidebarGroups()
{
    static const QList<SidebarGroup> groups = {
        {kDiagnosis, QStringLiteral("诊断 · AI"), QStringLiteral("nav/activity.svg")},
        {kFiles, QStringLiteral("文件"), QStringLiteral("nav/folder.svg")},
        {kSoftware, QStringLiteral("软件 · 进程"), QStringLiteral("nav/layout-grid.svg")},
        {kSecurity, QStringLiteral("安全"), QStringLiteral("nav/shield-check.svg")},
        {kNetwork, QStringLiteral("网络"), QStringLiteral("nav/globe.svg")},
        {kTools, QStringLiteral("实用工具"), QStringLiteral("nav/wrench.svg")},
    };
    return groups;
}

// Row order matters for building, not for display: monitor stands far down the list yet has
// sidebar position 1. Sidebar, palette and quick-open positions are numbered separately, and each
// must be unique within its kind, since std::sort leaves the order of equal ones unspecified.
const QList<PageRow>& PageTable::rows()
{
    // The designated initialisers must follow the member order of PageRow, so followBadge comes
    // after type.
    static const QList<PageRow> table = {
        {.id = kStartPanelId,
         .sidebar = {kFiles, 5, QStringLiteral("文件解锁"), QStringLiteral("nav/unlock.svg")},
         .palette = {{1, QStringLiteral("文件解锁")}},
         .type = page<UnlockerPanel, createUnlocker>()},
        {.id = kChatPanelId,
         .sidebar = {kDiagnosis, 2, QStringLiteral("AI 诊断"), QStringLiteral("nav/bot.svg"),
                     QStringLiteral("badge-ai"), QStringLiteral("AI")},
         .palette = {{3, QStringLiteral("AI 诊断")}},
         .type = page<AiChatPanel, createChat>()},
        {.id = QStringLiteral("processes"),
         .sidebar = {kSoftware, 9, QStringLiteral("进程管理"), QStringLiteral("nav/processes.svg")},
         .palette = {{8, QStringLiteral("进程管理")}},
         .quickOpen = {2, QStringLiteral("进程管理")},
         .type = explainingPage<&ProcessExplorerPanel::explainProcessRequested, &ExplainPrompts::process>()},
        {.id = QStringLiteral("startup"),
         .sidebar = {kSoftware, 11, QStringLiteral("启动项管理"), QStringLiteral("nav/startup.svg"), kCountBadge},
         .palette = {{9, QStringLiteral("启动项管理")}},
         .quickOpen = {4, QStringLiteral("启动项")},
         .type = explainingPage<&StartupPanel::explainStartupRequested, &ExplainPrompts::startup>(),
         .followBadge = panelwiring::showCountBadge<StartupModel>},
        {.id = QStringLiteral("network"),
         .sidebar = {kNetwork, 14, QStringLiteral("网络监视"), QStringLiteral("nav/network.svg")},
         .palette = {{10, QStringLiteral("网络监视")}},
         .quickOpen = {3, QStringLiteral("网络监视")},
         .type = explainingPage<&NetMonitorPanel::explainConnectionRequested, &ExplainPrompts::connection>()},
        {.id = QStringLiteral("ports"),
         .sidebar = {kNetwork, 15, QStringLiteral("端口占用"), QStringLiteral("nav/plug.svg")},
         .palette = {{11, QStringLiteral("端口占用")}},
         .type = page<PortPanel>()},
        {.id = QStringLiteral("services"),
         .sidebar = {kSoftware, 10, QStringLiteral("服务管理"), QStringLiteral("nav/server.svg")},
         .palette = {{12, QStringLiteral("服务管理")}},
         .quickOpen = {5, QStringLiteral("服务管理")},
         .type = explainingPage<&ServicePanel::explainServiceRequested, &ExplainPrompts::service>()},
        {.id = QStringLiteral("tweaks"),
         .sidebar = {kTools, 17, QStringLiteral("系统优化"), QStringLiteral("nav/palette.svg")},
         .palette = {{13, QStringLiteral("系统优化")}},
         .type = page<WinTweakPanel>()},
        {.id = QStringLiteral("toolbox"),
         .sidebar = {kTools, 18, QStringLiteral("工具箱"), QStringLiteral("nav/wrench.svg")},
         .palette = {{14, QStringLiteral("工具箱")}},
         .type = page<ToolboxPanel>()},
        {.id = QStringLiteral("nettools"),
         .sidebar = {kNetwork, 16, QStringLiteral("网络工具"), QStringLiteral("nav/globe.svg")},
         .palette = {{15, QStringLiteral("网络工具")}},
         .type = page<NetToolsPanel>()},
        {.id = QStringLiteral("uninstaller"),
         .sidebar = {kSoftware, 8, QStringLiteral("软件管理"), QStringLiteral("nav/uninstall.svg"), kCountBadge},
         .palette = {{7, QStringLiteral("卸载残留")}},
         .type = explainingPage<&UninstallPanel::explainSoftwareRequested, &ExplainPrompts::software>(),
         .followBadge = panelwiring::showCountBadge<UninstallModel>},
        // The palette offers the two searches of this page under ids of their own; its sidebar
        // row answers to the page's own id only.
        {.id = QStringLiteral("file-cleanup"),
         .aliasIds = {QStringLiteral("large-files"), QStringLiteral("duplicate-files")},
         .sidebar = {kFiles, 6, QStringLiteral("文件查找"), QStringLiteral("nav/file-search.svg")},
         .palette = {{5, QStringLiteral("大文件查找"), QStringLiteral("large-files")},
                     {6, QStringLiteral("重复文件查找"), QStringLiteral("duplicate-files")}},
         .type = explainingPage<&FileCleanupPanel::explainFileRequested, &ExplainPrompts::file>()},
        {.id = QStringLiteral("junk-clean"),
         .sidebar = {kFiles, 7, QStringLiteral("垃圾清理"), QStringLiteral("nav/sweep.svg")},
         .type = explainingPage<&JunkCleanPanel::explainJunkRequested, &ExplainPrompts::junk>()},
        {.id = QStringLiteral("monitor"),
         .sidebar = {kDiagnosis, 1, QStringLiteral("实时监控"), QStringLiteral("nav/activity.svg")},
         .palette = {{2, QStringLiteral("实时监控")}},
         .quickOpen = {1, QStringLiteral("实时监控")},
         .type = explainingPage<&MonitorPanel::explainMemoryRequested, &ExplainPrompts::memory>()},
        {.id = QStringLiteral("alerts"),
         .sidebar = {kDiagnosis, 4, QStringLiteral("异常告警"), QStringLiteral("nav/alert.svg"),
                     QStringLiteral("badge")},
         .palette = {{4, QStringLiteral("异常告警")}},
         .type = explainingPage<&AlertPanel::explainAlertRequested, &ExplainPrompts::alert>(),
         .followBadge = panelwiring::showAlertBadge<AlertModel>},
        {.id = QStringLiteral("oplog"),
         .sidebar = {kSecurity, 13, QStringLiteral("操作记录"), QStringLiteral("nav/history.svg")},
         .type = page<OperationLogPanel>()},
        {.id = QStringLiteral("env-editor"),
         .sidebar = {kTools, 20, QStringLiteral("环境变量"), QStringLiteral("nav/env.svg")},
         .type = page<EnvironmentEditorPanel>()},
        {.id = QStringLiteral("virus-scan"),
         .sidebar = {kSecurity, 12, QStringLiteral("病毒扫描"), QStringLiteral("nav/shield-check.svg")},
         .type = explainingPage<&VirusScanPanel::explainThreatRequested, &ExplainPrompts::threat>()},
        {.id = QStringLiteral("clipboard"),
         .sidebar = {kTools, 19, QStringLiteral("剪贴板历史"), QStringLiteral("nav/clipboard.svg")},
         .type = page<ClipboardHistoryPanel>()},
        {.id = QStringLiteral("mcp"),
         .sidebar = {kDiagnosis, 3, QStringLiteral("MCP 接入"), QStringLiteral("nav/mcp.svg"),
                     QStringLiteral("badge-mcp"), QStringLiteral("AI")},
         .palette = {{16, QStringLiteral("MCP Server")}},
         .type = page<McpServerPanel>()},
        {.id = kSettingsPanelId,
         .sidebar = {QString(), 21, QStringLiteral("设置"), QStringLiteral("app/settings.svg")},
         .type = page<SettingsPanel>()},
    };
    return table;
}

// For sysproc the table yields processes 9, startup 11, services 10 and uninstaller 8, which come
// back as uninstaller, processes, services, startup. A group id no row names gives an empty list.
QList<const PageRow*> PageTable::sidebarRows(const QString& groupId)
{
    QList<const PageRow*> group;
    // rows() returns a reference to the static list, so the addresses taken here stay valid after
    // the function returns; over a copied list they would dangle.
    for (const PageRow& row : rows()) {
        if (row.sidebar.groupId == groupId)
            group.append(&row);
    }
    std::sort(group.begin(), group.end(),
              [](const PageRow* a, const PageRow* b) { return a->sidebar.position < b->sidebar.position; });
    return group;
}

QList<std::pair<QString, QString>> PageTable::paletteNavigation()
{
    QList<std::pair<int, std::pair<QString, QString>>> placed;
    for (const PageRow& row : rows()) {
        // An entry with an alias carries that id instead of the page's: file-cleanup gives
        // large-files at 5 and duplicate-files at 6. Such an alias must also be in the row's
        // aliasIds, or choosing the entry would change nothing.
        for (const PaletteEntry& entry : row.palette)
            placed.append({entry.position, {entry.panelId(row.id), entry.label}});
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::pair<QString, QString>> entries;
    // as_const keeps the range-for from detaching the implicitly shared list.
    for (const auto& entry : std::as_const(placed))
        entries.append(entry.second);
    return entries;
}

// Entries carry the page's own id, not an alias. The rows give monitor 1, processes 2, network 3,
// startup 4 and services 5.
QList<std::pair<QString, QString>> PageTable::quickOpen()
{
    QList<const PageRow*> placed;
    for (const PageRow& row : rows()) {
        // Rows that name no quickOpen keep the default position 0 and drop out here, so the
        // numbering has to start at 1.
        if (row.quickOpen.position > 0)
            placed.append(&row);
    }
    std::sort(placed.begin(), placed.end(),
              [](const PageRow* a, const PageRow* b) { return a->quickOpen.position < b->quickOpen.position; });
    QList<std::pair<QString, QString>> entries;
    for (const PageRow* row : std::as_const(placed))
        entries.append({row->id, row->quickOpen.label});
    return entries;
}

} // namespace tamberlode
