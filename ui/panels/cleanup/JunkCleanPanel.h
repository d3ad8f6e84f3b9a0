#pragma once

#include "scanners/JunkCleanTarget.h"
#include "scanners/JunkItem.h"
#include "ui/panels/cleanup/ScanRun.h"
#include "ui/widgets/PageWidget.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tamberlode {

class HoverIconButton;
class JunkModel;

// Finds the junk categories on a scan thread of its own, lists each with its size and the
// rule's advice (safe ones checked), and moves the checked categories to the recycle bin after
// consent. A category can be handed to the AI chat.
class JunkCleanPanel : public PageWidget {
    Q_OBJECT

public:
    explicit JunkCleanPanel(QWidget* parent = nullptr);
    ~JunkCleanPanel() override;

signals:
    void explainJunkRequested(tamberlode::JunkItem item);

private slots:
    void onStartScan();
    void onCancelScan();
    void onSelectAll();
    void onSelectSafe();
    void onSelectNone();
    void onCleanClicked();
    void onAiReview();
    void onExplainClicked();
    void onContextMenuRequested(const QPoint& pos);
    void onOpenRecycleBinClicked();
    void onSelectionChanged();
    void onCheckStateChanged();
    void onScanProgress(const QString& categoryName, int index, int total);
    void onScanFinished(const QList<tamberlode::JunkItem>& items, qlonglong totalBytes);
    void onScanCancelled();

private:
    void buildUi();
    void buildScanRow(QVBoxLayout* layout);
    void buildSummaryBar(QVBoxLayout* layout);
    void buildTable(QVBoxLayout* layout);
    void buildBottomRow(QVBoxLayout* layout);

    JunkItem selectedItem() const;
    void setScanning(bool running);
    void updateButtons();
    void measureCategoriesAtStart();
    void moveToRecycleBin(const QList<JunkItem>& cleanable);
    void reviewItems(const QList<JunkItem>& items);
    void applyReviewReply(const QStringList& sentIds, const QString& reply);
    void applyReviewFailure(const QStringList& sentIds, const QString& message);
    void stopScan();

    JunkModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_selectAllButton = nullptr;
    QPushButton* m_selectSafeButton = nullptr;
    QPushButton* m_selectNoneButton = nullptr;
    QPushButton* m_recycleBinButton = nullptr;
    QPushButton* m_cleanButton = nullptr;
    HoverIconButton* m_aiButton = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_statusLabel = nullptr;

    bool m_reviewing = false; // an AI review request of this page is in flight
    // The categories as they resolved when the scan started, by id: a clean moves only what
    // still lies inside the very folders that were measured.
    QHash<QString, JunkCleanTarget> m_measured;
    ScanRun m_scan;
};

} // namespace tamberlode
