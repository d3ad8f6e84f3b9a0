#pragma once

#include "core/records/StartupItem.h"
#include "ui/widgets/PageWidget.h"

#include <QFutureWatcher>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace tamberlode {

class RefreshStamp;

class HoverIconButton;
class StartupFilterProxy;
class StartupModel;
class VisibleRowVerifier;

// The page "startup": the startup items of one category (Run keys, auto-start services,
// scheduled tasks, shell extensions) as cards, listed in the background, with local advice,
// switches for Run keys, batch changes after one question and undo records for each change.
class StartupPanel : public PageWidget {
    Q_OBJECT

public:
    explicit StartupPanel(QWidget* parent = nullptr);
    ~StartupPanel() override;

    // The advice sentence and the start-up impact label of an item; `row` is its model row.
    static QString adviceText(const StartupItem& item);
    static QString impactText(const StartupItem& item, int row);

    void setCategory(int source);
    StartupItem selectedItem() const;
    void selectRow(int row);
    // Selects the row, then shows the item's details in a modal dialog when it has a name.
    void showDetailDialog(int row);

signals:
    void explainStartupRequested(tamberlode::StartupItem item);

private slots:
    void onRefresh();
    void onSearchTextChanged(const QString& text);
    void onSelectionChanged();
    void onExplainClicked();
    void onToggleEnabled(int row, const tamberlode::StartupItem& item, bool newEnabled);
    void onVerifySignaturesClicked();
    void onVerifyFinished();
    void onEnumFinished();
    void onApplyAdviceClicked();
    void onRestoreDefaultsClicked();
    void onOpenLocationClicked();
    void onCopyCommandClicked();
    void onCopyDetailsClicked();
    void onCopySnapshotClicked();

private:
    void buildUi();
    QWidget* buildCategoryRow();
    QWidget* buildSearchRow();
    void buildCardArea();
    QWidget* buildActionRow();
    void buildVerifier();
    void updateCategoryButtons();
    void showScanning();
    void clearCards();
    void rebuildCards();
    QWidget* buildCard(const StartupItem& item, int row);
    QWidget* buildCardToggle(const StartupItem& item, int row, QWidget* parent);
    struct IconTileSize {
        int tile;
        int icon;
        int radius;
        int letterPixels;
    };
    QLabel* buildIconTile(const StartupItem& item, const IconTileSize& size, QWidget* parent);
    QHBoxLayout* buildDetailHeader(const StartupItem& item, QWidget* dialog);
    QIcon iconFor(const StartupItem& item);
    void updateSummary();
    void updateSelectionButtons();
    void onSuspiciousToggled(bool checked);

    // Model rows of the visible cards, in view order.
    QList<int> visibleModelRows() const;
    void runBatch(bool enable);

    StartupModel* m_model = nullptr;
    StartupFilterProxy* m_proxy = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_refreshButton = nullptr;
    RefreshStamp* m_refreshStamp = nullptr;
    QCheckBox* m_suspiciousCheck = nullptr;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_cardContainer = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_summaryLabel = nullptr;
    HoverIconButton* m_explainButton = nullptr;
    QPushButton* m_openLocationButton = nullptr;
    QPushButton* m_copyCommandButton = nullptr;
    QPushButton* m_copyDetailsButton = nullptr;
    QPushButton* m_copySnapshotButton = nullptr;
    QPushButton* m_verifyButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_applyAdviceButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
    int m_selectedRow = -1;
    VisibleRowVerifier* m_verifier = nullptr;
    QHash<QString, QIcon> m_iconCache;
    QFutureWatcher<StartupEnumResult> m_enumWatcher;
    bool m_refreshPending = false;
    int m_currentSource = StartupSourceRunKey;
    QList<QPushButton*> m_categoryButtons;
};

} // namespace tamberlode
