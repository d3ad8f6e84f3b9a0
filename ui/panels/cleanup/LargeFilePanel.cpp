/*
 * Runs a scan for large files below a chosen root and lets the user search, filter, copy, explain
 * or recycle what it lists. A LargeFileScanner reports through signals; its finished list goes
 * into LargeFileModel, and the table shows that model through a proxy that filters and sorts. Row
 * numbers from the table are therefore proxy rows and must be mapped to the source before the
 * model is asked for an item. The totals and the snapshot walk the proxy, so they follow the
 * current filters. The file actions start from selectedItem(), and a delete also uses the roots
 * stored when the scan started.
 */
#include "ui/panels/cleanup/LargeFilePanel.h"

#include "core/DisplayFormatters.h"
#include "gui/ButtonSheets.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "mcp/ConsentRequest.h"
#include "scanners/LargeFileScanner.h"
#include "ui/panels/cleanup/LargeFileModel.h"
#include "ui/panels/cleanup/RecycleBinMove.h"
#include "ui/panels/cleanup/ScanPageWidgets.h"
#include "ui/panels/cleanup/ScanRootRow.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

constexpr int kResultLimit = 500;
// These labels are compared with the text largeFileAdviceLabel() returns, so they must match it
// exactly. A differing character would drop files out of the safe totals and give them the warning
// colour, with no error.
const QString kSafeLabel = QStringLiteral("安全删");
const QString kNotRecommendedLabel = QStringLiteral("不建议");

// The page's text search over every column, narrowed to one advice label when one is chosen.
class LargeFileFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    ~LargeFileFilterProxy() override = default;

    // Stores the label and nothing more. The caller has to invalidate the proxy afterwards, or the
    // table keeps the rows of the previous choice.
    void setAdviceFilter(const QString& label) { m_adviceFilter = label; }

protected:
    // A row must pass the base class's text match first and then the advice match, so the two
    // filters narrow each other.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
            return false;
        // An empty label stands for all advice, which is what the first entry of the advice box
        // carries.
        if (m_adviceFilter.isEmpty())
            return true;
        // sourceRow already belongs to the source model, so it goes to rowAt() without mapping.
        // With a source of another type there is no advice to compare, and the text match alone
        // decides.
        const auto* model = qobject_cast<const LargeFileModel*>(sourceModel());
        return !model || largeFileAdviceLabel(model->rowAt(sourceRow)) == m_adviceFilter;
    }

private:
    QString m_adviceFilter;
};

// A file without a valid time is shown as "未知" instead of an empty field.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("未知");
}

// A label that is neither of the two constants gets the warning colour; "谨慎删" takes this way too.
const char* adviceColor(const QString& label)
{
    if (label == kSafeLabel)
        return themeColorSuccess();
    if (label == kNotRecommendedLabel)
        return themeColorDanger();
    return themeColorWarning();
}

} // namespace

LargeFilePanel::LargeFilePanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
}

QString LargeFilePanel::subtitle()
{
    return QStringLiteral("扫描磁盘 · 按大小排序 · 选中后可问 AI 详解");
}

LargeFilePanel::~LargeFilePanel()
{
    // The destructor body runs before the members and child widgets are destroyed, so m_rootRow
    // and the widgets the scan's slots write to still exist during this call.
    m_rootRow->stopScan("LargeFilePanel");
}

void LargeFilePanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("大文件查找"), subtitle(), this));
    buildRootRow(layout);
    buildFilterRow(layout);
    buildSummaryBar(layout);
    buildTable(layout);
    buildBottomRow(layout);
}

void LargeFilePanel::buildRootRow(QVBoxLayout* layout)
{
    // The 64-bit type keeps the products below in 64-bit arithmetic; the largest, 1024 * MiB, is
    // 1,073,741,824 bytes.
    constexpr qint64 MiB = 1024 * 1024;
    m_rootRow = std::make_unique<ScanRootRow>(this,
                                              QList<ScanRootRow::MinimumSize>{{QStringLiteral("≥ 10 MB"), 10 * MiB},
                                                                              {QStringLiteral("≥ 50 MB"), 50 * MiB},
                                                                              {QStringLiteral("≥ 100 MB"), 100 * MiB},
                                                                              {QStringLiteral("≥ 500 MB"), 500 * MiB},
                                                                              {QStringLiteral("≥ 1 GB"), 1024 * MiB}},
                                              1);
    connect(m_rootRow->startButton(), &QPushButton::clicked, this, &LargeFilePanel::onStartScan);
    connect(m_rootRow->cancelButton(), &QPushButton::clicked, this, &LargeFilePanel::onCancelScan);
    layout->addLayout(m_rootRow->layout());
}

void LargeFilePanel::buildFilterRow(QVBoxLayout* layout)
{
    auto* row = scanpage::rowLayout(8);
    m_searchEdit = scanpage::searchField(this);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &LargeFilePanel::onSearchTextChanged);
    row->addWidget(m_searchEdit, 1);

    m_adviceBox = new QComboBox(this);
    m_adviceBox->setObjectName(QStringLiteral("advice"));
    m_adviceBox->setToolTip(QStringLiteral("按规则建议筛选扫描结果"));
    setToolTipStyledSheet(m_adviceBox, stylesheet::comboBox());
    // The empty data string is handed to setAdviceFilter() when this entry is chosen and switches
    // the advice filter off.
    m_adviceBox->addItem(QStringLiteral("全部判断"), QString());
    // Text and data are the same string here, so the label the user picks is the one the proxy
    // compares.
    for (const QString& label : {kSafeLabel, QStringLiteral("谨慎删"), kNotRecommendedLabel})
        m_adviceBox->addItem(label, label);
    // Connected after the entries are added: the first addItem() moves the current index from -1
    // to 0, and the slot would then use m_proxy, which buildTable() has yet to create.
    connect(m_adviceBox, &QComboBox::currentIndexChanged, this, &LargeFilePanel::onAdviceFilterChanged);
    row->addWidget(m_adviceBox);
    layout->addLayout(row);
}

void LargeFilePanel::buildSummaryBar(QVBoxLayout* layout)
{
    m_summaryLabel = scanpage::addSummaryBar(layout, this, QStringLiteral("LargeFileSummaryBar"),
                                             QStringLiteral("扫描准备就绪 · 完成后生成容量与 AI 清理摘要"),
                                             QStringLiteral("绿色: 安全删 · 橙色: 谨慎删 · 红色: 不建议"));
}

void LargeFilePanel::buildTable(QVBoxLayout* layout)
{
    // The panel is the parent of both model and proxy, so Qt deletes them with it. The proxy does
    // not own its source model.
    m_model = new LargeFileModel(this);
    auto* proxy = new LargeFileFilterProxy(this);
    proxy->setSourceModel(m_model);
    tablestyle::configureListProxy(proxy);
    // Kept as the base type, yet onAdviceFilterChanged() casts it back to LargeFileFilterProxy
    // without a check. Another proxy class must not be put here without changing that cast.
    m_proxy = proxy;
    m_table = tablestyle::listTable(this, m_proxy, QAbstractItemView::SingleSelection, LargeFileModel::SizeColumn,
                                    Qt::DescendingOrder, {220, 90, 130, 92});
    // A table view gets a new selection model whenever a model is set on it. Setting another model
    // later would leave this connection on the old selection model, and the buttons would stop
    // following the selection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LargeFilePanel::onSelectionChanged);
    layout->addWidget(m_table, 1);
}

void LargeFilePanel::buildBottomRow(QVBoxLayout* layout)
{
    // The two lines stand above the buttons, which leave them no room beside them.
    auto* lines = scanpage::rowLayout(10);
    const QString labelStyle = stylesheet::label(themeColorTextSecondary(), 11);
    m_statusLabel = stylesheet::statusLine(QStringLiteral("点击「开始扫描」开始查找大文件"), labelStyle);
    m_statusLabel->setObjectName(QStringLiteral("status"));
    lines->addWidget(m_statusLabel, 1);
    m_detailLabel = stylesheet::statusLine(QStringLiteral("选择文件查看容量、类型与清理建议"), labelStyle);
    m_detailLabel->setObjectName(QStringLiteral("detail"));
    lines->addWidget(m_detailLabel, 1);
    layout->addLayout(lines);

    auto* row = scanpage::rowLayout(10);
    row->addStretch(1);

    // Returns the button so that it can be styled, placed and stored in one statement.
    // bottomButton() leaves it disabled: a selection enables the five file actions, visible
    // results enable the snapshot, and a successful delete enables the recycle bin button.
    const auto add = [this, row](QPushButton* button, const QString& text, const QString& toolTip,
                                 const QString& styleSheet) {
        row->addWidget(scanpage::bottomButton(button, text, toolTip, styleSheet));
        return button;
    };
    const QString outline = stylesheet::secondaryButton();
    m_openFolderButton = add(new QPushButton(this), QStringLiteral("打开所在目录"),
                             QStringLiteral("用系统文件管理器打开该文件所在目录"), outline);
    m_copyPathButton =
        add(new QPushButton(this), QStringLiteral("复制文件路径"), QStringLiteral("复制选中文件的完整路径"), outline);
    m_copyDetailsButton = add(new QPushButton(this), QStringLiteral("复制文件详情"),
                              QStringLiteral("复制选中文件的大小、时间、建议和完整路径"), outline);
    m_snapshotButton = add(new QPushButton(this), QStringLiteral("复制扫描快照"),
                           QStringLiteral("复制当前筛选、容量统计和可见大文件列表"), outline);
    m_recycleBinButton = add(new QPushButton(this), QStringLiteral("打开回收站"),
                             QStringLiteral("删除到回收站后可在这里打开回收站恢复误删文件"), outline);
    m_deleteButton = add(new QPushButton(this), QStringLiteral("删除到回收站"),
                         QStringLiteral("移到 Windows 回收站,可恢复(SHFileOperationW + FOF_ALLOWUNDO)"),
                         stylesheet::dangerOutlineFillButton());
    // Stored before the call to add(), whose result is a plain QPushButton pointer and would not
    // fit this member; setSparklesIcons() needs the derived type.
    m_explainButton = new HoverIconButton(this);
    add(m_explainButton, QStringLiteral("问 AI 详解"), QString(), stylesheet::aiButton());
    scanpage::setSparklesIcons(m_explainButton);

    connect(m_openFolderButton, &QPushButton::clicked, this, &LargeFilePanel::onOpenLocationClicked);
    connect(m_copyPathButton, &QPushButton::clicked, this, &LargeFilePanel::onCopyPathClicked);
    connect(m_copyDetailsButton, &QPushButton::clicked, this, &LargeFilePanel::onCopyDetailsClicked);
    connect(m_snapshotButton, &QPushButton::clicked, this, &LargeFilePanel::onCopySnapshotClicked);
    connect(m_recycleBinButton, &QPushButton::clicked, this, &LargeFilePanel::onOpenRecycleBinClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &LargeFilePanel::onDeleteClicked);
    connect(m_explainButton, &QPushButton::clicked, this, &LargeFilePanel::onExplainClicked);
    layout->addLayout(row);
}

void LargeFilePanel::onStartScan()
{
    // On a refusal the method returns before it touches the listed results or the stored roots.
    if (!m_rootRow->mayStartScan(m_statusLabel))
        return;
    const QString root = m_rootRow->root();
    const qint64 minSize = m_rootRow->minimumSize();

    auto* worker = new LargeFileScanner(root, minSize, kResultLimit);
    // The connections are made before startScan(), so that no signal of the worker can come before
    // its slot is attached.
    connect(worker, &LargeFileScanner::progress, this, &LargeFilePanel::onScanProgress);
    // Sent just before finished, so it is known when the result arrives.
    connect(worker, &LargeFileScanner::unreadable, this,
            [this](int files, int folders) { m_unreadableNote = scanpage::unreadableNote(files, folders); });
    connect(worker, &LargeFileScanner::finished, this, &LargeFilePanel::onScanFinished);
    connect(worker, &LargeFileScanner::failed, this, &LargeFilePanel::onScanFailed);
    connect(worker, &LargeFileScanner::cancelled, this, &LargeFilePanel::onScanCancelled);

    // The old rows go before the roots below are replaced. Otherwise a file from the previous scan
    // could be selected and deleted against the new scan's root.
    m_model->clear();
    m_lastDeletedPath.clear();
    m_unreadableNote.clear();
    m_scanRoot = root;
    // Resolved now, not at delete time, so that a delete can be checked against the place the root
    // led to when the scan began.
    m_resolvedScanRoot = resolvedScanRoot(root);
    // Goes with the cleared m_lastDeletedPath: the button stays off until a file is deleted from
    // the new results.
    m_recycleBinButton->setEnabled(false);
    m_snapshotButton->setEnabled(false);
    m_statusLabel->setText(QStringLiteral("扫描中…"));
    m_summaryLabel->setText(QStringLiteral("扫描中 · 正在建立文件索引"));
    updateDetail();
    stylesheet::showStatus(m_statusLabel, m_statusLabel->text(), themeColorTextSecondary());
    // The finish handler's summary refresh is held off while the thread exists;
    // once it has gone the summary bar catches up, the status line keeps the completion text.
    m_rootRow->startScan(
        worker, this, [this] { refreshSummaryBar(); }, &LargeFileScanner::finished, &LargeFileScanner::failed,
        &LargeFileScanner::cancelled);
}

void LargeFilePanel::onCancelScan()
{
    m_rootRow->cancelScan();
}

void LargeFilePanel::onScanProgress(int scanned, int hits)
{
    // The numbers become strings first so that one arg() call can fill both places.
    m_statusLabel->setText(
        QStringLiteral("扫描中… 已扫 %1 个文件,找到 %2 个大文件").arg(QString::number(scanned), QString::number(hits)));
    m_summaryLabel->setText(QStringLiteral("扫描中 · 已找到 %1 个大文件").arg(hits));
}

void LargeFilePanel::onScanFinished(const QList<LargeFileItem>& items, int totalScanned)
{
    // The records must be in the model before the summary and detail below are worked out, as both
    // read from it through the proxy.
    m_model->setRecords(items);
    m_rootRow->scanEnded();
    stylesheet::showStatus(
        m_statusLabel,
        QStringLiteral("扫描完成 · 总文件 %1 · 大文件 %2 (Top %3)")
            .arg(QString::number(totalScanned), QString::number(items.size()), QString::number(items.size())),
        themeColorTextSecondary());
    updateSummary();
    updateDetail();
}

void LargeFilePanel::onScanFailed(const QString& reason)
{
    m_rootRow->scanFailed(m_statusLabel, reason);
}

// No records are set on this path, so the table that onStartScan() cleared stays empty and files
// found up to then are not listed. A failed scan leaves it empty in the same way.
void LargeFilePanel::onScanCancelled()
{
    m_rootRow->scanEnded();
    stylesheet::showStatus(m_statusLabel, QStringLiteral("已取消"), themeColorTextSecondary());
}

// Adds up the rows that pass both filters. With a visible 3 GB file labelled "安全删" and a visible 1
// GB file labelled "谨慎删", sizeBytes comes to 4 GB and safeBytes to 3 GB.
LargeFilePanel::VisibleTotals LargeFilePanel::visibleTotals() const
{
    VisibleTotals totals;
    totals.visible = m_proxy->rowCount();
    for (int row = 0; row < totals.visible; ++row) {
        const LargeFileItem& item = m_model->rowAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
        totals.sizeBytes += item.sizeBytes;
        if (largeFileAdviceLabel(item) == kSafeLabel)
            totals.safeBytes += item.sizeBytes;
    }
    return totals;
}

// Does not ask whether a scan is running and leaves the status line alone, which is why the
// callback at the end of the scan thread can use it in place of updateSummary().
void LargeFilePanel::refreshSummaryBar()
{
    const VisibleTotals totals = visibleTotals();
    // The note is joined on after arg() and brings its own leading separator, so an empty note
    // adds nothing to the line.
    m_summaryLabel->setText(
        QStringLiteral("结果 %1 个 · 合计 %2 · 可安全清理 %3")
            .arg(QString::number(totals.visible), formatTotalSize(totals.sizeBytes), formatTotalSize(totals.safeBytes))
        + m_unreadableNote);
    // Matches the early return in onCopySnapshotClicked(): with no visible row there is nothing to
    // copy.
    m_snapshotButton->setEnabled(totals.visible > 0);
}

void LargeFilePanel::updateSummary()
{
    // While a scan runs, both lines belong to the progress messages, and typing in the search
    // field must not overwrite them.
    if (m_rootRow->scanRunning())
        return;
    refreshSummaryBar();
    // The proxy counts what passes the filters, the model counts everything listed: 12 matches
    // among 500 rows read "匹配 12 / 500 个", while equal counts give the shorter text.
    const int visible = m_proxy->rowCount();
    const int total = m_model->rowCount();
    m_statusLabel->setText(
        visible == total ? QStringLiteral("共 %1 个大文件").arg(visible)
                         : QStringLiteral("匹配 %1 / %2 个").arg(QString::number(visible), QString::number(total)));
}

void LargeFilePanel::updateDetail()
{
    const LargeFileItem item = selectedItem();
    // An empty path is how selectedItem() reports that nothing is selected.
    if (item.path.isEmpty()) {
        m_detailLabel->setText(QStringLiteral("选择文件查看容量、类型与清理建议"));
        m_detailLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11));
        return;
    }
    const QString label = largeFileAdviceLabel(item);
    // One arg() call with three strings fills the places in a single pass. With chained calls, a
    // "%" and digit in a file name could be taken for a place still to be filled.
    m_detailLabel->setText(QStringLiteral("已选 1 个 · %1 · %2 · %3")
                               .arg(formatFileSize(item.sizeBytes), label, fileNameOfSlashPath(item.path)));
    m_detailLabel->setStyleSheet(stylesheet::label(adviceColor(label), 11));
}

// Returns a copy, so the caller's item stays valid after its row has been removed or the model
// refilled. The default item has an empty path, which callers test before acting.
LargeFileItem LargeFilePanel::selectedItem() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    // The selection holds proxy indexes; used unmapped, the row number would pick a different file
    // as soon as the table is sorted or filtered.
    const QModelIndex source = m_proxy->mapToSource(rows.first());
    return source.isValid() ? m_model->rowAt(source.row()) : LargeFileItem();
}

void LargeFilePanel::onSelectionChanged()
{
    const bool selected = !selectedItem().path.isEmpty();
    // The cast gives the list a single element type, which the braced loop needs. The snapshot and
    // recycle bin buttons are absent because they do not depend on the selection.
    for (QPushButton* button : {m_openFolderButton, m_copyPathButton, m_copyDetailsButton, m_deleteButton,
                                static_cast<QPushButton*>(m_explainButton)})
        button->setEnabled(selected);
    updateDetail();
}

void LargeFilePanel::onSearchTextChanged(const QString& text)
{
    // The text is matched literally, so a dot or bracket typed from a path stands for itself and
    // not for a pattern.
    m_proxy->setFilterFixedString(text);
    updateSummary();
    // The new filter may have hidden the selected row, so the detail line is worked out again.
    updateDetail();
}

void LargeFilePanel::onAdviceFilterChanged(int index)
{
    // If the box had no current entry, index -1 would give empty data and thus no advice filter.
    static_cast<LargeFileFilterProxy*>(m_proxy)->setAdviceFilter(m_adviceBox->itemData(index).toString());
    // Makes the proxy test its rows again; setAdviceFilter() does not do so itself.
    m_proxy->invalidate();
    updateSummary();
    updateDetail();
}

void LargeFilePanel::onExplainClicked()
{
    const LargeFileItem item = selectedItem();
    if (!item.path.isEmpty())
        emit explainFileRequested(item);
}

void LargeFilePanel::onDeleteClicked()
{
    // The copy is taken before the dialog opens, so the question, the delete and the row removal
    // all concern the same file even if the selection changes meanwhile.
    const LargeFileItem item = selectedItem();
    if (item.path.isEmpty())
        return;
    const QString name = fileNameOfSlashPath(item.path);
    const ConsentRequest request{
        QStringLiteral("delete_file"), QStringLiteral("删除文件"),
        QStringLiteral("即将把文件「%1」移到回收站,可从回收站恢复。").arg(name),
        QStringLiteral("完整路径: %1\n大小: %2\n最后修改: %3")
            .arg(item.path, formatFileSize(item.sizeBytes), item.modified.toString(Qt::ISODate)),
        QString()};
    if (!messagebox::askConsent(request))
        return;
    // Exactly the path the user saw listed, and only while it is still that plain file.
    const ToolResult result =
        moveListedFilesToRecycleBin({{item.path, item.sizeBytes, m_scanRoot, m_resolvedScanRoot}});
    // On failure the row stays listed and selected, and the last deleted path keeps its earlier
    // value.
    if (!result.ok) {
        warnDeleteFailed(this, result.message);
        return;
    }
    // Follows the successful move, so a file leaves the list only once it has left its folder.
    m_model->removeItem(item);
    m_lastDeletedPath = item.path;
    m_recycleBinButton->setEnabled(true);
    m_recycleBinButton->setToolTip(QStringLiteral("打开回收站恢复刚删除的文件: %1").arg(name));
    // Sets the colour alone; the text comes from updateSummary() below, which writes the new count
    // when no scan is running.
    m_statusLabel->setStyleSheet(stylesheet::label(themeColorSuccess(), 11));
    updateSummary();
    updateDetail();
}

void LargeFilePanel::onOpenLocationClicked()
{
    const LargeFileItem item = selectedItem();
    if (item.path.isEmpty())
        return;
    const QString folder = QFileInfo(item.path).absolutePath();
    // The folder may have disappeared since the scan, so it is checked first and gets a message of
    // its own.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("目录不存在: %1").arg(folder), themeColorDanger());
        return;
    }
    // fromLocalFile() escapes characters that have a meaning in URLs; a "#" in a folder name would
    // otherwise cut the path short.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        stylesheet::showStatus(m_statusLabel, QStringLiteral("已打开目录: %1").arg(folder), themeColorTextSecondary());
    else
        stylesheet::showStatus(m_statusLabel, QStringLiteral("无法打开目录: %1").arg(folder), themeColorDanger());
}

void LargeFilePanel::onCopyPathClicked()
{
    const LargeFileItem item = selectedItem();
    if (item.path.isEmpty())
        return;
    clipboardreport::copy(m_statusLabel, item.path, QStringLiteral("已复制文件路径: %1").arg(item.path),
                          themeColorTextSecondary());
}

void LargeFilePanel::onCopyDetailsClicked()
{
    const LargeFileItem item = selectedItem();
    if (item.path.isEmpty())
        return;
    const QString name = fileNameOfSlashPath(item.path);
    // Size, time and path are those the scan recorded; the file is not read again for the report.
    const QStringList lines{
        QStringLiteral("TamberLode 大文件详情"),
        QStringLiteral("文件名: %1").arg(name),
        QStringLiteral("大小: %1").arg(formatFileSize(item.sizeBytes)),
        QStringLiteral("修改时间: %1").arg(timeText(item.modified)),
        QStringLiteral("建议: %1").arg(largeFileAdviceLabel(item)),
        QStringLiteral("完整路径: %1").arg(item.path),
    };
    clipboardreport::copy(m_statusLabel, lines.join(QLatin1Char('\n')), QStringLiteral("已复制文件详情: %1").arg(name),
                          themeColorTextSecondary());
}

void LargeFilePanel::onCopySnapshotClicked()
{
    const int visible = m_proxy->rowCount();
    if (visible == 0)
        return;
    QStringList rows;
    qint64 visibleBytes = 0;
    qint64 safeBytes = 0;
    // Two counters are enough, since the cautious count is what remains: 10 visible rows with 4
    // safe and 1 not recommended leave 5.
    int safe = 0;
    int notRecommended = 0;
    // The proxy's order is the table's current sort order.
    for (int row = 0; row < visible; ++row) {
        const LargeFileItem& item = m_model->rowAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
        const QString label = largeFileAdviceLabel(item);
        // All five strings go in with one arg() call, so a "%1" inside a file name or path is
        // copied as it stands.
        rows << QStringLiteral("- [%1] %2 | %3 | %4 | %5")
                    .arg(label, formatFileSize(item.sizeBytes), timeText(item.modified), fileNameOfSlashPath(item.path),
                         item.path);
        visibleBytes += item.sizeBytes;
        if (label == kSafeLabel) {
            safeBytes += item.sizeBytes;
            ++safe;
        } else if (label == kNotRecommendedLabel) {
            ++notRecommended;
        }
    }
    // Trimmed for the report only. The proxy filters by the text as typed, spaces included.
    const QString search = m_searchEdit->text().trimmed();
    const int total = m_model->rowCount();
    QStringList lines{
        QStringLiteral("TamberLode 大文件扫描快照"),
        QStringLiteral("生成时间: %1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        QStringLiteral("扫描根目录: %1").arg(m_rootRow->root()),
        QStringLiteral("最小大小: %1").arg(m_rootRow->minSizeBox()->currentText()),
        QStringLiteral("筛选: 搜索=%1, 建议=%2")
            .arg(search.isEmpty() ? QStringLiteral("无") : search, m_adviceBox->currentText()),
        QStringLiteral("可见结果: %1 / 全部结果: %2").arg(QString::number(visible), QString::number(total)),
        QStringLiteral("可见合计: %1, 可安全清理: %2").arg(formatTotalSize(visibleBytes), formatTotalSize(safeBytes)),
        QStringLiteral("建议统计: 安全删 %1, 谨慎删 %2, 不建议 %3")
            .arg(QString::number(safe), QString::number(visible - safe - notRecommended),
                 QString::number(notRecommended)),
        QString(),
        QStringLiteral("可见大文件列表:"),
    };
    lines << rows;
    clipboardreport::copy(
        m_statusLabel, lines.join(QLatin1Char('\n')),
        QStringLiteral("已复制大文件扫描快照: 匹配 %1 / %2 个").arg(QString::number(visible), QString::number(total)),
        themeColorTextSecondary());
}

void LargeFilePanel::onOpenRecycleBinClicked()
{
    if (!openRecycleBinFolder()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("打开回收站失败,可手动从桌面或资源管理器进入回收站"),
                               themeColorDanger());
        return;
    }
    // Names the latest delete since the last scan started; files deleted before it in the same
    // results are not mentioned.
    const QString name = fileNameOfSlashPath(m_lastDeletedPath);
    stylesheet::showStatus(m_statusLabel,
                           name.isEmpty() ? QStringLiteral("可在回收站中恢复刚删除的文件")
                                          : QStringLiteral("可在回收站中恢复: %1").arg(name),
                           themeColorSuccess());
}

// A scan still running when the page goes away is asked to stop and given a bounded wait.
} // namespace tamberlode
