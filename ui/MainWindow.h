#pragma once

#include "core/records/SystemMetrics.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QStatusBar;

namespace tamberlode {

class ActionManager;
class UnlockerManager;

// The frameless top-level window: one panel at a time in the panel stack, the status bar fed
// by the resource sampler, and the tray, clipboard watch, NumLock guard and update check
// that live as long as the GUI. Built hidden; the program entry shows it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void bringToFront();

public slots:
    // Shows the panel with this id; an id no panel answers to changes nothing.
    void onPanelRequested(const QString& panelId);

private slots:
    void onThemeChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildStatusBar();
    void registerActions();
    void refreshChromeStyles();
    void showSample(const SystemMetrics& m);

    ActionManager* m_actionManager = nullptr;
    UnlockerManager* m_unlockerManager = nullptr;
    QStackedWidget* m_panelStack = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusLeft = nullptr;
    QLabel* m_statusRight = nullptr;
    QHash<QString, int> m_panelIndex;
    QString m_currentPanelId;
    bool m_quitting = false;
};

} // namespace tamberlode
