// The window as the page table builds it, against the pages as the program is meant to have
// them: the stack with its ids, pages and explain routes, the sidebar's groups, rows and badges,
// the command palette's navigation and the tray's quick-open menu, each in its order. The
// expected values are typed here, not taken from the table.

#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "guiservices/ActionManager.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/SidebarBadges.h"
#include "ui/BadgeLabel.h"
#include "ui/MainWindow.h"
#include "ui/Sidebar.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>

using namespace tamberlode;

namespace {

// One entry of the window's stack. Its position in kStack is the expected stack index, and each of
// its ids must lead to that index. The class name is written without the namespace, which
// stackHoldsThePagesInOrder() puts in front and shownPage() cuts off.
struct StackPage {
    QStringList ids;
    const char* pageClass;
    const char* explainSignal; // empty: the page explains nothing
};

// 23 ids for 21 pages, since the file page answers to three. Inserting an entry shifts the
// expected index of all that follow.
const QList<StackPage> kStack = {
    {{"unlocker"}, "UnlockerPanel", ""},
    {{"ai-chat"}, "AiChatPanel", ""},
    {{"processes"}, "ProcessExplorerPanel", "explainProcessRequested"},
    {{"startup"}, "StartupPanel", "explainStartupRequested"},
    {{"network"}, "NetMonitorPanel", "explainConnectionRequested"},
    {{"ports"}, "PortPanel", ""},
    {{"services"}, "ServicePanel", "explainServiceRequested"},
    {{"tweaks"}, "WinTweakPanel", ""},
    {{"toolbox"}, "ToolboxPanel", ""},
    {{"nettools"}, "NetToolsPanel", ""},
    {{"uninstaller"}, "UninstallPanel", "explainSoftwareRequested"},
    {{"file-cleanup", "large-files", "duplicate-files"}, "FileCleanupPanel", "explainFileRequested"},
    {{"junk-clean"}, "JunkCleanPanel", "explainJunkRequested"},
    {{"monitor"}, "MonitorPanel", "explainMemoryRequested"},
    {{"alerts"}, "AlertPanel", "explainAlertRequested"},
    {{"oplog"}, "OperationLogPanel", ""},
    {{"env-editor"}, "EnvironmentEditorPanel", ""},
    {{"virus-scan"}, "VirusScanPanel", "explainThreatRequested"},
    {{"clipboard"}, "ClipboardHistoryPanel", ""},
    {{"mcp"}, "McpServerPanel", ""},
    {{"settings"}, "SettingsPanel", ""},
};

// A role with an empty text means the badge exists but is hidden. An empty role means there must
// be no badge at all.
struct SidebarRow {
    QString panelId;
    QString label;
    QString icon;
    QString badgeRole; // empty: no badge
    QString badgeText;
};

struct SidebarGroupRows {
    QString id;
    QString title;
    QString icon;
    QList<SidebarRow> rows;
};

// The state of a Sidebar on its own. The alerts row has the role "badge" here, but "badge-count"
// once a MainWindow is around it, which alertBadgeFollowsItsPage() checks.
const QList<SidebarGroupRows> kSidebar = {
    {"diag",
     "诊断 · AI",
     "nav/activity.svg",
     {{"monitor", "实时监控", "nav/activity.svg", "", ""},
      {"ai-chat", "AI 诊断", "nav/bot.svg", "badge-ai", "AI"},
      {"mcp", "MCP 接入", "nav/mcp.svg", "badge-mcp", "AI"},
      {"alerts", "异常告警", "nav/alert.svg", "badge", ""}}},
    {"file",
     "文件",
     "nav/folder.svg",
     {{"unlocker", "文件解锁", "nav/unlock.svg", "", ""},
      {"file-cleanup", "文件查找", "nav/file-search.svg", "", ""},
      {"junk-clean", "垃圾清理", "nav/sweep.svg", "", ""}}},
    {"sysproc",
     "软件 · 进程",
     "nav/layout-grid.svg",
     {{"uninstaller", "软件管理", "nav/uninstall.svg", "badge-count", ""},
      {"processes", "进程管理", "nav/processes.svg", "", ""},
      {"services", "服务管理", "nav/server.svg", "", ""},
      {"startup", "启动项管理", "nav/startup.svg", "badge-count", ""}}},
    {"security",
     "安全",
     "nav/shield-check.svg",
     {{"virus-scan", "病毒扫描", "nav/shield-check.svg", "", ""}, {"oplog", "操作记录", "nav/history.svg", "", ""}}},
    {"network",
     "网络",
     "nav/globe.svg",
     {{"network", "网络监视", "nav/network.svg", "", ""},
      {"ports", "端口占用", "nav/plug.svg", "", ""},
      {"nettools", "网络工具", "nav/globe.svg", "", ""}}},
    {"tools",
     "实用工具",
     "nav/wrench.svg",
     {{"tweaks", "系统优化", "nav/palette.svg", "", ""},
      {"toolbox", "工具箱", "nav/wrench.svg", "", ""},
      {"clipboard", "剪贴板历史", "nav/clipboard.svg", "", ""},
      {"env-editor", "环境变量", "nav/env.svg", "", ""}}},
};

// Kept apart from kSidebar because its button is looked up by id and must not sit in the first
// group's frame.
const SidebarRow kSettingsRow = {"settings", "设置", "app/settings.svg", "", ""};

// (label, panel id)
const QList<std::pair<QString, QString>> kPalette = {
    {"文件解锁", "unlocker"},    {"实时监控", "monitor"},       {"AI 诊断", "ai-chat"},
    {"异常告警", "alerts"},      {"大文件查找", "large-files"}, {"重复文件查找", "duplicate-files"},
    {"卸载残留", "uninstaller"}, {"进程管理", "processes"},     {"启动项管理", "startup"},
    {"网络监视", "network"},     {"端口占用", "ports"},         {"服务管理", "services"},
    {"系统优化", "tweaks"},      {"工具箱", "toolbox"},         {"网络工具", "nettools"},
    {"MCP Server", "mcp"},
};

// Each label with the id of the page it must open. Labels are the menu's own and can be shorter
// than the sidebar's, as for "startup".
const QList<std::pair<QString, QString>> kQuickOpen = {
    {"实时监控", "monitor"}, {"进程管理", "processes"}, {"网络监视", "network"},
    {"启动项", "startup"},   {"服务管理", "services"},
};

// Returns the part after the last "::", so "tamberlode::PortPanel" becomes "PortPanel" and
// compares directly with StackPage::pageClass.
QString shownPage(const MainWindow& window)
{
    const QWidget* page = window.findChild<QStackedWidget*>()->currentWidget();
    return QString::fromLatin1(page->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// An id missing from kStack gives an empty string, which matches no page, so the caller's
// comparison fails.
QString pageOf(const QString& panelId)
{
    for (const StackPage& page : kStack) {
        if (page.ids.contains(panelId))
            return QString::fromLatin1(page.pageClass);
    }
    return {};
}

// The page's own explain signals, by name.
QStringList explainSignals(const QWidget* page)
{
    QStringList names;
    const QMetaObject* meta = page->metaObject();
    // Starting at methodOffset() leaves out whatever is inherited from QWidget and other bases.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Signal && name.startsWith(QLatin1String("explain")))
            names.append(name);
    }
    return names;
}

// Emits the explain signal with an empty record.
bool emitExplain(QWidget* page, const QString& name)
{
    // Only a method with exactly one parameter is taken. The result is false when there is none by
    // that name or when the call itself fails, so a changed signature shows up as a failed check.
    const QMetaObject* meta = page->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (QString::fromLatin1(method.name()) != name || method.parameterCount() != 1)
            continue;
        // The record's type is learned from the signal, so this works for every page without
        // naming its record type. create() makes a default-constructed value that must be given
        // back to the same type's destroy().
        const QMetaType type = method.parameterMetaType(0);
        void* record = type.create();
        // Kept in a local because QGenericArgument holds only the pointer, which must stay valid
        // during invoke().
        const QByteArray typeName = method.parameterTypes().at(0);
        // The direct connection runs the emission inside this call, so the record can be destroyed
        // right after it.
        const bool sent = method.invoke(page, Qt::DirectConnection, QGenericArgument(typeName.constData(), record));
        type.destroy(record);
        return sent;
    }
    return false;
}

// The role is checked along with the id, so a button that is not a row is not returned. Gives null
// when no row matches, which compareRow() reports.
QToolButton* rowButton(const Sidebar& sidebar, const QString& panelId)
{
    for (QToolButton* button : sidebar.findChildren<QToolButton*>()) {
        if (button->property("role") == QLatin1String("item") && button->property("panelId") == panelId)
            return button;
    }
    return nullptr;
}

// Compares pixels, so the same drawing in another colour does not match. Both sides are brought to
// one format first, because QImage counts images of different formats as unequal.
bool showsIcon(const QToolButton* button, const QString& path, const char* color)
{
    return button->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32)
        == IconHelper::pixmap(path, QColor(color), 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The expanded groups as settings hold them, or the sidebar's defaults while the key is absent. A
// stored empty list still counts as stored and gives an empty set. Being a set, the result ignores
// the order in which groups were toggled.
QSet<QString> storedGroups()
{
    const QStringList stored = QSettings().contains(QStringLiteral("sidebar/expandedGroups"))
        ? QSettings().value(QStringLiteral("sidebar/expandedGroups")).toStringList()
        : Sidebar::defaultExpandedGroups;
    return QSet<QString>(stored.cbegin(), stored.cend());
}

// A failed check returns from this function only, so the caller still goes on to the next row.
void compareRow(const Sidebar& sidebar, QToolButton* button, const SidebarRow& expected)
{
    QVERIFY2(button, qPrintable(expected.panelId));
    QCOMPARE(button->property("panelId").toString(), expected.panelId);
    // Row texts begin with two spaces, which the tables leave out.
    QCOMPARE(button->text(), QStringLiteral("  ") + expected.label);
    QCOMPARE(button->property("iconPath").toString(), expected.icon);
    BadgeLabel* badge = test::SidebarBadges::find(sidebar, expected.panelId);
    // Fails both ways: for a badge that is missing and for one that should not be there.
    QCOMPARE(badge != nullptr, !expected.badgeRole.isEmpty());
    if (!badge)
        return;
    QCOMPARE(badge->property("badgeRole").toString(), expected.badgeRole);
    // The sidebar under test is never shown, so isVisible() would be false for every badge.
    // isVisibleTo() tells whether the badge would appear along with its parent.
    QCOMPARE(badge->isVisibleTo(button->parentWidget()), !expected.badgeText.isEmpty());
    QVERIFY(test::SidebarBadges::shows(badge, expected.badgeText, expected.badgeRole));
}

} // namespace

class TestPageTable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::TestSandbox::markUpdateCheckedNow(); }

    void stackHoldsThePagesInOrder()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        QCOMPARE(stack->count(), kStack.size());
        // Checked before any showPanel(), so this is the page the window opens with.
        QCOMPARE(shownPage(window), QStringLiteral("UnlockerPanel"));
        for (qsizetype index = 0; index < kStack.size(); ++index) {
            const StackPage& expected = kStack.at(index);
            QWidget* page = stack->widget(int(index));
            QCOMPARE(page->metaObject()->className(), QByteArray("tamberlode::") + expected.pageClass);
            // Each id must select the same index: "file-cleanup", "large-files" and
            // "duplicate-files" all have to land on 11.
            for (const QString& id : expected.ids) {
                window.showPanel(id);
                QVERIFY2(stack->currentIndex() == index, qPrintable(id));
            }
        }
    }

    // Every explain signal of a page shows the chat first; a signal without a route shows nothing.
    void explainRoutesReachTheChat()
    {
        MainWindow window;
        auto* stack = window.findChild<QStackedWidget*>();
        QStringList shown;
        // Records every page the stack switches to, in order, so the check below can look at the
        // first one and not just at where the window ends up.
        connect(stack, &QStackedWidget::currentChanged, stack, [&shown, &window] { shown << shownPage(window); });
        for (qsizetype index = 0; index < kStack.size(); ++index) {
            const StackPage& expected = kStack.at(index);
            QWidget* page = stack->widget(int(index));
            const QString name = QString::fromLatin1(expected.explainSignal);
            // The whole list is compared, so a second explain signal on a page, or one on a page
            // listed without any, fails here.
            QCOMPARE(explainSignals(page), name.isEmpty() ? QStringList() : QStringList{name});
            if (name.isEmpty())
                continue;
            // Moves away from the chat that the previous round opened. With the chat still
            // current, the stack would emit no change and nothing would be recorded. The clear()
            // after it drops the entry this step adds.
            window.showPanel(QStringLiteral("oplog"));
            shown.clear();
            QVERIFY2(emitExplain(page, name), expected.pageClass);
            // value(0) is an empty string when no page was shown, so a signal without a route
            // fails here without an index error.
            QVERIFY2(shown.value(0) == QLatin1String("AiChatPanel"), qPrintable(name));
        }
    }

    // The sidebar as it is built, before the window's badges follow their pages.
    void sidebarHoldsTheGroupsAndRowsInOrder()
    {
        const Sidebar sidebar;
        const QList<QWidget*> frames = sidebar.findChildren<QWidget*>(QStringLiteral("menu-group"));
        QCOMPARE(frames.size(), kSidebar.size());
        for (qsizetype g = 0; g < kSidebar.size(); ++g) {
            const SidebarGroupRows& expected = kSidebar.at(g);
            QToolButton* heading = nullptr;
            QList<QToolButton*> rows;
            // Sorts the frame's buttons into rows by their role. Of the others, one with a text is
            // the heading, and buttons without a text are passed over.
            for (QToolButton* button : frames.at(g)->findChildren<QToolButton*>()) {
                if (button->property("role") == QLatin1String("item"))
                    rows.append(button);
                else if (!button->text().isEmpty())
                    heading = button;
            }
            QCOMPARE(heading->text(), QStringLiteral("  ") + expected.title);
            // The heading's icon must be drawn in the accent colour of the current theme.
            QVERIFY2(showsIcon(heading, expected.icon, themeColorAccent()), qPrintable(expected.title));
            // The group's id is what its toggle stores.
            const QSet<QString> before = storedGroups();
            heading->click();
            // Takes what was added together with what was removed, so it holds whether the group
            // started open or closed. Going from {diag, file} to {file} gives {diag}, and so does
            // the way back.
            QCOMPARE((storedGroups() - before) + (before - storedGroups()), QSet<QString>{expected.id});
            // The second click puts the stored groups back as they were before the next group is
            // checked.
            heading->click();

            // Must come before the loop, which indexes the expected rows by the position of the
            // real ones.
            QCOMPARE(rows.size(), expected.rows.size());
            for (qsizetype r = 0; r < rows.size(); ++r)
                compareRow(sidebar, rows.at(r), expected.rows.at(r));
        }
        compareRow(sidebar, rowButton(sidebar, kSettingsRow.panelId), kSettingsRow);
        QVERIFY(!frames.first()->isAncestorOf(rowButton(sidebar, kSettingsRow.panelId)));
    }

    // The entries in the order they were added (no command used yet), and each one's id as
    // choosing it records it.
    void paletteNavigatesInOrder()
    {
        MainWindow window;
        QAction* open = window.findChild<ActionManager*>()->action(QStringLiteral("app.command-bar"));
        QStringList titles;
        {
            // The step has to be registered before trigger(), since the titles are read as soon as
            // that returns. The block ends this driver before the loop below makes its own.
            test::ModalDialogDriver driver;
            driver.then([&titles](QDialog* dialog) {
                const QListWidget* list = dialog->findChild<QListWidget*>();
                for (int row = 0; row < list->count(); ++row)
                    titles << list->item(row)->text();
                // Closes the palette without choosing, so no command is recorded as used.
                dialog->reject();
            });
            open->trigger();
        }
        QStringList expected;
        for (const auto& [label, id] : kPalette)
            expected << QStringLiteral("导航  \u203A  切换到: ") + label;
        // Only the leading 16 entries are compared. Whatever the palette lists after the
        // navigation is left open.
        QCOMPARE(titles.mid(0, kPalette.size()), expected);

        for (const auto& [label, id] : kPalette) {
            test::ModalDialogDriver driver;
            // The title is built into the lambda's own copy, so the step does not depend on the
            // loop's bindings.
            driver.then([title = QStringLiteral("导航  \u203A  切换到: ") + label](QDialog* dialog) {
                auto* list = dialog->findChild<QListWidget*>();
                // Found by its text and not by its row, because earlier rounds have already used
                // commands and the list may be in another order.
                const QList<QListWidgetItem*> items = list->findItems(title, Qt::MatchExactly);
                if (!items.isEmpty())
                    emit list->itemActivated(items.first());
            });
            open->trigger();
            // The latest choice must come first in the stored list, as "nav.unlocker" after the
            // first round. This is also what tells "large-files" from "duplicate-files", since
            // both show the same page class in the next check.
            QCOMPARE(QSettings().value(QStringLiteral("commandbar/mru")).toStringList().value(0),
                     QStringLiteral("nav.") + id);
            QCOMPARE(shownPage(window), pageOf(id));
        }
    }

    // With no events yet, the alerts badge follows its page in the plain count's look.
    void alertBadgeFollowsItsPage()
    {
        MainWindow window;
        // The Sidebar is taken from a whole MainWindow, as the role changes only there. A bare one
        // still has "badge".
        BadgeLabel* badge = test::SidebarBadges::find(*window.findChild<Sidebar*>(), QStringLiteral("alerts"));
        QCOMPARE(badge->property("badgeRole").toString(), QStringLiteral("badge-count"));
    }

    void quickOpenMenuOpensItsPages()
    {
        MainWindow window;
        // Direct children only, so a menu belonging to a page or another inner widget is not
        // picked up instead.
        const QMenu* menu = window.findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(menu->title(), QStringLiteral("快速打开"));
        const QList<QAction*> entries = menu->actions();
        // Guards the lookups by index below and catches an entry too many or too few.
        QCOMPARE(entries.size(), kQuickOpen.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i)->text(), kQuickOpen.at(i).first);
            // The operation log is not among the quick-open pages, so an entry that does nothing
            // leaves it showing and fails the comparison, even if its target had been open before.
            window.showPanel(QStringLiteral("oplog"));
            entries.at(i)->trigger();
            QCOMPARE(shownPage(window), pageOf(kQuickOpen.at(i).second));
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestPageTable)
#include "tst_pagetable.moc"
