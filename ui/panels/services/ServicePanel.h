/*
 * Declares the page as one QWidget subclass: private slots receive user actions, the build
 * functions set up the widgets, and the update functions refresh cards, buttons and detail card.
 * They share the widget pointers kept as members, so building has to come before updating. Work on
 * a service is passed to changeService() as a callable yielding a ToolResult, the type
 * recordServiceAction() also takes. As with other widgets, its methods belong on the GUI thread.
 */
#pragma once

#include "core/records/ServiceItem.h"
#include "core/records/ToolResult.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

#include <functional>

// Forward declarations suffice because the header uses these types only through pointers; code
// that dereferences one needs its full header.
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

class RefreshStamp;

class HoverIconButton;
class ServiceModel;

// The Windows services: a searchable, sortable list counted in five cards; start, stop and
// start type of the selected service after consent, each attempt in the operation log; a
// detail card with the dependencies both ways; reports for the clipboard.
class ServicePanel : public PageWidget {
    Q_OBJECT

public:
    // A non-null parent owns the panel and deletes it; with null, the creator must.
    explicit ServicePanel(QWidget* parent = nullptr);

signals:
    // The type is written with its namespace because moc records the signature as text, and
    // string-based connections compare that text.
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
    // `valueLabel` is a reference to a pointer, so one call can return the frame and also set a
    // member such as m_runningCountLabel.
    QFrame* makeSummaryCard(const QString& title, QLabel*& valueLabel, const QString& hint, const char* valueColor);
    QWidget* buildDetailCard();

    // Returns a value, so the caller's item doesn't dangle when the model's rows are replaced.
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

    // Null until assigned. No destructor is declared here, so freeing these objects with the page
    // depends on Qt parents.
    ServiceModel* m_model = nullptr;
    // Proxy rows number the filtered, sorted view: proxy row 0 may be source row 7, so indexes
    // need mapToSource() before they address the model.
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_refreshButton = nullptr;
    RefreshStamp* m_refreshStamp = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QToolButton* m_startTypeButton = nullptr;
    QPushButton* m_copySnapshotButton = nullptr;
    HoverIconButton* m_explainButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_visibleCountLabel = nullptr;
    QLabel* m_runningCountLabel = nullptr;
    QLabel* m_stoppedCountLabel = nullptr;
    QLabel* m_disabledCountLabel = nullptr;
    QLabel* m_pendingCountLabel = nullptr;
    QSplitter* m_splitter = nullptr;

    QLabel* m_detailHintLabel = nullptr;
    QWidget* m_detailContent = nullptr;
    QLabel* m_detailTitleLabel = nullptr;
    QLabel* m_detailKeyLabel = nullptr;
    QLabel* m_detailStateLabel = nullptr;
    QLabel* m_detailDescriptionLabel = nullptr;
    QLabel* m_detailPathLabel = nullptr;
    QPushButton* m_openLocationButton = nullptr;
    QPushButton* m_copyDetailsButton = nullptr;
    QTreeWidget* m_dependencyTree = nullptr;
};

} // namespace tamberlode
