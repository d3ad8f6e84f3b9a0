/*
 * Runs the junk-cleaning page: scan, tick, clean, and an AI second opinion on request. A start
 * records the base folders of the categories in m_measured, and the scan result then fills the
 * model with one row per category. Ticked rows decide what is cleaned, while the selected row
 * decides what is reviewed. Cleaning leaves out categories whose programs are running, asks for
 * consent and checks the paths against the recorded folders before the move. A review sets
 * m_reviewing until its reply or failure arrives, and updateButtons() derives the button states
 * from the model, the selection and that flag.
 */
#include "ui/panels/cleanup/JunkCleanPanel.h"

#include "ai/AiService.h"
#include "core/DisplayFormatters.h"
#include "gui/ButtonSheets.h"
#include "gui/HoverIconButton.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "mcp/ConsentRequest.h"
#include "platform/Platform.h"
#include "scanners/JunkCategories.h"
#include "scanners/JunkMeasurement.h"
#include "scanners/JunkScanner.h"
#include "ui/panels/cleanup/JunkModel.h"
#include "ui/panels/cleanup/RecycleBinMove.h"
#include "ui/panels/cleanup/ScanPageWidgets.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The review sends only a few sample paths: enough to show the AI what a category holds.
constexpr int kReviewSampleCount = 3;

// The keys id, verdict and reason named here are the ones applyReviewReply() reads, so the prompt
// and that method have to change together.
const QString kReviewSystemPrompt = QStringLiteral(
    "你是 Windows 系统清理专家。用户给你一组「磁盘垃圾分类」, 逐个复核能否删除。只输出 JSON 数组, 不要任何额外文字或 "
    "markdown 围栏。每个元素: {\"id\":\"原样回传\",\"verdict\":\"可删|谨慎|勿删\",\"reason\":\"≤30字中文理由\"}。"
    "判断依据: 这类文件是什么、删后有无副作用(能否自动重建/重下、是否影响登录态或系统)。");

// Describes one category for the AI. The id is sent so that the verdict can be matched to its row
// again. A safety value other than JunkSafetySafe is sent as the cautious rule.
QJsonObject reviewRequestEntry(const JunkItem& item)
{
    return QJsonObject{
        {"id", item.id},
        {"name", item.name},
        {"desc", item.description},
        {"rule", item.safety == JunkSafetySafe ? QStringLiteral("安全删") : QStringLiteral("谨慎删")},
        {"size", formatTotalSize(item.sizeBytes)},
        {"samples", QJsonArray::fromStringList(item.samplePaths.mid(0, kReviewSampleCount))},
    };
}

// The verdict array of a reply, with whatever prose or code fence the model put around it
// cut away: from the first "[" to the last "]".
QJsonArray replyVerdicts(const QString& reply)
{
    // A reply such as "结果: [{...}] 完毕" is cut down to "[{...}]". Without a "[" that stands before
    // a "]", the text is parsed as it came.
    QString text = reply.trimmed();
    const qsizetype first = text.indexOf(QLatin1Char('['));
    const qsizetype last = text.lastIndexOf(QLatin1Char(']'));
    if (first >= 0 && first < last)
        text = text.mid(first, last - first + 1);
    // Text that is not valid JSON, or is not an array at the top, gives an empty array. The caller
    // then treats every category it sent as unanswered.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

struct ColumnWidth {
    int column;
    int width;
};

// Starting widths in pixels. The description column is missing because buildTable() lets it
// stretch over the remaining space.
constexpr ColumnWidth kColumnWidths[] = {
    {JunkModel::NameColumn, 160},     {JunkModel::GroupColumn, 84},  {JunkModel::SizeColumn, 86},
    {JunkModel::FileCountColumn, 64}, {JunkModel::AdviceColumn, 72}, {JunkModel::ReviewColumn, 128},
};

} // namespace

JunkCleanPanel::JunkCleanPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
}

// The scan is stopped while the labels and buttons its slots write to still exist; QWidget deletes
// them after this body.
JunkCleanPanel::~JunkCleanPanel()
{
    stopScan();
}

void JunkCleanPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("垃圾清理"),
                                      QStringLiteral("扫描临时/缓存/更新残留 · 规则给安全建议 · 选中后可问 AI 详解"),
                                      this));
    buildScanRow(layout);
    buildSummaryBar(layout);
    buildTable(layout);
    buildBottomRow(layout);
}

void JunkCleanPanel::buildScanRow(QVBoxLayout* layout)
{
    auto* row = scanpage::rowLayout(8);
    m_startButton = stylesheet::button(QStringLiteral("开始扫描"), stylesheet::startScanButton(), this);
    m_cancelButton = stylesheet::button(QStringLiteral("取消"), stylesheet::cancelScanButton(), this);
    // Start and cancel share one place in the row: setScanning() shows one and hides the other.
    m_cancelButton->hide();
    connect(m_startButton, &QPushButton::clicked, this, &JunkCleanPanel::onStartScan);
    connect(m_cancelButton, &QPushButton::clicked, this, &JunkCleanPanel::onCancelScan);
    row->addWidget(m_startButton);
    row->addWidget(m_cancelButton);
    row->addStretch();
    layout->addLayout(row);
}

void JunkCleanPanel::buildSummaryBar(QVBoxLayout* layout)
{
    m_summaryLabel = scanpage::addSummaryBar(layout, this, QStringLiteral("JunkSummaryBar"),
                                             QStringLiteral("点击「开始扫描」检测可清理的磁盘垃圾"),
                                             QStringLiteral("绿色: 安全删 · 橙色: 谨慎删"));
}

void JunkCleanPanel::buildTable(QVBoxLayout* layout)
{
    m_model = new JunkModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    tablestyle::setUpListTable(m_table);
    // The table has no proxy and no sorting, so a view row is also the model row. selectedItem()
    // relies on this when it passes a view row straight to rowAt().
    m_table->setSortingEnabled(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView* header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    tablestyle::applyTableStyle(m_table);
    header->setSectionResizeMode(JunkModel::DescriptionColumn, QHeaderView::Stretch);
    for (const ColumnWidth& column : kColumnWidths)
        m_table->setColumnWidth(column.column, column.width);
    // With this policy the view emits customContextMenuRequested in place of handling the right
    // click itself.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // setModel() above created this selection model; connecting before that call would have found
    // none.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &JunkCleanPanel::onSelectionChanged);
    connect(m_model, &JunkModel::checkStateChanged, this, &JunkCleanPanel::onCheckStateChanged);
    connect(m_table, &QTableView::customContextMenuRequested, this, &JunkCleanPanel::onContextMenuRequested);
    layout->addWidget(m_table, 1);
}

void JunkCleanPanel::buildBottomRow(QVBoxLayout* layout)
{
    auto* row = scanpage::rowLayout(10);
    m_statusLabel =
        stylesheet::plainLabel(QStringLiteral("准备就绪"), stylesheet::label(themeColorTextSecondary(), 11));
    m_statusLabel->setObjectName(QStringLiteral("status"));
    row->addWidget(m_statusLabel, 1);

    // Takes a finished button rather than creating one, because the AI button is of another class
    // than the rest. The order of the calls is the order in the row.
    const auto add = [this, row](QPushButton* button, const QString& text, const QString& toolTip,
                                 const QString& styleSheet) {
        row->addWidget(scanpage::bottomButton(button, text, toolTip, styleSheet));
        return button;
    };
    const QString outline = stylesheet::secondaryButton();
    m_selectAllButton = add(new QPushButton(this), QStringLiteral("全选"), QString(), outline);
    m_selectSafeButton = add(new QPushButton(this), QStringLiteral("仅选安全项"), QString(), outline);
    m_selectNoneButton = add(new QPushButton(this), QStringLiteral("取消全选"), QString(), outline);
    m_recycleBinButton = add(new QPushButton(this), QStringLiteral("打开回收站"),
                             QStringLiteral("清理后可在回收站恢复误删的文件"), outline);
    // Usable from the start: opening the recycle bin depends on no scan or tick, and neither
    // setScanning() nor updateButtons() touches this button.
    m_recycleBinButton->setEnabled(true);
    m_cleanButton = add(new QPushButton(this), QStringLiteral("清理选中"),
                        QStringLiteral("把选中分类的内容移到 Windows 回收站, 可恢复 (FOF_ALLOWUNDO)"),
                        stylesheet::dangerOutlineFillButton());
    m_aiButton = new HoverIconButton(this);
    add(m_aiButton, QStringLiteral("AI 复核谨慎项"),
        QStringLiteral("让 AI 给第二意见, 结论就地填到「AI 复核」列 (不跳转)。\n"
                       "未选中行 → 复核全部「谨慎删」项; 选中行 → 只复核选中。\n"
                       "想追问可右键「在 AI 对话中追问」。"),
        stylesheet::aiButton());
    scanpage::setSparklesIcons(m_aiButton);

    connect(m_selectAllButton, &QPushButton::clicked, this, &JunkCleanPanel::onSelectAll);
    connect(m_selectSafeButton, &QPushButton::clicked, this, &JunkCleanPanel::onSelectSafe);
    connect(m_selectNoneButton, &QPushButton::clicked, this, &JunkCleanPanel::onSelectNone);
    connect(m_recycleBinButton, &QPushButton::clicked, this, &JunkCleanPanel::onOpenRecycleBinClicked);
    connect(m_cleanButton, &QPushButton::clicked, this, &JunkCleanPanel::onCleanClicked);
    connect(m_aiButton, &QPushButton::clicked, this, &JunkCleanPanel::onAiReview);
    layout->addLayout(row);
}

void JunkCleanPanel::onStartScan()
{
    // One scan at a time. A second start would clear the list and m_measured beneath the scan
    // already running.
    if (m_scan.exists())
        return;
    auto* scanner = new JunkScanner;
    connect(scanner, &JunkScanner::progress, this, &JunkCleanPanel::onScanProgress);
    connect(scanner, &JunkScanner::finished, this, &JunkCleanPanel::onScanFinished);
    connect(scanner, &JunkScanner::cancelled, this, &JunkCleanPanel::onScanCancelled);

    measureCategoriesAtStart();
    // The model stays empty during the scan. This also keeps the buttons off when a review reply
    // arrives meanwhile and calls updateButtons(), since without rows it enables none of them.
    m_model->clear();
    m_summaryLabel->setText(QStringLiteral("扫描中 · 正在统计各类垃圾占用"));
    stylesheet::showStatus(m_statusLabel, QStringLiteral("扫描中…"), themeColorTextSecondary());
    setScanning(true);
    // Started last, so that the signals are connected and the folders recorded before the worker
    // runs.
    m_scan.start(scanner, this, {}, &JunkScanner::finished, &JunkScanner::cancelled);
}

// Taken on the GUI thread just before the scanner reads the table: a folder swapped for a link
// after this moment no longer matches, and nothing of its category is moved.
void JunkCleanPanel::measureCategoriesAtStart()
{
    // Keyed by category id, the same id the scanned items carry. moveToRecycleBin() copies an
    // entry and adds the paths, size and file count of the item. Old entries go first, so a
    // cleaning is checked against the folders of the latest scan.
    m_measured.clear();
    for (const JunkCategory& category : junkCategories())
        m_measured.insert(category.id, {category, junkBaseFolders(category), {}});
}

// Only a request: the buttons switch back when the worker reports its end, as cancelled or, if it
// was faster, as finished.
void JunkCleanPanel::onCancelScan()
{
    m_scan.cancel();
}

void JunkCleanPanel::onSelectAll()
{
    m_model->setAllChecked(true);
}

void JunkCleanPanel::onSelectSafe()
{
    m_model->checkSafeOnly();
}

void JunkCleanPanel::onSelectNone()
{
    m_model->setAllChecked(false);
}

void JunkCleanPanel::onSelectionChanged()
{
    updateButtons();
}

void JunkCleanPanel::onCheckStateChanged()
{
    updateButtons();
}

void JunkCleanPanel::onScanProgress(const QString& categoryName, int index, int total)
{
    m_statusLabel->setText(QStringLiteral("扫描中… (%1/%2) 正在统计「%3」")
                               .arg(QString::number(index), QString::number(total), categoryName));
}

void JunkCleanPanel::onScanFinished(const QList<JunkItem>& items, qlonglong totalBytes)
{
    // Both closing slots tell m_scan first that the worker has ended, because onStartScan() asks
    // it whether a scan still exists.
    m_scan.workerEnded();
    m_model->setRecords(items);
    setScanning(false);
    if (items.isEmpty()) {
        m_summaryLabel->setText(QStringLiteral("未发现可清理的垃圾 · 系统很干净 ✓"));
        stylesheet::showStatus(m_statusLabel, QStringLiteral("扫描完成 · 无垃圾"), themeColorTextSecondary());
    } else {
        m_summaryLabel->setText(QStringLiteral("发现 %1 类垃圾 · 共可释放 %2")
                                    .arg(QString::number(items.size()), formatTotalSize(totalBytes)));
        stylesheet::showStatus(m_statusLabel, QStringLiteral("扫描完成 · 已默认勾选安全项, 确认后点「清理选中」"),
                               themeColorTextSecondary());
    }
    // Fits the column to the new numbers and so replaces its starting width from kColumnWidths.
    m_table->resizeColumnToContents(JunkModel::FileCountColumn);
    // setScanning(false) does not enable the action buttons again; this call does, according to
    // the rows that arrived.
    updateButtons();
}

void JunkCleanPanel::onScanCancelled()
{
    m_scan.workerEnded();
    setScanning(false);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("已取消扫描"), themeColorTextSecondary());
}

// Switching on disables the action buttons. Switching off only swaps start and cancel, because
// which actions are possible then depends on the rows and is left to updateButtons().
void JunkCleanPanel::setScanning(bool running)
{
    m_startButton->setVisible(!running);
    m_cancelButton->setVisible(running);
    if (!running)
        return;
    // The cast gives the list a single element type; with a HoverIconButton* among QPushButton*
    // the loop would not compile.
    for (QPushButton* button : {m_selectAllButton, m_selectSafeButton, m_selectNoneButton, m_cleanButton,
                                static_cast<QPushButton*>(m_aiButton)})
        button->setEnabled(false);
}

// Computes the states afresh from the model, the selection and m_reviewing, so it can be called
// after a change to one of them in whatever order. Selecting needs rows, cleaning needs at least
// one tick, and a review needs rows and no other review under way.
void JunkCleanPanel::updateButtons()
{
    const bool hasRows = m_model->rowCount() > 0;
    for (QPushButton* button : {m_selectAllButton, m_selectSafeButton, m_selectNoneButton})
        button->setEnabled(hasRows);
    const bool anyChecked = m_model->checkedCount() > 0;
    m_cleanButton->setEnabled(anyChecked);
    m_cleanButton->setText(anyChecked ? QStringLiteral("清理选中 (%1)").arg(formatTotalSize(m_model->checkedBytes()))
                                      : QStringLiteral("清理选中"));
    m_aiButton->setEnabled(hasRows && !m_reviewing);
    // The label tells what a click would do: review the selected row, or the cautious ones when
    // nothing is selected.
    if (m_reviewing)
        m_aiButton->setText(QStringLiteral("AI 复核中…"));
    else
        m_aiButton->setText(selectedItem().id.isEmpty() ? QStringLiteral("AI 复核谨慎项")
                                                        : QStringLiteral("AI 复核选中"));
}

// Returns a copy of the selected row's item, or a default item when nothing is selected. Callers
// recognise the latter by its empty id.
JunkItem JunkCleanPanel::selectedItem() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows(JunkModel::NameColumn);
    return rows.isEmpty() ? JunkItem() : m_model->rowAt(rows.first().row());
}

void JunkCleanPanel::onExplainClicked()
{
    const JunkItem item = selectedItem();
    if (!item.id.isEmpty())
        emit explainJunkRequested(item);
}

void JunkCleanPanel::onContextMenuRequested(const QPoint& pos)
{
    const QModelIndex index = m_table->indexAt(pos);
    if (!index.isValid())
        return;
    // A right click does not have to land on the selected row. Selecting the row under the cursor
    // first makes selectedItem(), the highlight and the menu agree.
    m_table->selectRow(index.row());
    const JunkItem item = selectedItem();
    if (item.id.isEmpty())
        return;
    // popup() returns at once, so the menu has to outlive this method. It is created on the heap
    // and deletes itself when closed.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("junkContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* review = menu->addAction(QStringLiteral("AI 复核此项"));
    // This is the state when the menu opens; reviewItems() checks the flag again when the entry is
    // chosen.
    review->setEnabled(!m_reviewing);
    // The item is captured by value, so the action still works on what was clicked if the list
    // changes while the menu is open.
    connect(review, &QAction::triggered, this, [this, item] { reviewItems({item}); });
    connect(menu->addAction(QStringLiteral("在 AI 对话中追问…")), &QAction::triggered, this,
            [this, item] { emit explainJunkRequested(item); });
    menu->popup(m_table->viewport()->mapToGlobal(pos));
}

// Splits the ticked categories into those that can be cleaned now and those whose programs are
// running, then asks for consent for the first kind. With three ticked and one blocked, two are
// offered and the third is listed as skipped with the names of its programs.
void JunkCleanPanel::onCleanClicked()
{
    const QList<JunkItem> checked = m_model->checkedItems();
    if (checked.isEmpty())
        return;
    QList<JunkItem> cleanable;
    QStringList skippedLines;
    for (const JunkItem& item : checked) {
        // Checked at the click and not taken from the scan, since programs may have been started
        // or closed in between.
        const QStringList running = junkRunningBlockers(item.blockingProcesses);
        if (running.isEmpty())
            cleanable.append(item);
        else
            skippedLines.append(
                QStringLiteral("  - %1：%2 正在运行").arg(item.name, running.join(QStringLiteral(", "))));
    }
    // When everything ticked is blocked, the user gets the reasons in place of a consent dialog
    // with nothing in it.
    if (cleanable.isEmpty()) {
        messagebox::exec(
            this, QMessageBox::Information, QStringLiteral("无法清理"),
            QStringLiteral("选中的项目都需要先关闭对应程序：\n%1").arg(skippedLines.join(QLatin1Char('\n'))));
        return;
    }

    qint64 bytes = 0;
    qint64 files = 0;
    qsizetype pathCount = 0;
    QStringList itemLines;
    for (const JunkItem& item : std::as_const(cleanable)) {
        bytes += item.sizeBytes;
        files += item.fileCount;
        // samplePaths is the list that moveToRecycleBin() hands on. The size and file count next
        // to it are only for the text of the dialog.
        pathCount += item.samplePaths.size();
        itemLines.append(QStringLiteral("  - %1 (%2, %3 项)")
                             .arg(item.name, formatTotalSize(item.sizeBytes), QString::number(item.fileCount)));
    }
    // No category has a path to move, so there is nothing to ask consent for.
    if (pathCount == 0)
        return;

    QString detail = QStringLiteral("将清理以下分类:\n%1").arg(itemLines.join(QLatin1Char('\n')));
    // The skipped categories are named in the dialog too, so the user learns before agreeing that
    // part of the ticked set stays.
    if (!skippedLines.isEmpty())
        detail += QStringLiteral("\n\n已跳过(程序运行中):\n%1").arg(skippedLines.join(QLatin1Char('\n')));
    const ConsentRequest request{
        QStringLiteral("clean_junk"), QStringLiteral("清理磁盘垃圾"),
        QStringLiteral("即将把 %1 类垃圾 (共 %2 个文件, %3) 移到回收站, 可从回收站恢复。")
            .arg(QString::number(cleanable.size()), QString::number(files), formatTotalSize(bytes)),
        detail, QString()};
    if (messagebox::askConsent(request))
        moveToRecycleBin(cleanable);
}

// Only what the scan listed for these categories, and of that only what still lies inside the
// folders that were measured: the user may have waited a while before consenting.
void JunkCleanPanel::moveToRecycleBin(const QList<JunkItem>& cleanable)
{
    QList<JunkCleanTarget> targets;
    for (const JunkItem& item : cleanable) {
        // A category this page's scan did not measure has no folders to check against, so
        // nothing of it passes.
        JunkCleanTarget target = m_measured.value(item.id);
        target.paths = item.samplePaths;
        target.sizeBytes = item.sizeBytes;
        target.fileCount = item.fileCount;
        targets.append(target);
    }
    // The result is read by index next to cleanable, so the targets are built in the same order
    // with one entry for each item.
    const QList<JunkCleanTarget> confirmed = confirmedJunk(targets);
    QStringList paths;
    QList<JunkItem> moved;
    QStringList dropped; // categories that changed since the scan: they stay listed
    qint64 movedBytes = 0;
    for (qsizetype i = 0; i < cleanable.size(); ++i) {
        // An entry without paths did not pass the check. If the second of three comes back empty,
        // the paths of the first and third are moved, and the second is named in the status and
        // keeps its row.
        if (confirmed.at(i).paths.isEmpty()) {
            dropped.append(cleanable.at(i).name);
            continue;
        }
        paths.append(confirmed.at(i).paths);
        moved.append(cleanable.at(i));
        // Adds the size from the confirmed entry, not from the scanned item, so the freed amount
        // reported later follows what was confirmed.
        movedBytes += confirmed.at(i).sizeBytes;
    }
    const QString failedTitle = QStringLiteral("清理失败");
    // Nothing passed the check: the user is told so, nothing is moved and the rows stay.
    if (paths.isEmpty()) {
        messagebox::exec(this, QMessageBox::Warning, failedTitle, junkFoldersChangedText());
        return;
    }
    // All confirmed paths go in one call, so there is one result for the whole set. A failure
    // leaves every row in the list.
    const ToolResult result = platform::moveToRecycleBin(paths);
    if (!result.ok) {
        messagebox::exec(this, QMessageBox::Warning, failedTitle, result.message);
        return;
    }
    // Rows go only after the move has succeeded, and by id, because row numbers shift with each
    // removal.
    for (const JunkItem& item : std::as_const(moved))
        m_model->removeById(item.id);
    const QString freed = formatTotalSize(movedBytes);
    m_summaryLabel->setText(
        QStringLiteral("已清理 %1 · 释放约 %2 · 剩余 %3 类").arg(freed, freed, QString::number(m_model->rowCount())));
    QString status = QStringLiteral("✓ 已移到回收站, 释放约 %1 (可在回收站恢复)").arg(freed);
    if (!dropped.isEmpty())
        status += QStringLiteral(" · 分类目录已变化, 未移动: %1").arg(dropped.join(QStringLiteral(", ")));
    stylesheet::showStatus(m_statusLabel, status, themeColorSuccess());
    // The cleaned rows took their ticks with them, so the clean button's state and size have to be
    // worked out again.
    updateButtons();
}

// A selected row is reviewed whatever its safety value. Without a selection, the rows marked
// JunkSafetyCaution are collected. Ticks play no part here.
void JunkCleanPanel::onAiReview()
{
    QList<JunkItem> items;
    const JunkItem selected = selectedItem();
    if (!selected.id.isEmpty()) {
        items.append(selected);
    } else {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->rowAt(row).safety == JunkSafetyCaution)
                items.append(m_model->rowAt(row));
        }
    }
    if (items.isEmpty()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("没有「谨慎删」项需要复核; 想复核某项可先选中它再点"),
                               themeColorTextSecondary());
        return;
    }
    reviewItems(items);
}

void JunkCleanPanel::reviewItems(const QList<JunkItem>& items)
{
    // Guards the one review at a time for both ways in, the button and the context menu.
    // m_reviewing is a single flag, so with two requests the first reply would end the state of
    // both.
    if (m_reviewing) {
        m_statusLabel->setText(QStringLiteral("AI 复核进行中, 请稍候…"));
        return;
    }
    if (items.isEmpty())
        return;
    QJsonArray request;
    // The ids are kept beside the request so that the answer, or its absence, can be settled for
    // exactly the rows that were marked.
    QStringList ids;
    for (const JunkItem& item : items) {
        request.append(reviewRequestEntry(item));
        ids.append(item.id);
    }
    // Compact output drops indentation and line breaks, which keeps the prompt short. toJson()
    // returns UTF-8 bytes, hence fromUtf8().
    const QString userText = QStringLiteral("请复核以下分类 (JSON):\n%1")
                                 .arg(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));

    // The service may answer before ask() returns (no usable profile), so everything its
    // callbacks undo is in place first.
    m_reviewing = true;
    m_model->markReviewing(ids);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("AI 复核中… (%1 项)").arg(ids.size()),
                           themeColorTextSecondary());
    updateButtons();
    // The answer may come after the page was rebuilt or closed, or after a rescan: it then
    // touches nothing, or the rows that carry the sent ids by then.
    const QPointer<JunkCleanPanel> page(this);
    // Both callbacks hold their own copies of the page pointer and the ids, since the locals may
    // be gone when the answer arrives.
    AiService::instance().ask(
        userText,
        [page, ids](const QString& reply) {
            if (page)
                page->applyReviewReply(ids, reply);
        },
        [page, ids](const QString& message) {
            if (page)
                page->applyReviewFailure(ids, message);
        },
        kReviewSystemPrompt);
}

// Writes the verdicts into the rows, then settles the sent ids that got none. If five were sent
// and four came back, the fifth is marked as unanswered and the status reads 4/5; an unreadable
// reply gives 0/5.
void JunkCleanPanel::applyReviewReply(const QStringList& sentIds, const QString& reply)
{
    // Cleared before updateButtons() runs below, as that method reads the flag to enable the AI
    // button and choose its label.
    m_reviewing = false;
    QSet<QString> answered;
    for (const QJsonValue& element : replyVerdicts(reply)) {
        const QJsonObject verdict = element.toObject();
        const QString id = verdict.value(QLatin1String("id")).toString();
        const QString text = verdict.value(QLatin1String("verdict")).toString();
        // Elements that are not objects, and ids or verdicts that are missing or not strings,
        // arrive here as empty strings. They are passed over, and a sent id affected by this
        // counts as unanswered. A missing reason is accepted.
        if (id.isEmpty() || text.isEmpty())
            continue;
        m_model->setReviewResult(id, text, verdict.value(QLatin1String("reason")).toString());
        // A set, so an id that the AI returns twice is counted once.
        answered.insert(id);
    }
    // Without this pass, a row the AI left out would stay marked as under review.
    for (const QString& id : sentIds) {
        if (!answered.contains(id))
            m_model->setReviewFailed(id, QStringLiteral("AI 未返回该项结论"));
    }
    stylesheet::showStatus(
        m_statusLabel,
        QStringLiteral("AI 复核完成 (%1/%2)").arg(QString::number(answered.size()), QString::number(sentIds.size())),
        themeColorSuccess());
    updateButtons();
}

// Ends a review that got no reply: every row that was sent receives the same message, and the flag
// is cleared so that another review can start.
void JunkCleanPanel::applyReviewFailure(const QStringList& sentIds, const QString& message)
{
    m_reviewing = false;
    for (const QString& id : sentIds)
        m_model->setReviewFailed(id, message);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("AI 复核失败: %1").arg(message), themeColorDanger());
    updateButtons();
}

void JunkCleanPanel::onOpenRecycleBinClicked()
{
    if (!openRecycleBinFolder())
        stylesheet::showStatus(m_statusLabel, QStringLiteral("打开回收站失败, 可手动从桌面进入回收站"),
                               themeColorDanger());
}

// A scan still running when the page goes away is asked to stop and given a bounded wait; a
// thread still inside one measurement after it ends on its own (it has no parent).
void JunkCleanPanel::stopScan()
{
    m_scan.stop("JunkCleanPanel");
}

} // namespace tamberlode
