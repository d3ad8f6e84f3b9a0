#pragma once

#include "core/records/NetConnection.h"
#include "core/records/SystemMetrics.h"
#include "ui/widgets/PageWidget.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tamberlode {

class RefreshStamp;

class ChartWidget;
class HoverIconButton;
class NetFilterProxy;
class NetMonitorModel;

// The page "network": every TCP connection and UDP endpoint with its owning process and risk,
// four counts and a risk banner over the rows the search and the protocol filter leave, and
// the machine's download and upload rates while the page is on screen. The executables behind
// active connections that the signature cache does not know yet are verified in the
// background, so that the risk rule has their signatures.
class NetMonitorPanel : public PageWidget {
    Q_OBJECT

public:
    explicit NetMonitorPanel(QWidget* parent = nullptr);
    ~NetMonitorPanel() override;

signals:
    void explainConnectionRequested(tamberlode::NetConnection conn);

protected:
    void shown() override;
    void hidden() override;

private slots:
    void onRefresh();
    void onSearchTextChanged(const QString& text);
    void onProtocolFilterChanged(int index);
    void onSelectionChanged();
    void onSampled(const tamberlode::SystemMetrics& m);
    void onSignatureVerifyFinished();
    void onExplainClicked();
    void onCopyClicked();
    void onCopySnapshotClicked();
    void onOpenProcessLocationClicked();
    void onContextMenuRequested(QPoint pos);
    void onKillProcessRequested();

private:
    void buildUi();
    QWidget* buildToolbar();
    QWidget* buildCards();
    QWidget* buildTraffic();
    void buildTable();
    QWidget* buildBanner();
    QWidget* buildFooter();

    NetConnection selectedConnection() const;
    void updateSummary();
    void updateCardsAndAlert();
    void setAlertStyle(bool alert);
    void setSelectionButtonsEnabled(bool copy, bool openLocation, bool explain);
    void applyCachedSignatures();
    QString exePathForPid(quint32 pid) const;
    void rebuildExePathCache();
    void launchSignatureVerify();

    NetMonitorModel* m_model = nullptr;
    NetFilterProxy* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_protocol = nullptr;
    QPushButton* m_refreshButton = nullptr;
    RefreshStamp* m_refreshStamp = nullptr;
    QLabel* m_status = nullptr;

    QLabel* m_activeValue = nullptr;
    QLabel* m_establishedValue = nullptr;
    QLabel* m_udpValue = nullptr;
    QLabel* m_suspiciousValue = nullptr;

    QLabel* m_downloadLabel = nullptr;
    QLabel* m_uploadLabel = nullptr;
    ChartWidget* m_downloadChart = nullptr;
    ChartWidget* m_uploadChart = nullptr;

    QFrame* m_alertFrame = nullptr;
    QLabel* m_alertIcon = nullptr;
    QLabel* m_alertTitle = nullptr;
    QLabel* m_alertDetail = nullptr;

    QPushButton* m_openLocationButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    HoverIconButton* m_explainButton = nullptr;

    // The rows of the last successful refresh, paths and signature statuses completed here.
    QList<NetConnection> m_connections;
    // Every process's executable at the last successful refresh; absent before the first.
    std::optional<QHash<quint32, QString>> m_exePathByPid;
    QFutureWatcher<void> m_verifyWatcher;
};

} // namespace tamberlode
