#pragma once

#include "services/AlertEvent.h"
#include "ui/widgets/PageWidget.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSortFilterProxyModel;
class QTimer;
class QVBoxLayout;

namespace tamberlode {

class AlertModel;
class HoverIconButton;

// The alert stream as cards, newest at the bottom, under four metric cards: filter by level,
// source and suspicion, pause and replay, read, copy and explain one event's clue, ignore one
// event and restore it. The alert watches run while the page is shown.
class AlertPanel : public PageWidget {
    Q_OBJECT

public:
    explicit AlertPanel(QWidget* parent = nullptr);

signals:
    void explainAlertRequested(tamberlode::AlertEvent event);

protected:
    void shown() override;
    void hidden() override;

private slots:
    void onAlertReceived(const tamberlode::AlertEvent& event);
    void onWorkerFailed(const QString& reason);
    void onTypeFilterChanged(int index);
    void onSourceFilterChanged(int index);
    void onSuspiciousToggled(bool on);
    void onPauseClicked();
    void onClearClicked();
    void onCopySnapshotClicked();
    void onRestoreIgnoredClicked();
    void onCopyClueClicked();
    void onExplainClicked();
    void onSelectionChanged();

private:
    void buildFilterRow(QVBoxLayout* layout);
    void buildMetricRow(QVBoxLayout* layout);
    void buildCardList(QVBoxLayout* layout);
    void buildBottomBar(QVBoxLayout* layout);
    QLabel* makeMetricCard(const QString& title, const char* dotColor, QHBoxLayout* row);
    QFrame* makeAlertCard(const AlertEvent& event, int row);
    QWidget* makeEmptyCard();
    void addCard(QWidget* card);

    void rebuildCards(bool keepScroll);
    void updateMetrics();
    void updateStatus();
    void showDetail(const AlertEvent& event);
    void resetDetail();
    void selectRow(int row);
    void locateAlert(int row);
    void ignoreAlert(int row);
    void scheduleRefresh();
    void onRefreshTimeout();
    void onModelRowsRemoved(int first, int last);
    void rebuildIfRowsMoved();
    void refilter();
    AlertEvent selectedEvent() const;

    AlertModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    bool m_paused = false;
    QList<AlertEvent> m_pauseBuffer;
    int m_selectedRow = -1;
    AlertEvent m_lastIgnored;
    bool m_hasIgnored = false;
    // The built cards name model rows; set when rows went away under them.
    bool m_cardsStale = false;
    // The list sticks to its bottom until the user scrolls, so late layout keeps it there.
    bool m_followBottom = false;
    QTimer* m_refreshTimer = nullptr;

    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    QCheckBox* m_suspiciousCheck = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QLabel* m_criticalValue = nullptr;
    QLabel* m_warningValue = nullptr;
    QLabel* m_infoValue = nullptr;
    QLabel* m_stateValue = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_cardContainer = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_clueButton = nullptr;
    HoverIconButton* m_aiButton = nullptr;
};

} // namespace tamberlode
