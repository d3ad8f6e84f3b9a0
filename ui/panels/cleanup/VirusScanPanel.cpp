/*
 * Runs Windows Defender checks from one page and shows the engine's state, the progress and the
 * threats found. The status probe and the scans share one path: startScan stores the kind in
 * m_kind, connects a new worker and starts it through m_scan, and the worker's signals come back
 * to the slots. Those slots read m_kind through scanning() to send a probe's outcome to the banner
 * and a scan's outcome to the status line, table and log. The start slots set m_scanLabel just
 * before startScan; onFinished uses it, so it must describe the run in progress.
 */
#include "ui/panels/cleanup/VirusScanPanel.h"

#include "core/OperationLogService.h"
#include "gui/ButtonSheets.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "scanners/VirusScanner.h"
#include "ui/panels/cleanup/ScanPageWidgets.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

const QString kProbingText = QStringLiteral("正在检测 Windows Defender 状态…");
// This text and the next serve as button caption and status text, and also as m_scanLabel, so a
// change here also changes what onFinished writes to the operation log.
const QString kQuickScanLabel = QStringLiteral("快速扫描");
const QString kFullScanLabel = QStringLiteral("全盘扫描");

// The picker and whole-machine buttons.
QPushButton* outlineButton(const QString& text, const QString& toolTip, QWidget* page)
{
    QPushButton* button = stylesheet::button(text, stylesheet::browseButton(), page);
    button->setToolTip(toolTip);
    return button;
}

QString busyBarSheet()
{
    return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
        .arg(tokenText(themeColorHover()), tokenText(themeColorAccent()));
}

// Compares with the exact severity words. Other wording, and the dash populateThreats passes for
// an empty severity, gets the normal text colour.
const char* severityColor(const QString& severity)
{
    if (severity == QStringLiteral("严重") || severity == QStringLiteral("高"))
        return themeColorDanger();
    if (severity == QStringLiteral("中"))
        return themeColorWarning();
    if (severity == QStringLiteral("低"))
        return themeColorTextSecondary();
    return themeColorText();
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("未知") : text;
}

// A custom scan takes the default branch and is called just "扫描" while it starts; its path is kept
// in m_scanLabel for the final message.
QString scanName(int kind)
{
    switch (kind) {
    case VirusScanner::QuickScan: return kQuickScanLabel;
    case VirusScanner::FullScan: return kFullScanLabel;
    default: return QStringLiteral("扫描");
    }
}

} // namespace

VirusScanPanel::VirusScanPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
}

// The body runs before the members are destroyed, so m_scan is still intact for the cancel and the
// wait.
VirusScanPanel::~VirusScanPanel()
{
    stopWorker();
}

void VirusScanPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("病毒扫描"),
                                      QStringLiteral("调用系统 Windows Defender 引擎,扫描指定文件或文件夹"), this));

    m_banner = new QLabel(kProbingText, this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setWordWrap(true);
    m_banner->setTextFormat(Qt::PlainText);
    setBannerColors(themeColorBackgroundAlt(), themeColorBorder(), themeColorTextSecondary());
    layout->addWidget(m_banner);

    buildPathRow(layout);
    buildMachineRow(layout);

    m_busyBar = new QProgressBar(this);
    // An equal minimum and maximum of 0 turns the bar into Qt's moving busy indicator, as a
    // Defender run gives no overall percentage here.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(6);
    m_busyBar->setStyleSheet(busyBarSheet());
    m_busyBar->hide();
    layout->addWidget(m_busyBar);

    buildTable(layout);
    buildExplainRow(layout);

    m_status = stylesheet::plainLabel(QString(), QString());
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    stylesheet::showStatus(
        m_status,
        QStringLiteral("选择目标后点「开始扫描」,或用快速/全盘扫描 · 检出项由 Windows Defender 按其策略处置,"
                       "详情可在 Windows 安全中心查看"),
        themeColorTextSecondary());
    layout->addWidget(m_status);
}

void VirusScanPanel::buildPathRow(QVBoxLayout* layout)
{
    auto* row = scanpage::rowLayout(8);
    m_pathEdit = new QLineEdit(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), this);
    m_pathEdit->setObjectName(QStringLiteral("path"));
    m_pathEdit->setPlaceholderText(QStringLiteral("选择要扫描的文件或文件夹"));
    m_pathEdit->setStyleSheet(stylesheet::textField());
    row->addWidget(m_pathEdit, 1);

    m_folderButton = outlineButton(QStringLiteral("文件夹…"), QString(), this);
    m_fileButton = outlineButton(QStringLiteral("文件…"), QString(), this);
    m_startButton = stylesheet::button(QStringLiteral("开始扫描"), stylesheet::startScanButton(), this);
    m_cancelButton = stylesheet::button(QStringLiteral("取消"), stylesheet::cancelScanButton(), this);
    // setBusy later swaps this button with the start button, so one of the two is visible at a
    // time.
    m_cancelButton->hide();
    for (QPushButton* button : {m_folderButton, m_fileButton, m_startButton, m_cancelButton})
        row->addWidget(button);

    connect(m_folderButton, &QPushButton::clicked, this, &VirusScanPanel::onPickFolder);
    connect(m_fileButton, &QPushButton::clicked, this, &VirusScanPanel::onPickFile);
    connect(m_startButton, &QPushButton::clicked, this, &VirusScanPanel::onStartCustomScan);
    connect(m_cancelButton, &QPushButton::clicked, this, &VirusScanPanel::onCancelScan);
    layout->addLayout(row);
}

void VirusScanPanel::buildMachineRow(QVBoxLayout* layout)
{
    auto* row = scanpage::rowLayout(8);
    row->addWidget(
        stylesheet::plainLabel(QStringLiteral("或全机扫描:"), stylesheet::label(themeColorTextSecondary(), 12)));
    m_quickButton = outlineButton(
        kQuickScanLabel, QStringLiteral("扫描 Defender 认定的系统关键区域(内存/启动项/常见感染点),数分钟"), this);
    m_fullButton = outlineButton(kFullScanLabel, QStringLiteral("扫描整机所有文件,可能耗时很久"), this);
    row->addWidget(m_quickButton);
    row->addWidget(m_fullButton);
    row->addStretch();
    connect(m_quickButton, &QPushButton::clicked, this, &VirusScanPanel::onQuickScan);
    connect(m_fullButton, &QPushButton::clicked, this, &VirusScanPanel::onFullScan);
    layout->addLayout(row);
}

void VirusScanPanel::buildTable(QVBoxLayout* layout)
{
    // The five columns are filled by number in populateThreats; a change of their order has to be
    // made in both places.
    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("威胁名"), QStringLiteral("严重度"),
                                        QStringLiteral("Defender 处置"), QStringLiteral("检测时间"),
                                        QStringLiteral("文件")});
    tablestyle::setUpListTable(m_table);
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->horizontalHeader()->setStretchLastSection(true);
    tablestyle::applyTableStyle(m_table);
    // Four widths for five columns: the last one, the file path, stretches over the remaining
    // width.
    const int widths[] = {220, 70, 110, 150};
    for (int column = 0; column < 4; ++column)
        m_table->setColumnWidth(column, widths[column]);
    // onSelectionChanged looks at both the current row and the selection, and either can change
    // without the other, so both signals are connected.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VirusScanPanel::onSelectionChanged);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &VirusScanPanel::onSelectionChanged);
    layout->addWidget(m_table, 1);
}

void VirusScanPanel::buildExplainRow(QVBoxLayout* layout)
{
    auto* row = scanpage::rowLayout(8);
    row->addStretch();
    m_explainButton = stylesheet::button(QStringLiteral("问 AI 详解"), stylesheet::aiButton(), this);
    m_explainButton->setToolTip(QStringLiteral("选中一条威胁,让 AI 解读它是什么、危害与应对"));
    m_explainButton->setEnabled(false);
    row->addWidget(m_explainButton);
    connect(m_explainButton, &QPushButton::clicked, this, &VirusScanPanel::onExplainClicked);
    layout->addLayout(row);
}

// The probe occupies the same single run as a scan: until its thread has ended, the scan slots
// return without starting anything.
void VirusScanPanel::firstShown()
{
    startScan(VirusScanner::StatusProbe);
}

void VirusScanPanel::onPickFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择要扫描的文件夹"),
                                                             m_pathEdit->text(), QFileDialog::ShowDirsOnly);
    // A dismissed dialog returns an empty string, and the typed path then stays as it was.
    if (!folder.isEmpty())
        m_pathEdit->setText(QDir::toNativeSeparators(folder));
}

void VirusScanPanel::onPickFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择要扫描的文件"), m_pathEdit->text());
    if (!file.isEmpty())
        m_pathEdit->setText(QDir::toNativeSeparators(file));
}

void VirusScanPanel::onStartCustomScan()
{
    // Checked here as well as in startScan, because m_scanLabel is written before that call.
    // Without this test a click during a run would relabel that run, and its result would be
    // logged under the wrong target.
    if (m_scan.exists())
        return;
    const QString path = m_pathEdit->text().trimmed();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        stylesheet::showStatus(m_status, QStringLiteral("目标不存在: %1").arg(path), themeColorDanger());
        return;
    }
    // startScan reads and trims the field again. Nothing runs in between that could edit it, so
    // the label and the scanned path are the same text.
    m_scanLabel = path;
    startScan(VirusScanner::CustomPathScan);
}

void VirusScanPanel::onQuickScan()
{
    if (m_scan.exists())
        return;
    m_scanLabel = kQuickScanLabel;
    startScan(VirusScanner::QuickScan);
}

void VirusScanPanel::onFullScan()
{
    if (m_scan.exists())
        return;
    const auto answer = messagebox::exec(
        this, QMessageBox::Question, kFullScanLabel,
        QStringLiteral("全盘扫描会检查整机所有文件,可能耗时数十分钟到数小时,期间可随时取消。\n\n确定开始吗?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The question runs its own event loop: a run may have started meanwhile.
    if (answer != QMessageBox::Yes || m_scan.exists())
        return;
    // Set after the answer, so a declined question leaves the previous label untouched.
    m_scanLabel = kFullScanLabel;
    startScan(VirusScanner::FullScan);
}

void VirusScanPanel::onCancelScan()
{
    // This only asks the worker to stop. The controls stay locked until the worker reports its
    // end, usually through onCancelled, or through onFinished or onFailed if it got there first.
    m_scan.cancel();
}

void VirusScanPanel::startScan(int kind)
{
    if (m_scan.exists())
        return;
    // Stored after the guard, so a refused call cannot change how the current run's signals are
    // interpreted, and before the start, because the slots depend on it.
    m_kind = kind;
    // Only a custom scan receives a path. The worker gets no parent, as ScanRun requires.
    auto* worker =
        new VirusScanner(kind, kind == VirusScanner::CustomPathScan ? m_pathEdit->text().trimmed() : QString());
    // Connected before the start at the end of this method, so that no early report is lost.
    connect(worker, &VirusScanner::heartbeat, this, &VirusScanPanel::onHeartbeat);
    connect(worker, &VirusScanner::fileProgress, this, &VirusScanPanel::onFileProgress);
    connect(worker, &VirusScanner::finished, this, &VirusScanPanel::onFinished);
    connect(worker, &VirusScanner::failed, this, &VirusScanPanel::onFailed);
    connect(worker, &VirusScanner::cancelled, this, &VirusScanPanel::onCancelled);

    // A real scan drops the previous results and locks the controls. The probe leaves the table,
    // the status line and the controls alone and resets just the banner text.
    if (scanning()) {
        m_table->setRowCount(0);
        m_threats.clear();
        m_explainButton->setEnabled(false);
        setBusy(true);
        stylesheet::showStatus(m_status,
                               QStringLiteral("%1 中… (Defender 正在检查,大范围扫描可能较久)").arg(scanName(kind)),
                               themeColorTextSecondary());
    } else {
        // An earlier status may have left the label in rich text mode, so the format is set before
        // the text.
        m_banner->setTextFormat(Qt::PlainText);
        m_banner->setText(kProbingText);
    }
    // The empty callback is allowed: ScanRun tests it before calling, and this page has nothing to
    // do when the thread ends. The three signals are the ways a run can end.
    m_scan.start(worker, this, {}, &VirusScanner::finished, &VirusScanner::failed, &VirusScanner::cancelled);
}

// Tells the kind of the latest run, not whether one is going: m_kind keeps its value after the run
// ends. Use m_scan.exists() for the latter.
bool VirusScanPanel::scanning() const
{
    return m_kind != VirusScanner::StatusProbe;
}

// Covers the inputs and the busy bar only. The explain button follows the table selection through
// onSelectionChanged, so it is not switched here.
void VirusScanPanel::setBusy(bool busy)
{
    m_startButton->setVisible(!busy);
    m_cancelButton->setVisible(busy);
    // The list type is spelled out because the controls are of different classes, and a plain
    // braced list of them has no common type to deduce.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_pathEdit, m_folderButton, m_fileButton, m_quickButton, m_fullButton})
        control->setEnabled(!busy);
    m_busyBar->setVisible(busy);
}

// Replaces the whole style sheet of the banner, so a caller always passes all three theme tokens,
// not just the one that changes.
void VirusScanPanel::setBannerColors(const char* background, const char* border, const char* text)
{
    m_banner->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; color: %3; "
                                           "border-radius: 8px; padding: 8px 12px; font-size: 12px; }")
                                .arg(tokenText(background), tokenText(border), tokenText(text)));
}

// Failure texts carry what Defender or PowerShell printed: shown as typed, never as markup.
void VirusScanPanel::showBannerFailure(const QString& text)
{
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setText(text);
    setBannerColors(themeColorDangerSoft(), themeColorDangerBorder(), themeColorDanger());
}

void VirusScanPanel::applyDefenderStatus(const DefenderStatus& status)
{
    if (!status.available) {
        showBannerFailure(QStringLiteral("系统 Windows Defender 未激活或不可用 (可能已被第三方杀毒软件接管)"));
        return;
    }
    // The banner is rich text for its coloured span; the versions come from a child process.
    const QString signature =
        status.sigdate.isEmpty() ? status.sigver : QStringLiteral("%1 (%2)").arg(status.sigver, status.sigdate);
    // With version "1.2" and date "D" the signature reads "1.2 (D)"; without a date it is the
    // version alone, and with neither it is shown as "未知".
    const QString realtime = QStringLiteral("<span style='color:%1;'>%2</span>")
                                 .arg(tokenText(status.realtime ? themeColorSuccess() : themeColorWarning()),
                                      status.realtime ? QStringLiteral("实时保护 开") : QStringLiteral("实时保护 关"));
    m_banner->setTextFormat(Qt::RichText);
    // The engine and signature texts are escaped because the label now parses markup. `realtime`
    // is built here as markup and must go in unescaped, or its tags would be shown as text.
    m_banner->setText(
        QStringLiteral("Windows Defender · 引擎 %1 · 病毒库 %2 · %3")
            .arg(orUnknown(status.engine).toHtmlEscaped(), orUnknown(signature).toHtmlEscaped(), realtime));
    setBannerColors(themeColorBackgroundAlt(), themeColorBorder(), themeColorText());
}

void VirusScanPanel::onHeartbeat(int elapsedSec)
{
    // During a probe the status line keeps its hint instead of counting seconds.
    if (!scanning())
        return;
    stylesheet::showStatus(
        m_status, QStringLiteral("扫描中… 已用 %1 秒 (Defender 全系统扫描,无法逐文件显示,请稍候)").arg(elapsedSec),
        themeColorTextSecondary());
}

// A total of 0 or less means there is no count, and `currentFile` is shown as a ready message.
// With 3, 40 and "C:/a/b.exe" the line reads "扫描中 3/40 · 当前: b.exe" and the tooltip holds the full
// path.
void VirusScanPanel::onFileProgress(int done, int total, const QString& currentFile)
{
    if (total <= 0) {
        stylesheet::showStatus(m_status, currentFile, themeColorTextSecondary());
        // Removes the path a preceding counted report may have left.
        m_status->setToolTip(QString());
        return;
    }
    // The three values go in through one arg call, so a file name that itself contains "%1" is
    // shown unchanged.
    stylesheet::showStatus(m_status,
                           QStringLiteral("扫描中 %1/%2 · 当前: %3")
                               .arg(QString::number(done), QString::number(total), QFileInfo(currentFile).fileName()),
                           themeColorTextSecondary());
    m_status->setToolTip(currentFile);
}

void VirusScanPanel::onFinished(const DefenderStatus& status, const QList<VirusThreatItem>& threats)
{
    // Done before the controls unlock. m_scan.exists() remains true until the thread has ended, so
    // a start click that comes right after setBusy(false) is ignored and cannot create a second
    // run.
    m_scan.workerEnded();
    // Every finished run carries a fresh status, so a scan updates the banner too.
    applyDefenderStatus(status);
    if (!scanning()) {
        // When Defender is not available the banner has just said so, and the status line keeps
        // its text.
        if (status.available)
            stylesheet::showStatus(m_status, QStringLiteral("Windows Defender 就绪 · 可扫描指定路径,或用快速/全盘扫描"),
                                   themeColorTextSecondary());
        return;
    }
    setBusy(false);
    populateThreats(threats);
    const qsizetype found = threats.size();
    QString detail;
    if (found > 0) {
        detail = QStringLiteral("Defender 检出 %1 个威胁").arg(found);
        stylesheet::showStatus(m_status, QStringLiteral("扫描完成 · Defender 检出 %1 个威胁,已按其策略处置").arg(found),
                               themeColorDanger());
    } else {
        detail = QStringLiteral("未发现威胁");
        stylesheet::showStatus(m_status, QStringLiteral("扫描完成 · 未发现威胁 (%1)").arg(m_scanLabel),
                               themeColorSuccess());
    }
    // Reached by finished scans alone: probes return above, and failed or cancelled scans go to
    // other slots. Found threats do not change the `true`; their number is in the detail text.
    OperationLogService::instance().recordSimple(QStringLiteral("安全"), QStringLiteral("病毒扫描"), m_scanLabel, true,
                                                 detail, QStringLiteral("GUI"));
}

void VirusScanPanel::onFailed(const QString& reason)
{
    m_scan.workerEnded();
    // A failed probe means the engine itself did not answer, which belongs in the banner. A failed
    // scan is reported in the status line and leaves the banner as it was.
    if (!scanning()) {
        showBannerFailure(QStringLiteral("Windows Defender 不可用: %1").arg(reason));
        return;
    }
    setBusy(false);
    stylesheet::showStatus(m_status, QStringLiteral("扫描失败: %1").arg(reason), themeColorDanger());
}

// Has no test for a probe, because the cancel button is visible only in the busy state, which
// startScan sets for real scans. The table stays empty after a cancel, since startScan has already
// cleared it.
void VirusScanPanel::onCancelled()
{
    m_scan.workerEnded();
    setBusy(false);
    stylesheet::showStatus(m_status, QStringLiteral("已取消扫描"), themeColorTextSecondary());
}

// Table row n shows m_threats.at(n), and the explain slots rely on that. Anything that sorts or
// removes rows has to keep the list in the same order.
void VirusScanPanel::populateThreats(const QList<VirusThreatItem>& threats)
{
    m_threats = threats;
    // The rows must exist before setItem is called for them. Setting the count to 0 for an empty
    // list leaves a bare table.
    m_table->setRowCount(int(threats.size()));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const VirusThreatItem& threat = threats.at(row);
        const QString severity = orDash(threat.severity);
        auto* severityItem = new QTableWidgetItem(severity);
        severityItem->setForeground(QColor(severityColor(severity)));
        auto* fileItem = new QTableWidgetItem(threat.file);
        fileItem->setToolTip(threat.file);
        m_table->setItem(row, 0, new QTableWidgetItem(threat.name));
        m_table->setItem(row, 1, severityItem);
        m_table->setItem(row, 2, new QTableWidgetItem(orDash(threat.action)));
        m_table->setItem(row, 3, new QTableWidgetItem(threat.time));
        m_table->setItem(row, 4, fileItem);
    }
}

// The current cell can remain after its row was deselected, so a selection is required as well.
// The bounds cover -1, meaning no current row, and moments when the table and m_threats differ in
// length, as while startScan clears them one after the other.
void VirusScanPanel::onSelectionChanged()
{
    const int row = m_table->currentRow();
    m_explainButton->setEnabled(row >= 0 && row < m_threats.size() && m_table->selectionModel()->hasSelection());
}

void VirusScanPanel::onExplainClicked()
{
    const int row = m_table->currentRow();
    // Sends the stored threat, not the cell texts, so an empty severity or action goes out empty
    // and not as the dash the table shows.
    if (row >= 0 && row < m_threats.size())
        emit explainThreatRequested(m_threats.at(row));
}

// A run still going when the page goes away is asked to stop and given a bounded wait; a
// thread still inside one Defender call after it ends on its own (its thread has no parent).
void VirusScanPanel::stopWorker()
{
    m_scan.stop("VirusScanPanel");
}

} // namespace tamberlode
