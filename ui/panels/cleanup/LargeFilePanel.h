#pragma once

#include "scanners/LargeFileItem.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QVBoxLayout;

namespace tamberlode {

class HoverIconButton;
class LargeFileModel;
class ScanRootRow;

// Finds the largest files under a folder on a scan thread of its own, gives each the
// advice of its path, and lets the user filter, copy, explain or recycle them.
class LargeFilePanel : public PageWidget {
    Q_OBJECT

public:
    explicit LargeFilePanel(QWidget* parent = nullptr);
    ~LargeFilePanel() override;

    // The header's second line, also shown by the file finder while this page is in front.
    static QString subtitle();

signals:
    void explainFileRequested(LargeFileItem item);

private slots:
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

    void updateSummary();
    void refreshSummaryBar();
    void updateDetail();
    VisibleTotals visibleTotals() const;
    LargeFileItem selectedItem() const;

    LargeFileModel* m_model = nullptr;
    std::unique_ptr<ScanRootRow> m_rootRow;
    QSortFilterProxyModel* m_proxy = nullptr;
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
    QString m_unreadableNote; // what the last scan could not read, for the summary bar
    // The last scan's root as given and as it resolved then: a delete checks both again.
    QString m_scanRoot;
    QString m_resolvedScanRoot;
};

} // namespace tamberlode
