#pragma once

#include "core/records/SystemMetrics.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QToolButton;

namespace tamberlode {

class ActionManager;
class CommandBar;
struct PageRow;
class Sidebar;
class UnlockerManager;
class UpdateBadge;

namespace platform {
class GlobalHotkey;
}

// The frameless top-level window: the sidebar beside one page at a time in the panel stack,
// the window controls floating over the top-right corner, the status bar fed by the resource
// sampler, and the actions, hot keys, tray menu and command palette that reach it all. Every
// way to a page ends in one switch by panel id. Built hidden; the program entry shows it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the page answering to this id; an id no page answers to changes nothing.
    void showPanel(const QString& panelId);
    void bringToFront();
    void repositionFloatingControls();
    void refreshChromeStyles();

private slots:
    void onPanelRequested(const QString& panelId);
    void onAiRequested();
    void onOpenAiSettings();
    void onOpenSettings();
    void onShowCommandBar();
    void onThemeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildStatusBar();
    void buildFloatingControls();
    QToolButton* addFloatingButton(const QString& toolTip);
    void renderFloatingIcons();
    void buildPanels();
    void addPage(const PageRow& row, QWidget* page);
    QWidget* chatPage() const;
    void dropHiddenPages();
    void rebuildPanels();
    void registerActions();
    QMenu* buildQuickOpenMenu();
    void toggleTopmost();
    void showSample(const SystemMetrics& m);

    ActionManager* m_actionManager = nullptr;
    UnlockerManager* m_unlockerManager = nullptr;
    platform::GlobalHotkey* m_windowHotkey = nullptr;
    platform::GlobalHotkey* m_topmostHotkey = nullptr;
    bool m_quitting = false;
    Sidebar* m_sidebar = nullptr;
    QStackedWidget* m_panelStack = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusRight = nullptr;
    QWidget* m_floatingControls = nullptr;
    UpdateBadge* m_updateBadge = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QToolButton* m_askAiButton = nullptr;
    QToolButton* m_minimizeButton = nullptr;
    QToolButton* m_maximizeButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QHash<QString, int> m_panelIndex;
    QString m_currentPanelId;
    CommandBar* m_commandBar = nullptr;
};

} // namespace tamberlode
