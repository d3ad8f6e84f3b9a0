#pragma once

#include "scanners/LargeFileItem.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QVBoxLayout;
class QThread;

namespace tamberlode {

class HoverIconButton;
class LargeFileModel;
class LargeFileScanner;

// Finds the largest files under a folder on a scan thread of its own, gives each the
// advice of its path, and lets the user filter, copy, explain or recycle them.
class LargeFilePanel : public QWidget {
    Q_OBJECT

public:
    explicit LargeFilePanel(QWidget* parent = nullptr);
    ~LargeFilePanel() override;

signals:
    void explainFileRequested(LargeFileItem item);

private slots:
    void onPickRoot();
    void onStartScan();
    void onCancelScan();
    void onSearchTextChanged(const QString& text);
    void onAdviceFilterChanged(int index);
    void onSelectionChanged();
    void onExplainClicked();
    void onDeleteClicked();
    void onOpenLocationClicked();
    void onCopyPathClicked();
    void onCopyDetailsClicked();
    void onCopySnapshotClicked();
    void onOpenRecycleBinClicked();
    void onScanProgress(int scanned, int hits);
    void onScanFinished(const QList<LargeFileItem>& items, int totalScanned);
    void onScanFailed(const QString& reason);
    void onScanCancelled();

private:
    struct VisibleTotals {
        int visible = 0;
        qint64 sizeBytes = 0;
        qint64 safeBytes = 0;
    };

    void buildUi();
    void buildRootRow(QVBoxLayout* layout);
    void buildFilterRow(QVBoxLayout* layout);
    void buildSummaryBar(QVBoxLayout* layout);
    void buildTable(QVBoxLayout* layout);
    void buildBottomRow(QVBoxLayout* layout);
    QPushButton* addBottomButton(QHBoxLayout* row, QPushButton* button, const QString& text, const QString& toolTip,
                                 const QString& styleSheet);

    void setScanning(bool running);
    void endScanRun();
    void onScanThreadEnded(int run);
    void updateSummary();
    void refreshSummaryBar();
    void updateDetail();
    VisibleTotals visibleTotals() const;
    LargeFileItem selectedItem() const;
    void setStatus(const QString& text, const char* color);
    void stopScan();

    LargeFileModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QLineEdit* m_rootEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QComboBox* m_minSizeBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QComboBox* m_adviceBox = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QPushButton* m_openFolderButton = nullptr;
    QPushButton* m_copyPathButton = nullptr;
    QPushButton* m_copyDetailsButton = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    QPushButton* m_recycleBinButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    HoverIconButton* m_explainButton = nullptr;

    QString m_lastDeletedPath;
    // The running scan. The thread has no parent: one still stuck in a file-system call when
    // the page goes away must finish on its own instead of being destroyed while it runs.
    QPointer<QThread> m_thread;
    QPointer<LargeFileScanner> m_worker;
    int m_scanRun = 0; // tells a late end-of-thread notice of an earlier run from the current one
};

} // namespace tamberlode
