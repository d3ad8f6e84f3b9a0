#pragma once

#include "core/records/ProcessSnapshot.h"
#include "core/records/ToolResult.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tamberlode {

class RefreshStamp;

struct ConsentRequest;
class HoverIconButton;
class ProcessExplorerModel;
class ProcessFilterProxy;
class VisibleRowVerifier;

// The process explorer: the running processes in a sortable table, narrowed by text and by
// cached signature status, a detail card with risk hints for the selected one, the machine's
// commit charge, and the background signature check of the visible rows. Signature
// information is only ever read from the signature cache here; the verify actions fill it.
class ProcessExplorerPanel : public PageWidget {
    Q_OBJECT

public:
    explicit ProcessExplorerPanel(QWidget* parent = nullptr);
    // Cancels a running background verification and waits for it.
    ~ProcessExplorerPanel() override;

signals:
    void explainProcessRequested(tamberlode::ProcessSnapshot snapshot);

private slots:
    void onRefresh();
    void onSearchTextChanged(const QString& text);
    void onSignatureFilterChanged(int index);
    void onSelectionChanged();
    void onExplainClicked();
    void onVerifySignaturesClicked();
    void onVerifyFinished(bool cancelled);
    void onOpenPathClicked();
    void onCopyPathClicked();
    void onSearchOnlineClicked();
    void onVerifySelectedClicked();
    void onCopyDetailsClicked();
    void onCopySnapshotClicked();
    void onKillClicked();
    void onRestartExplorerClicked();
    void onContextMenuRequested(const QPoint& pos);

private:
    void buildUi();
    void buildToolbar(QVBoxLayout* layout);
    void buildTable(QHBoxLayout* body);
    void buildDetailCard(QHBoxLayout* body);
    void buildFooter(QVBoxLayout* layout);
    void buildVerifier();

    ProcessSnapshot selectedSnapshot() const;
    void updateDetailCard(const ProcessSnapshot& snapshot);
    void updateSummary();
    void updateCommitLabel();
    void applyCommitStyle(const char* textColor);
    // Runs the consent dialog and, when granted, ends the process unless its pid has come to
    // name another process meanwhile; nullopt when the user did not agree.
    std::optional<ToolResult> endAfterConsent(const ProcessSnapshot& snapshot, const ConsentRequest& request);
    void startShell(const QString& program);

    ProcessExplorerModel* m_model = nullptr;
    ProcessFilterProxy* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_signatureFilter = nullptr;
    QPushButton* m_refresh = nullptr;
    RefreshStamp* m_refreshStamp = nullptr;
    QLabel* m_commit = nullptr;
    QLabel* m_status = nullptr;

    QFrame* m_card = nullptr;
    QLabel* m_cardTitle = nullptr;
    QLabel* m_cardSubtitle = nullptr;
    QLabel* m_cardPath = nullptr;
    QLabel* m_cardResources = nullptr;
    QLabel* m_cardClues = nullptr;
    QLabel* m_cardHint = nullptr;
    HoverIconButton* m_cardExplain = nullptr;
    QPushButton* m_openPath = nullptr;
    QPushButton* m_copyPath = nullptr;
    QPushButton* m_copyDetails = nullptr;

    QProgressBar* m_progress = nullptr;
    QPushButton* m_snapshot = nullptr;
    QPushButton* m_kill = nullptr;
    QPushButton* m_verify = nullptr;
    HoverIconButton* m_footerExplain = nullptr;
    VisibleRowVerifier* m_verifier = nullptr;
};

} // namespace tamberlode
