#pragma once

#include "services/FileUnlockService.h"
#include "ui/widgets/PageWidget.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace tamberlode {

class DropBrokerService;
class DropZone;
class ProcessTableModel;
class ProcessTableView;
class UnlockerManager;

// The file unlocker: files and folders dropped, picked or relayed by the drop host become the
// target list, the manager finds the processes that hold them, and the page offers the polite
// close, the force kill and the delete on reboot. All system work goes through the manager;
// the page keeps the targets, the check flags and its own log of the manager's lines.
class UnlockerPanel : public PageWidget {
    Q_OBJECT

public:
    UnlockerPanel(UnlockerManager* manager, QWidget* parent = nullptr);

protected:
    void firstShown() override;

private:
    void applyStyle();
    void buildHeader(QVBoxLayout* layout);
    void buildChipRow(QVBoxLayout* layout);
    void buildTable(QVBoxLayout* layout);
    void buildActions(QVBoxLayout* layout);
    void buildLog(QVBoxLayout* layout);
    void connectSignals();
    void startBroker();

    void startQuery(const QStringList& paths);
    void onProcessesUpdated(const QList<ProcessInfo>& procs);
    void onQueryFailed(const QString& reason);
    void onCheckedCountChanged(int count);
    void onToggleAll();
    void onForceKill();
    void onDeleteOnReboot();
    void onOpenLocation();
    void onCopyPaths();
    void onCopyReport();
    void onClearLog();

    void appendLog(const QString& message, int level);
    void updateClearLogEnabled();
    void rebuildChips();
    QWidget* makeChip(const QString& path);
    void removePath(const QString& path);

    void setTableTitle(const QString& text);
    bool confirm(const QString& title, const QString& text);
    QString pageLogText() const;

    UnlockerManager* m_manager = nullptr;
    DropBrokerService* m_broker = nullptr;
    QStringList m_targetPaths;
    QStringList m_removedPaths;

    ProcessTableModel* m_model = nullptr;
    DropZone* m_dropZone = nullptr;
    QWidget* m_chipClip = nullptr;
    QWidget* m_chipRow = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QLabel* m_tableTitle = nullptr;
    QToolButton* m_toggleAll = nullptr;
    ProcessTableView* m_table = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_openLocation = nullptr;
    QPushButton* m_copyPaths = nullptr;
    QPushButton* m_copyReport = nullptr;
    QPushButton* m_closeHandles = nullptr;
    QPushButton* m_forceKill = nullptr;
    QPushButton* m_deleteOnReboot = nullptr;
    QPushButton* m_clearLog = nullptr;
    QTextEdit* m_log = nullptr;
};

} // namespace tamberlode
