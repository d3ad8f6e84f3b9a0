#pragma once

#include "core/records/UninstallEntry.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tamberlode {

class RefreshStamp;

class HoverIconButton;
class UninstallFilterProxy;
class UninstallModel;

// The page "uninstaller": the installed programs by size with the local uninstall advice,
// search and advice filters, a summary, two clipboard reports, the install folder, the
// uninstall command, and the program's own uninstaller started after the user's consent.
// The page never changes the system itself; the uninstaller runs on its own.
class UninstallPanel : public PageWidget {
    Q_OBJECT

public:
    explicit UninstallPanel(QWidget* parent = nullptr);

signals:
    void explainSoftwareRequested(tamberlode::UninstallEntry entry);

private slots:
    void onRefresh();
    void onSearchTextChanged(const QString& text);
    void onAdviceFilterChanged(int index);
    void onHideSystemToggled(bool hide);
    void onSelectionChanged();
    void onAiReview();
    void onExplainClicked();
    void onContextMenuRequested(const QPoint& pos);
    void onOpenLocationClicked();
    void onCopyCommandClicked();
    void onCopyDetailsClicked();
    void onCopySnapshotClicked();
    void onUninstallClicked();

private:
    QWidget* buildToolbar();
    QWidget* buildSummaryBar();
    void buildTable();
    QWidget* buildActionRow();
    QWidget* buildAdviceStrip();
    void connectFilters();

    UninstallEntry selectedEntry() const;
    void updateActionButtons();
    void updateSummary();
    void updateDetailCard();
    QString snapshotReport() const;

    // One AI review request for the items; the verdicts land in the model's review column.
    void reviewItems(const QList<UninstallEntry>& items);
    void onReviewReply(const QStringList& ids, const QString& reply);
    void onReviewFailed(const QStringList& ids, const QString& message);

    UninstallModel* m_model = nullptr;
    UninstallFilterProxy* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QComboBox* m_adviceCombo = nullptr;
    QCheckBox* m_hideSystemCheck = nullptr;
    QPushButton* m_refreshButton = nullptr;
    RefreshStamp* m_refreshStamp = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QPushButton* m_openLocationButton = nullptr;
    QPushButton* m_copyCommandButton = nullptr;
    QPushButton* m_copyDetailsButton = nullptr;
    QPushButton* m_copySnapshotButton = nullptr;
    QPushButton* m_uninstallButton = nullptr;
    HoverIconButton* m_aiReviewButton = nullptr;
    bool m_reviewing = false;
};

} // namespace tamberlode
