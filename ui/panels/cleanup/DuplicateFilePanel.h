#pragma once

#include "scanners/DuplicateFileItem.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QVBoxLayout;

namespace tamberlode {

class DuplicateFileModel;
class ScanRootRow;

// Finds files of identical content under a folder on a scan thread of its own and moves
// exactly the copies the user selects to the recycle bin after consent.
class DuplicateFilePanel : public PageWidget {
    Q_OBJECT

public:
    explicit DuplicateFilePanel(QWidget* parent = nullptr);
    ~DuplicateFilePanel() override;

    // The header's second line, also shown by the file finder while this page is in front.
    static QString subtitle();

private slots:
    void onStartScan();
    void onCancelScan();
    void onSearchTextChanged(const QString& text);
    void onSelectionChanged();
    void onDeleteClicked();
    void onOpenLocationClicked();
    void onOpenRecycleBinClicked();
    void onCopyPathClicked();
    void onScanProgress(int scanned, int dupFiles);
    void onScanFinished(const QList<DuplicateFileItem>& items, int totalScanned, int groupCount);
    void onScanFailed(const QString& reason);
    void onScanCancelled();

private:
    void buildUi();
    void buildRootRow(QVBoxLayout* layout);
    void buildSummaryBar(QVBoxLayout* layout);
    void buildTable(QVBoxLayout* layout);
    void buildBottomRow(QVBoxLayout* layout);

    QList<int> selectedModelRows() const;
    QStringList selectedPaths() const;

    DuplicateFileModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    std::unique_ptr<ScanRootRow> m_rootRow;
    QLineEdit* m_searchEdit = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QString m_unreadableNote; // what the running scan could not read, for the summary bar
    // The last scan's root as given and as it resolved then: a delete checks both again.
    QString m_scanRoot;
    QString m_resolvedScanRoot;
    QTableView* m_table = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_openLocationButton = nullptr;
    QPushButton* m_copyPathButton = nullptr;
    QPushButton* m_recycleBinButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};

} // namespace tamberlode
