#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tamberlode {

class MainWindow;
class Sidebar;
class UnlockerManager;

// The pages the window names itself: the first one shown, the one every explain route and the
// ask-AI button open, and the one of the settings button and the AI settings entries.
extern const QString kStartPanelId;
extern const QString kChatPanelId;
extern const QString kSettingsPanelId;

// What a page's factory and connections are given by the build under way.
struct PageContext {
    MainWindow* window = nullptr;
    QWidget* parent = nullptr; // the panel stack, so the page is not moved into it afterwards
    UnlockerManager* unlockerManager = nullptr;
    QWidget* chat = nullptr; // the chat page of this build; its row comes before every explaining one
};

// A collapsible group of the sidebar; its rows are the pages that name it.
struct SidebarGroup {
    QString id = {};
    QString title = {};
    QString iconPath = {};
};

// A page's sidebar row. The position orders the rows across all groups; a row without a group
// is the settings row below them. A badge role gives the row a badge with the initial text.
struct SidebarPlace {
    QString groupId = {};
    int position = 0;
    QString label = {};
    QString iconPath = {};
    QString badgeRole = {};
    QString badgeText = {};
};

// A navigation entry of the command palette, for the page's own id or for one of its aliases.
struct PaletteEntry {
    int position = 0;
    QString label = {};
    QString alias = {};

    QString panelId(const QString& pageId) const { return alias.isEmpty() ? pageId : alias; }
};

// An entry of the tray's quick-open menu; position 0 keeps the page out of it.
struct QuickOpenPlace {
    int position = 0;
    QString label = {};
};

// How the window builds a page and routes its explain signal. Both are made from the one page
// type a row names (PageTable.cpp: page<…>, explainingPage<…>), so a row cannot pair the factory
// of one page with the explain signal or the prompt builder of another.
struct PageType {
    QWidget* (*create)(const PageContext& context) = nullptr;
    // The page's explain signal into the chat, through the row's prompt builder; null for a
    // page that explains nothing.
    void (*routeExplain)(const PageContext& context, QWidget* page) = nullptr;
};

// One page of the window: everything the window's stack, the sidebar, the command palette,
// the tray menu and the tests know of it. Adding a page is one row plus the page's own files.
// Every member has a default, so a row names only what its page has.
struct PageRow {
    QString id = {};
    QStringList aliasIds = {}; // further ids the page answers to
    SidebarPlace sidebar = {};
    QList<PaletteEntry> palette = {};
    QuickOpenPlace quickOpen = {};
    PageType type = {};
    // The sidebar badge that follows the page's model; null for none.
    void (*followBadge)(Sidebar* sidebar, QWidget* page, const QString& panelId) = nullptr;
};

class PageTable {
public:
    // In the stack's order, which builds the chat before the pages that explain into it.
    static const QList<PageRow>& rows();
    static const QList<SidebarGroup>& sidebarGroups();
    // The rows of one sidebar group in display order; the empty id gives the settings row.
    static QList<const PageRow*> sidebarRows(const QString& groupId);
    // (panel id, label) in the palette's order.
    static QList<std::pair<QString, QString>> paletteNavigation();
    // (panel id, label) in the tray menu's order.
    static QList<std::pair<QString, QString>> quickOpen();
};

} // namespace tamberlode
