/*
 * Shows live CPU, memory, disk and network figures as cards and charts, with the processes that
 * use the most CPU or memory. While the page listens, samples from MonitorService enter through
 * onSampled, which stores the sample, feeds the charts, rewrites the texts and reloads the process
 * table. Showing the page starts the listening unless it is paused; pausing or hiding stops it.
 * The stored sample and the filled table stay behind when listening stops, and the copied snapshot
 * is put together from them.
 */
#include "ui/panels/tools/MonitorPanel.h"

#include "core/DisplayFormatters.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "guiservices/MonitorService.h"
#include "services/ProcessService.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/PanelHeader.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tamberlode {

namespace {

// The page's status line: 12 px.
constexpr stylesheet::StatusLook kStatusLook{12, false};

// An upper limit; with fewer processes the table has fewer rows.
constexpr int kTopProcessRows = 6;
constexpr double kBytesPerMb = 1024.0 * 1024.0;

const QString kPausedText = QStringLiteral("采样已暂停 · 图表保持最后一次数据");
const QString kCommitTooltip = QStringLiteral(
    "提交内存(Commit Charge)是操作系统的「承诺计数器」——所有进程已申请、OS 保证供得出的虚拟内存总和(上限 = "
    "物理内存 + 页面文件)。\n\n"
    "它不是物理占用, 无法像缓存那样「清理」: 只随进程释放/退出下降, 重启重置。第三方「内存清理」只是把数据挪到"
    "更慢的页面文件, 数字假降很快爬回, 反而拖慢系统。\n\n"
    "真正要警惕的是它逼近上限——此时新内存分配会失败, 程序可能静默崩溃。");

// One decimal and the sign, so 12.34 becomes "12.3%".
QString cpuText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}
// Rounds to a whole number and leaves out the percent sign, which the callers' format strings
// supply: 74.6 gives "75".
QString wholePercent(double percent)
{
    return QString::number(percent, 'f', 0);
}

// Both arguments go into rich text unchanged, so a caller with text from outside has to escape it
// first. Filling both places in one arg call keeps a sequence such as %2 inside the heading from
// being replaced in turn.
QString hintHtml(const QString& heading, const QString& line)
{
    return QStringLiteral("<b>%1</b><br><span style='font-size:12px;'>%2</span>").arg(heading, line);
}

// Falls back from the reported name to the file name of the path, and then to a fixed text, so the
// cell is never blank.
QString processName(const ProcessSnapshot& p)
{
    if (!p.name.isEmpty())
        return p.name;
    const QString file = QFileInfo(p.exePath).fileName();
    return file.isEmpty() ? QStringLiteral("(未知进程)") : file;
}

// A negative percentage stands for a process without a CPU reading yet. It shows as a dash, so it
// can't be mistaken for an idle process at 0.0%.
QString processCpu(const ProcessSnapshot& p)
{
    return p.cpuPercent < 0 ? QStringLiteral("—") : cpuText(p.cpuPercent);
}

QString processMemory(const ProcessSnapshot& p)
{
    // No reported working set gives a dash rather than "0.0 MB".
    if (p.workingSetBytes < 1)
        return QStringLiteral("—");
    const double mb = double(p.workingSetBytes) / kBytesPerMb;
    // Small values keep one decimal and larger ones drop it: 52428800 bytes show as "50.0 MB",
    // 157286400 bytes as "150 MB".
    return QString::number(mb, 'f', mb < 100 ? 1 : 0) + QStringLiteral(" MB");
}

// The caller passes the item to setItem, which makes the table its owner. The colour comes as the
// text the theme functions return.
QTableWidgetItem* cell(const QString& text, const char* color)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setForeground(QColor(QLatin1String(color)));
    return item;
}

// The background rule is appended to the given sheet, so that sheet has to end with a semicolon.
// It lets the card's own fill show behind the text.
QLabel* transparentLabel(const QString& text, const QString& sheet, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(sheet + QStringLiteral(" background: transparent;"));
    return label;
}

} // namespace

MonitorPanel::MonitorPanel(QWidget* parent)
    : PageWidget(parent)
{
    // A plain QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
}

// Only the CPU card and the lower row have a stretch factor, and it is the same for both, so they
// share the spare height while the other rows keep their natural size.
void MonitorPanel::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("实时监控"),
                                      QStringLiteral("CPU / 内存 / 磁盘 / 网络 · PDH 1 秒采样 · 滚动 60 秒窗口"), this),
                      0);

    auto* kpiRow = new QHBoxLayout;
    kpiRow->setContentsMargins(0, 0, 0, 0);
    kpiRow->setSpacing(10);
    // Each call adds a card to the row and returns just its value label, the one part that
    // showKpis changes later.
    m_cpuValue = makeKpiCard(kpiRow, QStringLiteral("CPU"), QStringLiteral("总占用 · 1s 采样"));
    m_memoryValue = makeKpiCard(kpiRow, QStringLiteral("内存"), QStringLiteral("物理内存使用"));
    m_diskValue = makeKpiCard(kpiRow, QStringLiteral("磁盘 IO"), QStringLiteral("读写合计"));
    m_networkValue = makeKpiCard(kpiRow, QStringLiteral("网络"), QStringLiteral("下行 / 上行"));
    layout->addLayout(kpiRow, 0);

    layout->addWidget(buildCpuCard(), 2);

    auto* lowerRow = new QHBoxLayout;
    lowerRow->setContentsMargins(0, 0, 0, 0);
    lowerRow->setSpacing(10);
    auto* charts = new QGridLayout;
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(10);
    charts->setColumnStretch(0, 1);
    charts->setColumnStretch(1, 1);
    m_memoryChart = makeChart(QStringLiteral("内存占用"), QStringLiteral("%"), QColor(0x4B, 0xC0, 0xC0), 100);
    m_diskChart = makeChart(QStringLiteral("磁盘忙率"), QStringLiteral("%"), QColor(0xFF, 0x9F, 0x40), 100);
    // The other charts plot percentages and get 100 as their maximum. Network traffic is a rate
    // with no natural ceiling, so it passes -1 instead.
    m_networkChart = makeChart(QStringLiteral("网络收发 (合计)"), QStringLiteral("KB/s"), QColor(0x9F, 0x6E, 0xF0), -1);
    charts->addWidget(m_memoryChart, 0, 0);
    charts->addWidget(m_diskChart, 0, 1);
    // Spans both columns below the memory and disk charts.
    charts->addWidget(m_networkChart, 1, 0, 1, 2);
    lowerRow->addLayout(charts, 1);
    lowerRow->addWidget(buildTopProcessCard(), 1);
    layout->addLayout(lowerRow, 2);

    layout->addLayout(buildButtonRow(), 0);

    // Stays empty until the first call of showCommit, which sets both its text and its colour.
    m_commitLabel = new QLabel(this);
    m_commitLabel->setObjectName(QStringLiteral("commit-line"));
    m_commitLabel->setToolTip(kCommitTooltip);
    m_commitLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    layout->addWidget(m_commitLabel, 0);

    // This text stands until onSampled replaces it with figures or a status message is written
    // over it.
    m_statusLabel = new QLabel(QStringLiteral("采样启动中 · 正在建立 CPU / 内存 / 磁盘 / 网络基线"), this);
    m_statusLabel->setObjectName(QStringLiteral("status-line"));
    m_statusLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    layout->addWidget(m_statusLabel, 0);
}

QLabel* MonitorPanel::makeKpiCard(QHBoxLayout* row, const QString& name, const QString& caption)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("kpi-card"));
    // The selector names the card's object because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the border and the fill around each label inside as well.
    card->setStyleSheet(QStringLiteral("QFrame#kpi-card { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(QLatin1String(themeColorHover()), QLatin1String(themeColorBorder())));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(transparentLabel(name, stylesheet::label(themeColorTextSecondary(), 13), card));
    top->addStretch(1);
    top->addWidget(transparentLabel(QStringLiteral("●"), stylesheet::label(themeColorAccent(), 10), card));
    layout->addLayout(top);

    // A long value wraps inside its card rather than widening it and pushing the others aside.
    QLabel* value = new QLabel(QStringLiteral("0"), card);
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setStyleSheet(stylesheet::label(themeColorText(), 20, 400)
                         + QStringLiteral(" font-family: Consolas, monospace; background: transparent;"));
    value->setObjectName(QStringLiteral("kpi-value"));
    // With the width hint ignored, a long text can't claim more room. Together with the equal
    // stretch of the cards this keeps their widths even while the values change.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(value);
    layout->addWidget(transparentLabel(caption, stylesheet::label(themeColorTextSecondary(), 12), card));

    row->addWidget(card, 1);
    return value;
}

QFrame* MonitorPanel::buildCpuCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("chart-card"));
    card->setStyleSheet(stylesheet::card(QStringLiteral("chart-card"), 8));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(
        transparentLabel(QStringLiteral("CPU 60s 趋势"), stylesheet::label(themeColorText(), 13, 400), card));
    header->addStretch(1);
    header->addWidget(
        transparentLabel(QStringLiteral("PDH · 滚动 60 秒"), stylesheet::label(themeColorTextSecondary(), 12), card));
    m_pauseButton = stylesheet::button(
        QStringLiteral("暂停"), stylesheet::outlineButton() + stylesheet::buttonShapeRule("padding: 4px 12px;"), card);
    m_pauseButton->setObjectName(QStringLiteral("pause-button"));
    connect(m_pauseButton, &QPushButton::clicked, this, &MonitorPanel::onTogglePaused);
    header->addWidget(m_pauseButton);
    layout->addLayout(header);

    // The CPU chart is placed inside a card with its own header and border, so it moves from the
    // page to that card and its own card background is switched off.
    m_cpuChart =
        makeChart(QStringLiteral("CPU 占用"), QStringLiteral("%"), QColor(QLatin1String(themeColorAccent())), 100);
    m_cpuChart->setParent(card);
    m_cpuChart->setCardBackground(false);
    m_cpuChart->setMinimumHeight(145);
    layout->addWidget(m_cpuChart, 1);
    return card;
}

QFrame* MonitorPanel::buildTopProcessCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("top-card"));
    setToolTipStyledSheet(card, stylesheet::card(QStringLiteral("top-card"), 8));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 9, 14, 9);
    header->addWidget(transparentLabel(QStringLiteral("资源占用 Top 进程"),
                                       stylesheet::label(themeColorTextSecondary(), 13, 400), card));
    header->addStretch(1);
    auto* badge = new QLabel(QStringLiteral("CPU"), card);
    badge->setStyleSheet(stylesheet::chip(themeColorAccent(), themeColorAccentSoft())
                         + QStringLiteral(" padding: 2px 8px; font-size: 12px;"));
    header->addWidget(badge);
    layout->addLayout(header);

    // The column order is fixed in three places: the headers here, the cells in
    // refreshTopProcesses and the positions snapshotText reads. A change to one has to be made in
    // all of them.
    m_topTable = new QTableWidget(0, 4, card);
    m_topTable->setObjectName(QStringLiteral("top-table"));
    m_topTable->setHorizontalHeaderLabels(
        {QStringLiteral("进程"), QStringLiteral("PID"), QStringLiteral("CPU"), QStringLiteral("内存")});
    m_topTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table is for reading only; together with the missing focus this keeps a click from
    // marking a row that the next sample would refill.
    m_topTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_topTable->setFocusPolicy(Qt::NoFocus);
    m_topTable->setAlternatingRowColors(false);
    m_topTable->setShowGrid(false);
    m_topTable->verticalHeader()->hide();
    QHeaderView* columns = m_topTable->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name column takes the width that is left, while PID, CPU and memory are as wide as their
    // contents.
    columns->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_topTable->setMinimumHeight(150);
    setToolTipStyledSheet(
        m_topTable,
        QStringLiteral("QTableWidget { background: %1; color: %2; border: none; font-size: 12px; }"
                       "QTableWidget::item { padding: 6px 8px; border: none; }"
                       "QHeaderView { background: %1; border: none; }"
                       "QHeaderView::section { background: %1; color: %3; font-weight: 400; font-size: 12px; "
                       "border: none; border-top: 1px solid %4; border-bottom: 1px solid %4; padding: 6px 8px; }")
            .arg(QLatin1String(themeColorBackgroundAlt()), QLatin1String(themeColorText()),
                 QLatin1String(themeColorTextTertiary()), QLatin1String(themeColorBorder())));
    layout->addWidget(m_topTable, 1);

    m_topHint = new QLabel(
        hintHtml(QStringLiteral("资源排行待刷新"), QStringLiteral("采样完成后会列出 CPU 或内存占用最高的进程。")),
        card);
    m_topHint->setObjectName(QStringLiteral("top-hint"));
    // Fixed to rich text, so any outside text put into this label must be escaped, as
    // refreshTopProcesses does with the error.
    m_topHint->setTextFormat(Qt::RichText);
    m_topHint->setWordWrap(true);
    m_topHint->setStyleSheet(QStringLiteral("border-top: 1px solid %1; background: transparent; padding: 8px 14px; ")
                                 .arg(QLatin1String(themeColorBorder()))
                             + stylesheet::label(themeColorTextSecondary(), 12));
    layout->addWidget(m_topHint);
    return card;
}

// The returned layout has no parent until buildLayout adds it, which is why the buttons are given
// the page as their parent here.
QHBoxLayout* MonitorPanel::buildButtonRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);

    m_copyButton = stylesheet::button(QStringLiteral("复制监控快照"),
                                      stylesheet::outlineButton() + stylesheet::buttonShapeRule("padding: 5px 14px;")
                                          + stylesheet::plainBorderWhenDisabled(),
                                      this);
    m_copyButton->setObjectName(QStringLiteral("copy-button"));
    // There is nothing to copy before a sample has arrived. The first onSampled enables this
    // button and the diagnosis button, and they then stay enabled, during a pause too.
    m_copyButton->setEnabled(false);
    m_copyButton->setToolTip(QStringLiteral("采样就绪后复制当前指标、采样状态和 Top 进程"));
    connect(m_copyButton, &QPushButton::clicked, this, &MonitorPanel::onCopySnapshotClicked);
    row->addWidget(m_copyButton);

    m_aiButton = new HoverIconButton(this);
    m_aiButton->setObjectName(QStringLiteral("ai-button"));
    m_aiButton->setText(QStringLiteral("AI 诊断内存"));
    m_aiButton->setIcons(
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(QLatin1String(themeColorAccent())), 14),
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(stylesheet::textOnFill()), 14));
    m_aiButton->setIconSize(QSize(14, 14));
    m_aiButton->setCursor(Qt::PointingHandCursor);
    m_aiButton->setEnabled(false);
    m_aiButton->setToolTip(QStringLiteral("采样就绪后将当前内存和提交内存状态发送给 AI 诊断"));
    m_aiButton->setStyleSheet(stylesheet::aiButton()
                              + stylesheet::buttonShapeRule("font-size: 13px; font-weight: 400;"));
    connect(m_aiButton, &QPushButton::clicked, this, &MonitorPanel::onExplainClicked);
    row->addWidget(m_aiButton);
    return row;
}

// The chart starts as a child of the page; the layout or card it is put into may give it another
// parent.
ChartWidget* MonitorPanel::makeChart(const QString& title, const QString& unit, const QColor& color, double maxValue)
{
    auto* chart = new ChartWidget(this);
    chart->setTitle(title);
    chart->setUnit(unit);
    chart->setColor(color);
    chart->setMaxValue(maxValue);
    return chart;
}

// Runs for each sample signal and once directly from startListening. What it stores outlives the
// listening, so the copied snapshot can still be made from it during a pause.
void MonitorPanel::onSampled(const SystemMetrics& m)
{
    // The moment the page took the sample over. An invalid time means that none has come yet,
    // which is what the two button handlers test.
    m_lastSampleTime = QDateTime::currentDateTime();
    m_lastSample = m;
    m_copyButton->setEnabled(true);
    m_aiButton->setEnabled(true);

    m_cpuChart->addValue(m.cpuPercent);
    m_memoryChart->addValue(m.memoryPercent);
    m_diskChart->addValue(m.diskPercent);
    // One line for both directions: 300 KB/s received and 50 KB/s sent are plotted as 350. The
    // card above shows them separately.
    m_networkChart->addValue(m.netRecvKBs + m.netSendKBs);

    showKpis(m);
    // Only the text: the line keeps the colour of the last message written into it.
    m_statusLabel->setText(QStringLiteral("CPU %1%  ·  内存 %2 (%3%)  ·  磁盘 R %4 W %5  ·  网络 ↓ %6 ↑ %7")
                               .arg(QString::number(m.cpuPercent, 'f', 1),
                                    formatGigabytePair(m.memoryUsedBytes, m.memoryTotalBytes),
                                    wholePercent(m.memoryPercent), formatRate(m.diskReadKBs),
                                    formatRate(m.diskWriteKBs), formatRate(m.netRecvKBs), formatRate(m.netSendKBs)));
    showCommit(m);
    // The processes are listed afresh with each sample, so the table moves at the same pace as the
    // charts and stands still when listening stops.
    refreshTopProcesses();
}

void MonitorPanel::onTogglePaused()
{
    // Flipped first, because the rest of the method and the shown handler act on the new state.
    // The charts and the table are left as they are, so a pause keeps the last picture on screen.
    m_paused = !m_paused;
    if (m_paused) {
        stopListening();
        m_pauseButton->setText(QStringLiteral("继续"));
        stylesheet::showStatus(m_statusLabel, kPausedText, themeColorWarning(), kStatusLook);
        return;
    }
    m_pauseButton->setText(QStringLiteral("暂停"));
    // A hidden page starts listening when it is shown again.
    if (isVisible())
        startListening();
}

void MonitorPanel::onCopySnapshotClicked()
{
    // Repeats the condition behind the disabled button, so the handler doesn't depend on the
    // button's state alone.
    if (!m_lastSampleTime.isValid()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("采样启动中 · 收到首个系统样本后可复制监控快照"),
                               themeColorWarning(), kStatusLook);
        return;
    }
    // During a pause the message says that the figures are the last ones before it, since they may
    // be much older than the moment of copying.
    clipboardreport::copy(m_statusLabel, snapshotText(),
                          m_paused ? QStringLiteral("已复制暂停前最后一次监控快照")
                                   : QStringLiteral("已复制当前监控快照"),
                          themeColorSuccess(), kStatusLook);
}

void MonitorPanel::shown()
{
    // A pause outlasts hiding the page. The paused text is written again because another message
    // may have replaced it in the meantime.
    if (m_paused) {
        stylesheet::showStatus(m_statusLabel, kPausedText, themeColorWarning(), kStatusLook);
        return;
    }
    startListening();
}

void MonitorPanel::hidden()
{
    stopListening();
}

// Connects first and acquires afterwards, so the page is already listening when the sampler is
// asked to run.
void MonitorPanel::startListening()
{
    MonitorService& monitor = MonitorService::instance();
    // Calling this twice must not connect twice, or each sample would be added to the charts two
    // times. UniqueConnection needs a member function as the slot; it doesn't work with a lambda.
    connect(&monitor, &MonitorService::sampled, this, &MonitorPanel::onSampled, Qt::UniqueConnection);
    monitor.acquire();
    // The page fills at once instead of waiting up to one interval for the next tick.
    onSampled(monitor.lastSample());
}

void MonitorPanel::stopListening()
{
    MonitorService& monitor = MonitorService::instance();
    // Disconnects before giving up the sampler, so a sample that others still receive no longer
    // changes this page.
    disconnect(&monitor, &MonitorService::sampled, this, &MonitorPanel::onSampled);
    monitor.release();
}

// The disk card shows reading and writing as one sum, although the status line lists them
// separately.
void MonitorPanel::showKpis(const SystemMetrics& m)
{
    m_cpuValue->setText(cpuText(m.cpuPercent));
    m_memoryValue->setText(formatGigabytePair(m.memoryUsedBytes, m.memoryTotalBytes));
    m_diskValue->setText(formatRate(m.diskReadKBs + m.diskWriteKBs));
    m_networkValue->setText(QStringLiteral("↓ %1  ↑ %2").arg(formatRate(m.netRecvKBs), formatRate(m.netSendKBs)));
}

void MonitorPanel::showCommit(const SystemMetrics& m)
{
    const char* color = themeColorTextSecondary();
    QString suffix;
    // The limits are compared with the exact percentage while the text shows a rounded one: 89.6
    // is displayed as 90% but still takes the warning branch, not the danger one. The higher limit
    // has to be tested first, as a value of 90 or more passes both.
    if (m.commitPercent >= 90) {
        color = themeColorDanger();
        suffix = QStringLiteral("  —  接近上限, 新内存分配可能失败");
    } else if (m.commitPercent >= 75) {
        color = themeColorWarning();
        suffix = QStringLiteral("  —  偏高, 留意大型程序");
    }
    // Set with each sample, not only above a limit, so the line returns to its normal colour once
    // the percentage falls below 75.
    m_commitLabel->setStyleSheet(stylesheet::label(color, 12));
    m_commitLabel->setText(
        QStringLiteral("提交内存(承诺)  %1  (%2%)%3")
            .arg(formatGigabytePair(m.commitChargeBytes, m.commitLimitBytes), wholePercent(m.commitPercent), suffix));
}

// Fills the table with the top processes and says in the hint what they were sorted by. The table
// is also the source of the process lines in snapshotText.
void MonitorPanel::refreshTopProcesses()
{
    ProcessService& service = ProcessService::instance();
    QList<ProcessSnapshot> processes = service.listProcesses();
    // Read right after the listing it belongs to, and used only when the list is empty, to tell a
    // failure from a list that isn't ready.
    const QString error = service.lastError();
    if (processes.isEmpty()) {
        // Old rows would pass for current ones, also in a copied snapshot, which prints its own
        // placeholder when the table has no rows.
        m_topTable->setRowCount(0);
        // The back-end's error may carry OS text; the hint is rich text, so it is escaped.
        m_topHint->setText(error.isEmpty() ? hintHtml(QStringLiteral("资源排行待刷新"),
                                                      QStringLiteral("采样完成后会列出当前 CPU 或内存占用最高的进程。"))
                                           : hintHtml(QStringLiteral("进程读取失败"), error.toHtmlEscaped()));
        return;
    }

    // One process with a CPU reading is enough to sort by CPU. If none has one, sorting by CPU
    // would say nothing, so the working set decides.
    const bool byCpu =
        std::any_of(processes.cbegin(), processes.cend(), [](const ProcessSnapshot& p) { return p.cpuPercent >= 0; });
    // Processes without a reading are negative and fall behind those at zero: 3.0, -1 and 12.5
    // come out as 12.5, 3.0 and -1, the last one shown as a dash.
    if (byCpu)
        std::sort(processes.begin(), processes.end(),
                  [](const ProcessSnapshot& a, const ProcessSnapshot& b) { return a.cpuPercent > b.cpuPercent; });
    else
        std::sort(processes.begin(), processes.end(), [](const ProcessSnapshot& a, const ProcessSnapshot& b) {
            return a.workingSetBytes > b.workingSetBytes;
        });

    const int rows = int(std::min<qsizetype>(processes.size(), kTopProcessRows));
    // Sets the size before the cells are filled and removes surplus rows from the previous sample.
    // With 4 processes the table has 4 rows, with 200 it has 6.
    m_topTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const ProcessSnapshot& p = processes.at(row);
        // Replaces the item of the previous sample, which the table deletes.
        m_topTable->setItem(row, 0, cell(processName(p), themeColorText()));
        m_topTable->setItem(row, 1, cell(QString::number(p.pid), themeColorTextTertiary()));
        m_topTable->setItem(row, 2, cell(processCpu(p), themeColorWarning()));
        m_topTable->setItem(row, 3, cell(processMemory(p), themeColorTextSecondary()));
    }
    m_topHint->setText(byCpu ? QStringLiteral("按 CPU 实时占用排序，显示前 %1 个进程。").arg(rows)
                             : QStringLiteral("CPU 采样建立中，暂按内存占用排序。"));
}

// The page runs no diagnosis itself; it hands over the metrics through a signal and leaves the
// rest to whoever is connected.
void MonitorPanel::onExplainClicked()
{
    if (!m_lastSampleTime.isValid()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("采样启动中 · 收到首个系统样本后可进行 AI 诊断"),
                               themeColorWarning(), kStatusLook);
        return;
    }
    emit explainMemoryRequested(MonitorService::instance().lastSample());
}

QString MonitorPanel::snapshotText() const
{
    // The figures the page shows: while paused the sampler may have moved on, but the
    // snapshot reports the sample the page stopped at, as its state line says.
    const SystemMetrics& m = m_lastSample;
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Taken once, so that the export time and the age of the sample refer to the same moment. A
    // sample taken 1500 ms earlier is reported as 1.5 seconds old.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines{
        QStringLiteral("TamberLode 实时监控快照"),
        QStringLiteral("导出时间: %1").arg(now.toString(timeFormat)),
        QStringLiteral("采样状态: %1")
            .arg(m_paused ? QStringLiteral("已暂停, 数据停留在最后一次采样") : QStringLiteral("实时采集中")),
        QStringLiteral("最新采样: %1 (%2 秒前)")
            .arg(m_lastSampleTime.toString(timeFormat),
                 QString::number(double(m_lastSampleTime.msecsTo(now)) / 1000.0, 'f', 1)),
        QStringLiteral("CPU: %1%").arg(QString::number(m.cpuPercent, 'f', 1)),
        QStringLiteral("物理内存: %1 (%2%)")
            .arg(formatGigabytePair(m.memoryUsedBytes, m.memoryTotalBytes), wholePercent(m.memoryPercent)),
        QStringLiteral("提交内存: %1 (%2%)")
            .arg(formatGigabytePair(m.commitChargeBytes, m.commitLimitBytes), wholePercent(m.commitPercent)),
        QStringLiteral("磁盘 IO: 读 %1 / 写 %2 / 忙率 %3%")
            .arg(formatRate(m.diskReadKBs), formatRate(m.diskWriteKBs), QString::number(m.diskPercent, 'f', 1)),
        QStringLiteral("网络: 下载 %1 / 上传 %2").arg(formatRate(m.netRecvKBs), formatRate(m.netSendKBs)),
        QString(),
        QStringLiteral("资源占用 Top 进程:"),
    };
    if (m_topTable->rowCount() == 0)
        lines << QStringLiteral("- 资源排行待刷新, 采样完成后会列出 CPU 或内存占用最高的进程");
    // Copies the texts from the table instead of asking ProcessService again. The lines therefore
    // match what the user sees, in the same order, and belong to the same sample as the figures
    // above.
    for (int row = 0; row < m_topTable->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem* item = m_topTable->item(row, column);
            // A cell without an item still adds an entry, because the line below needs four of
            // them.
            cells << (item ? item->text() : QStringLiteral("-"));
        }
        lines
            << QStringLiteral("- %1  PID %2  CPU %3  内存 %4").arg(cells.at(0), cells.at(1), cells.at(2), cells.at(3));
    }
    // Puts line breaks between the lines only, so the text ends without one.
    return lines.join(QLatin1Char('\n'));
}

} // namespace tamberlode
