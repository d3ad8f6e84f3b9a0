#pragma once

#include "scanners/DefenderStatus.h"
#include "scanners/VirusThreatItem.h"
#include "ui/panels/cleanup/ScanRun.h"
#include "ui/widgets/PageWidget.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace tamberlode {

// Shows Windows Defender's state and runs its quick, full or custom scans, one worker on a
// thread of its own at a time; lists the threats of the last finished scan, logs each
// finished scan and hands a selected threat to the AI chat.
class VirusScanPanel : public PageWidget {
    Q_OBJECT

public:
    explicit VirusScanPanel(QWidget* parent = nullptr);
    ~VirusScanPanel() override;

signals:
    void explainThreatRequested(tamberlode::VirusThreatItem item);

protected:
    void firstShown() override;

private slots:
    void onPickFolder();
    void onPickFile();
    void onStartCustomScan();
    void onQuickScan();
    void onFullScan();
    void onCancelScan();
    void onSelectionChanged();
    void onExplainClicked();
    // The worker's reports, queued onto this page's thread.
    void onHeartbeat(int elapsedSec);
    void onFileProgress(int done, int total, const QString& currentFile);
    void onFinished(const tamberlode::DefenderStatus& status, const QList<tamberlode::VirusThreatItem>& threats);
    void onFailed(const QString& reason);
    void onCancelled();

private:
    void buildUi();
    void buildPathRow(QVBoxLayout* layout);
    void buildMachineRow(QVBoxLayout* layout);
    void buildTable(QVBoxLayout* layout);
    void buildExplainRow(QVBoxLayout* layout);

    void startScan(int kind);
    bool scanning() const;
    void setBusy(bool busy);
    void setBannerColors(const char* background, const char* border, const char* text);
    void showBannerFailure(const QString& text);
    void applyDefenderStatus(const DefenderStatus& status);
    void populateThreats(const QList<VirusThreatItem>& threats);
    void stopWorker();

    QLabel* m_banner = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_folderButton = nullptr;
    QPushButton* m_fileButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_quickButton = nullptr;
    QPushButton* m_fullButton = nullptr;
    QProgressBar* m_busyBar = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_explainButton = nullptr;
    QLabel* m_status = nullptr;

    ScanRun m_scan;
    int m_kind = 0;
    QString m_scanLabel;
    QList<VirusThreatItem> m_threats;
};

} // namespace tamberlode
