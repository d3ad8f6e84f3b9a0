/*
 * Builds the duplicate-file page and carries it from scan to delete. A start hands a scanner to
 * the root row; the scanner's signals come back to the page's slots, and the finished list fills
 * the model, which the table shows through a sorting and filtering proxy. Rows picked in the table
 * are therefore proxy rows and are mapped back to the model before a path is read. A delete pairs
 * the selected files with the scan root recorded at the start, asks for consent, has the files
 * moved and then takes their rows out of the list.
 */
#include "ui/panels/cleanup/DuplicateFilePanel.h"

#include "core/DisplayFormatters.h"
#include "gui/ButtonSheets.h"
#include "gui/ClipboardReport.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "mcp/ConsentRequest.h"
#include "scanners/DuplicateFileScanner.h"
#include "ui/panels/cleanup/DuplicateFileModel.h"
#include "ui/panels/cleanup/RecycleBinMove.h"
#include "ui/panels/cleanup/ScanPageWidgets.h"
#include "ui/panels/cleanup/ScanRootRow.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

constexpr int kResultLimit = 5000;
// The consent dialog names this many paths and gives the rest as a number, so a large selection
// does not flood it.
constexpr int kConsentListedPaths = 8;

// What deleting all but one copy of every group frees.
qint64 reclaimableBytes(const QList<DuplicateFileItem>& items)
{
    // Each row overwrites its group's size. That loses nothing, because files of identical content
    // have the same size.
    QHash<qint32, QPair<qint64, qint64>> groups; // group -> (file size, rows)
    for (const DuplicateFileItem& item : items) {
        auto& group = groups[item.groupId];
        group.first = item.sizeBytes;
        ++group.second;
    }
    // One copy per group is kept: three files of 4 MB count as 4 * (3 - 1) = 8 MB. A group left
    // with a single row adds 0.
    qint64 total = 0;
    for (const auto& group : std::as_const(groups))
        total += group.first * (group.second - 1);
    return total;
}

// Ten paths give eight lines and one line for the other 2; exactly eight paths give no extra line.
// The total covers the whole selection, not just the listed paths.
QString consentDetail(const QStringList& paths, qint64 totalBytes)
{
    QStringList listed = paths.mid(0, kConsentListedPaths);
    if (paths.size() > kConsentListedPaths)
        listed << QStringLiteral("… 及其余 %1 个").arg(paths.size() - kConsentListedPaths);
    // Both texts go in through one arg() call. With two chained calls, a "%2" inside the first
    // text would be taken for a placeholder.
    return QStringLiteral("合计大小: %1\n\n%2").arg(formatTotalSize(totalBytes), listed.join(QLatin1Char('\n')));
}

} // namespace

DuplicateFilePanel::DuplicateFilePanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
}

QString DuplicateFilePanel::subtitle()
{
    return QStringLiteral("按内容哈希找出完全相同的文件 · 多余副本删到回收站(可恢复)");
}

// Defined here, where ScanRootRow is a complete type, because the unique_ptr member cannot be
// destroyed with the forward declaration in the header. The body runs before QWidget deletes the
// child labels and buttons that the scan slots write to.
DuplicateFilePanel::~DuplicateFilePanel()
{
    m_rootRow->stopScan("DuplicateFilePanel");
}

void DuplicateFilePanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("重复文件查找"), subtitle(), this));
    buildRootRow(layout);
    m_searchEdit = scanpage::searchField(this);
    // The slot uses m_proxy, which buildTable() creates further down, so nothing may put text into
    // this field until the page is built.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &DuplicateFilePanel::onSearchTextChanged);
    layout->addWidget(m_searchEdit);
    buildSummaryBar(layout);
    buildTable(layout);
    buildBottomRow(layout);
}

void DuplicateFilePanel::buildRootRow(QVBoxLayout* layout)
{
    // Sizes are in bytes with a factor of 1024: "100 KB" is 102400 and "10 MB" is 10485760. They
    // are qint64 to match the 64-bit file sizes.
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    // Not in size order: 1 MB comes first and is the default.
    m_rootRow = std::make_unique<ScanRootRow>(this,
                                              QList<ScanRootRow::MinimumSize>{{QStringLiteral("≥ 1 MB"), MiB},
                                                                              {QStringLiteral("≥ 100 KB"), 100 * KiB},
                                                                              {QStringLiteral("≥ 10 MB"), 10 * MiB},
                                                                              {QStringLiteral("≥ 100 MB"), 100 * MiB}},
                                              0);
    m_rootRow->minSizeBox()->setToolTip(QStringLiteral("只比对不小于该大小的文件(过滤海量小文件噪声)"));
    connect(m_rootRow->startButton(), &QPushButton::clicked, this, &DuplicateFilePanel::onStartScan);
    connect(m_rootRow->cancelButton(), &QPushButton::clicked, this, &DuplicateFilePanel::onCancelScan);
    layout->addLayout(m_rootRow->layout());
}

void DuplicateFilePanel::buildSummaryBar(QVBoxLayout* layout)
{
    m_summaryLabel = scanpage::addSummaryBar(layout, this, QStringLiteral("DupSummaryBar"),
                                             QStringLiteral("扫描准备就绪 · 完成后统计重复组与可回收空间"));
}

void DuplicateFilePanel::buildTable(QVBoxLayout* layout)
{
    m_model = new DuplicateFileModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    tablestyle::configureListProxy(m_proxy);
    // Sorting by group number from the start puts the copies of one file next to each other, which
    // is what makes them comparable in a flat list.
    m_table = tablestyle::listTable(this, m_proxy, QAbstractItemView::ExtendedSelection,
                                    DuplicateFileModel::GroupColumn, Qt::AscendingOrder, {240, 90, 130, 70});
    // A view gets a new selection model with each setModel() call, so the connection has to follow
    // the table's setup. Giving the table another model later would cut the buttons off from the
    // selection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DuplicateFilePanel::onSelectionChanged);
    layout->addWidget(m_table, 1);
}

void DuplicateFilePanel::buildBottomRow(QVBoxLayout* layout)
{
    // The status stands above the buttons, as on the large-file page.
    m_statusLabel = stylesheet::statusLine(QStringLiteral("点击「开始扫描」查找重复文件"),
                                           stylesheet::label(themeColorTextSecondary(), 11));
    m_statusLabel->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_statusLabel);

    auto* row = scanpage::rowLayout(10);
    row->addStretch(1);

    // Creates a button and appends it to the row, so the order of the calls below is the order
    // from left to right. The stretch added before them pushes the group to the right edge.
    const auto add = [this, row](const QString& text, const QString& toolTip, const QString& styleSheet) {
        auto* button = scanpage::bottomButton(new QPushButton(this), text, toolTip, styleSheet);
        row->addWidget(button);
        return button;
    };
    const QString outline = stylesheet::secondaryButton();
    m_openLocationButton = add(QStringLiteral("打开所在目录"), QString(), outline);
    m_copyPathButton = add(QStringLiteral("复制路径"), QString(), outline);
    m_recycleBinButton =
        add(QStringLiteral("打开回收站"), QStringLiteral("删除后可在这里打开回收站恢复误删文件"), outline);
    m_deleteButton = add(QStringLiteral("删除选中到回收站"),
                         QStringLiteral("移到 Windows 回收站, 可恢复(SHFileOperationW + FOF_ALLOWUNDO)"),
                         stylesheet::dangerOutlineFillButton());
    connect(m_openLocationButton, &QPushButton::clicked, this, &DuplicateFilePanel::onOpenLocationClicked);
    connect(m_copyPathButton, &QPushButton::clicked, this, &DuplicateFilePanel::onCopyPathClicked);
    connect(m_recycleBinButton, &QPushButton::clicked, this, &DuplicateFilePanel::onOpenRecycleBinClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &DuplicateFilePanel::onDeleteClicked);
    layout->addLayout(row);
}

void DuplicateFilePanel::onStartScan()
{
    // A refusal leaves before anything changes, so the earlier list and its recorded root stay
    // usable together.
    if (!m_rootRow->mayStartScan(m_statusLabel))
        return;
    // Read once, so the worker and the root kept for later deletes are the same text even if the
    // user edits the field during the scan.
    const QString root = m_rootRow->root();
    auto* worker = new DuplicateFileScanner(root, m_rootRow->minimumSize(), kResultLimit);
    connect(worker, &DuplicateFileScanner::progress, this, &DuplicateFilePanel::onScanProgress);
    // Sent just before finished, so it is known when the result arrives.
    connect(worker, &DuplicateFileScanner::unreadable, this,
            [this](int files, int folders) { m_unreadableNote = scanpage::unreadableNote(files, folders); });
    connect(worker, &DuplicateFileScanner::finished, this, &DuplicateFilePanel::onScanFinished);
    connect(worker, &DuplicateFileScanner::failed, this, &DuplicateFilePanel::onScanFailed);
    connect(worker, &DuplicateFileScanner::cancelled, this, &DuplicateFilePanel::onScanCancelled);
    // The unreadable signal fills this note. Without the reset, a scan that does not send it would
    // show the note of the scan before.
    m_unreadableNote.clear();
    m_scanRoot = root;
    m_resolvedScanRoot = resolvedScanRoot(root);

    // onDeleteClicked() pairs every selected row with the current m_scanRoot and
    // m_resolvedScanRoot. Rows found under the previous root must therefore go in the same step
    // that replaces these two.
    m_model->clear();
    // Stays off until a delete on this page succeeds again.
    m_recycleBinButton->setEnabled(false);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("扫描中…"), themeColorTextSecondary());
    m_summaryLabel->setText(QStringLiteral("扫描中 · 正在建立文件大小索引"));
    // Comes last: the slots are connected and the start texts are in place, so an early report
    // from the worker is neither lost nor overwritten.
    m_rootRow->startScan(worker, this, {}, &DuplicateFileScanner::finished, &DuplicateFileScanner::failed,
                         &DuplicateFileScanner::cancelled);
}

// Only asks the worker to stop. The page returns to its idle state when the worker's closing
// signal arrives, and that may still be a finished scan if it was nearly done.
void DuplicateFilePanel::onCancelScan()
{
    m_rootRow->cancelScan();
    m_statusLabel->setText(QStringLiteral("正在取消…"));
}

void DuplicateFilePanel::onScanProgress(int scanned, int dupFiles)
{
    // Replaces the text alone and keeps the colour that onStartScan() gave the line, as this runs
    // repeatedly during a scan.
    m_statusLabel->setText(QStringLiteral("扫描中… 已扫 %1 个文件, 已确认 %2 个重复")
                               .arg(QString::number(scanned), QString::number(dupFiles)));
}

// Runs once per completed scan. The scanner's group count picks the wording, while the reclaimable
// size is computed here from the rows.
void DuplicateFilePanel::onScanFinished(const QList<DuplicateFileItem>& items, int totalScanned, int groupCount)
{
    m_model->setRecords(items);
    m_rootRow->scanEnded();
    const QString summary = groupCount != 0
        ? QStringLiteral("找到 %1 组重复 · 共 %2 个文件 · 删除多余副本可回收 %3")
              .arg(QString::number(groupCount), QString::number(items.size()), formatTotalSize(reclaimableBytes(items)))
        : QStringLiteral("未发现重复文件 · 共扫描 %1 个文件").arg(totalScanned);
    // The note is added in both cases. It matters most when nothing was found, since files that
    // could not be read were not compared.
    m_summaryLabel->setText(summary + m_unreadableNote);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("扫描完成 · 总文件 %1").arg(totalScanned),
                           themeColorTextSecondary());
}

void DuplicateFilePanel::onScanFailed(const QString& reason)
{
    m_rootRow->scanFailed(m_statusLabel, reason);
}

void DuplicateFilePanel::onScanCancelled()
{
    m_rootRow->scanEnded();
    stylesheet::showStatus(m_statusLabel, QStringLiteral("已取消扫描"), themeColorTextSecondary());
}

void DuplicateFilePanel::onSearchTextChanged(const QString& text)
{
    // A fixed string makes characters such as "." or "(" match themselves. Blank input is trimmed
    // to nothing and shows every row. Rows that the filter hides leave the proxy and so the
    // selection too, which keeps a delete to files the user can see.
    m_proxy->setFilterFixedString(text.trimmed());
}

// With no row selected all three buttons are off, with one row all are on, and with two or more
// only the delete stays on, because the other two act on a single path.
void DuplicateFilePanel::onSelectionChanged()
{
    const qsizetype selected = m_table->selectionModel()->selectedRows().size();
    m_deleteButton->setEnabled(selected >= 1);
    m_openLocationButton->setEnabled(selected == 1);
    m_copyPathButton->setEnabled(selected == 1);
}

// Translates the table's selection into model rows. With the list sorted by group, table row 0 may
// be model row 17, so using view rows directly would pick other files. The numbers hold only until
// the model next changes.
QList<int> DuplicateFilePanel::selectedModelRows() const
{
    QList<int> rows;
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected) {
        const QModelIndex source = m_proxy->mapToSource(index);
        if (source.isValid() && source.row() < m_model->rowCount())
            rows << source.row();
    }
    return rows;
}

QStringList DuplicateFilePanel::selectedPaths() const
{
    QStringList paths;
    for (int row : selectedModelRows())
        paths << m_model->rowAt(row).path;
    return paths;
}

void DuplicateFilePanel::onDeleteClicked()
{
    // Paths and sizes are copied out before the dialog opens, so the steps after it do not depend
    // on row numbers. The size is the scanned one, for the comparison before the move.
    QList<ListedFile> files;
    for (int row : selectedModelRows())
        files.append({m_model->rowAt(row).path, m_model->rowAt(row).sizeBytes, m_scanRoot, m_resolvedScanRoot});
    if (files.isEmpty())
        return;
    QStringList paths;
    qint64 totalBytes = 0;
    for (const ListedFile& file : std::as_const(files)) {
        paths << file.path;
        totalBytes += QFileInfo(file.path).size(); // what is there now; 0 when it is gone
    }
    const ConsentRequest request{QStringLiteral("delete_duplicate"), QStringLiteral("删除重复文件"),
                                 QStringLiteral("即将把选中的 %1 个文件移到回收站, 可从回收站恢复。").arg(paths.size()),
                                 consentDetail(paths, totalBytes), QString()};
    if (!messagebox::askConsent(request))
        return;
    // Exactly the selection, and only while every file is still the copy the scan listed.
    const ToolResult result = moveListedFilesToRecycleBin(files);
    // On a failure no row is removed and the selection stays, so the user can try again.
    if (!result.ok) {
        warnDeleteFailed(this, result.message);
        return;
    }
    // Removed by path and not by row number, because each removal shifts the rows below it: once
    // row 2 is gone, the former row 5 is row 4.
    for (const QString& path : std::as_const(paths))
        m_model->removePath(path);
    m_recycleBinButton->setEnabled(true);
    stylesheet::showStatus(m_statusLabel, result.message, themeColorSuccess());
    // Called directly so that the buttons match the selection left after the rows are gone.
    onSelectionChanged();
}

void DuplicateFilePanel::onOpenLocationClicked()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    // Explorer expects the switch, its comma and the path together, and the path with backslashes,
    // while Qt keeps paths with forward slashes.
    QProcess::startDetached(QStringLiteral("explorer.exe"),
                            {QStringLiteral("/select,") + QDir::toNativeSeparators(paths.first())});
}

void DuplicateFilePanel::onOpenRecycleBinClicked()
{
    if (!openRecycleBinFolder())
        m_statusLabel->setText(QStringLiteral("打开回收站失败, 可手动从桌面进入回收站"));
}

void DuplicateFilePanel::onCopyPathClicked()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    // Copied with backslashes, the form Windows programs and the command prompt expect.
    clipboardreport::copy(m_statusLabel, QDir::toNativeSeparators(paths.first()), QStringLiteral("已复制路径到剪贴板"),
                          themeColorTextSecondary());
}

// A scan still running when the page goes away is asked to stop and given a bounded wait.
} // namespace tamberlode
