#pragma once

#include "core/records/SystemMetrics.h"
#include "ui/widgets/PageWidget.h"

#include <QDateTime>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tamberlode {

class ChartWidget;
class HoverIconButton;

// The live monitor: the sampler's figures as four KPI cards and four rolling charts, the
// processes that use the most CPU (or memory), the commit charge against its limit and a
// status line. It listens to the sampler only while it is shown and not paused, so a hidden
// page costs nothing; what it showed last stays on screen.
class MonitorPanel : public PageWidget {
    Q_OBJECT

public:
    explicit MonitorPanel(QWidget* parent = nullptr);

signals:
    void explainMemoryRequested(tamberlode::SystemMetrics m);

public slots:
    void onSampled(const tamberlode::SystemMetrics& m);
    void onTogglePaused();
    void onCopySnapshotClicked();

protected:
    void shown() override;
    void hidden() override;

private:
    void buildLayout();
    QLabel* makeKpiCard(QHBoxLayout* row, const QString& name, const QString& caption);
    QFrame* buildCpuCard();
    QFrame* buildTopProcessCard();
    QHBoxLayout* buildButtonRow();
    ChartWidget* makeChart(const QString& title, const QString& unit, const QColor& color, double maxValue);

    void startListening();
    void stopListening();
    void showKpis(const SystemMetrics& m);
    void showCommit(const SystemMetrics& m);
    void refreshTopProcesses();
    void onExplainClicked();
    QString snapshotText() const;

    QDateTime m_lastSampleTime;
    SystemMetrics m_lastSample; // the one on screen; the snapshot reports it
    bool m_paused = false;

    ChartWidget* m_cpuChart = nullptr;
    ChartWidget* m_memoryChart = nullptr;
    ChartWidget* m_diskChart = nullptr;
    ChartWidget* m_networkChart = nullptr;
    QLabel* m_cpuValue = nullptr;
    QLabel* m_memoryValue = nullptr;
    QLabel* m_diskValue = nullptr;
    QLabel* m_networkValue = nullptr;
    QTableWidget* m_topTable = nullptr;
    QLabel* m_topHint = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    HoverIconButton* m_aiButton = nullptr;
    QLabel* m_commitLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
};

} // namespace tamberlode
