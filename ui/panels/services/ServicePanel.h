#pragma once

#include "core/records/ServiceItem.h"
#include "core/records/ToolResult.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tamberlode {

class HoverIconButton;
class ServiceModel;

// The Windows services: a searchable, sortable list counted in five cards; start, stop and
// start type of the selected service after consent, each attempt in the operation log; a
// detail card with the dependencies both ways; reports for the clipboard.
class ServicePanel : public QWidget {
    Q_OBJECT

public:
    explicit ServicePanel(QWidget* parent = nullptr);

signals:
    void explainServiceRequested(tamberlode::ServiceItem item);

private slots:
    void onRefresh();
    void onSearchTextChanged(const QString& text);
    void onSelectionChanged();
    void onStartClicked();
    void onStopClicked();
    void onSetStartType(tamberlode::ServiceStartType type);
    void onExplainClicked();
    void onCopySnapshotClicked();
    void onOpenLocationClicked();
    void onCopyDetailsClicked();
    void onDependencyActivated(QTreeWidgetItem* item, int column);

private:
    void buildCardRow(QVBoxLayout* layout);
    void buildSearchRow(QVBoxLayout* layout);
    void buildTable();
    void buildActionRow(QVBoxLayout* layout);
    void buildStartTypeButton();
    QFrame* makeSummaryCard(const QString& title, QLabel*& valueLabel, const QString& hint, const char* valueColor);
    QWidget* buildDetailCard();

    ServiceItem selectedService() const;
    void updateSummaryCards();
    void updateSummary();
    void updateActionButtons();
    void updateDetailCard(const ServiceItem& s);
    void addDependencyGroup(const QString& title, const QStringList& names);
    void jumpToService(const QString& name);
    QList<ServiceItem> visibleServices() const;

    // Consent, the service call, its record and what the user sees; `change` runs only after consent.
    void changeService(const ServiceItem& s, const QString& actionId, const QString& title, const QString& summary,
                       const std::function<ToolResult()>& change);
    void recordServiceAction(const QString& actionId, const QString& title, const ServiceItem& s,
                             const ToolResult& result);

    ServiceModel* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;
    QTableView* table = nullptr;
    QLineEdit* searchEdit = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QToolButton* startTypeButton = nullptr;
    QPushButton* copySnapshotButton = nullptr;
    HoverIconButton* explainButton = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* visibleCountLabel = nullptr;
    QLabel* runningCountLabel = nullptr;
    QLabel* stoppedCountLabel = nullptr;
    QLabel* disabledCountLabel = nullptr;
    QLabel* pendingCountLabel = nullptr;
    QSplitter* splitter = nullptr;

    QLabel* detailHintLabel = nullptr;
    QWidget* detailContent = nullptr;
    QLabel* detailTitleLabel = nullptr;
    QLabel* detailKeyLabel = nullptr;
    QLabel* detailStateLabel = nullptr;
    QLabel* detailDescriptionLabel = nullptr;
    QLabel* detailPathLabel = nullptr;
    QPushButton* openLocationButton = nullptr;
    QPushButton* copyDetailsButton = nullptr;
    QTreeWidget* dependencyTree = nullptr;
};

} // namespace tamberlode
