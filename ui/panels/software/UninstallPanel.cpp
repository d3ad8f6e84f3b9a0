/*
 * Builds the installed-software page and drives it: a refresh loads the entries into the model,
 * the filter proxy narrows them, and the summary, detail strip and buttons are recomputed from
 * what is visible and selected. Table rows are proxy rows and are mapped back to the model before
 * an entry is read. An AI review marks its rows pending, asks asynchronously and fills in the
 * answers by id, with m_reviewing allowing one request at a time. Uninstalling asks for consent
 * before the service is told to launch anything.
 */
#include "ui/panels/software/UninstallPanel.h"

#include "ai/AiService.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "mcp/ConsentRequest.h"
#include "services/UninstallService.h"
#include "ui/panels/software/SoftwareReview.h"
#include "ui/panels/software/UninstallFilterProxy.h"
#include "ui/panels/software/UninstallModel.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/RefreshStamp.h"
#include "ui/widgets/TableStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

constexpr int kFirstRefreshDelayMs = 50;
// Shown at the start by buildAdviceStrip and again by updateDetailCard whenever no row is
// selected.
const QString kNoSelectionHint = QStringLiteral("选择软件查看卸载风险摘要与本地判断依据。");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString orText(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

// Returns the trimmed text itself, so " 1.2 " becomes "1.2" and a string of spaces becomes the
// fallback. orText tests only for emptiness and passes spaces through unchanged.
QString trimmedOr(const QString& text, const QString& fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// The advice counts and the size sum of a set of rows, as the summary and the snapshot give them.
struct AdviceTotals {
    int uninstallable = 0;
    int caution = 0;
    int notRecommended = 0;
    qint64 sizeKb = 0;

    // Each entry falls into exactly one of the three counts, so they add up to the number of
    // entries passed in. Two entries of 2048 KB and 0 KB are both counted and sum to 2048.
    void add(const UninstallEntry& entry)
    {
        switch (uninstallAdvice(entry)) {
        case AdviceUninstallable: ++uninstallable; break;
        case AdviceNotRecommended: ++notRecommended; break;
        default: ++caution; break;
        }
        sizeKb += entry.sizeKb;
    }
};

QString adviceExplanation(const UninstallEntry& entry)
{
    switch (uninstallAdvice(entry)) {
    case AdviceUninstallable:
        return QStringLiteral("该条目具备卸载命令或属于用户级/辅助组件,可通过授权后启动卸载程序。");
    case AdviceNotRecommended:
        return QStringLiteral("发布者、名称或路径显示它可能属于系统组件、驱动或运行库,不建议直接处理。");
    default:
        // Caution has two causes in uninstallAdvice: a missing command, or an entry with a command
        // that no keyword or per-user rule matched. The same blank test tells them apart.
        return isBlank(entry.uninstallString)
            ? QStringLiteral("该条目没有卸载命令,可能是 Store/MSIX 或系统登记项,建议先确认来源。")
            : QStringLiteral("普通应用条目,建议确认不再使用后再执行卸载。");
    }
}

QString detailsReport(const UninstallEntry& entry)
{
    const QString unknown = QStringLiteral("(未知)");
    return QStringList{
        QStringLiteral("TamberLode 卸载项详情"),
        QStringLiteral("软件名: %1").arg(entry.displayName),
        QStringLiteral("版本: %1").arg(orText(entry.displayVersion, unknown)),
        QStringLiteral("发布者: %1").arg(orText(entry.publisher, unknown)),
        QStringLiteral("来源: %1").arg(uninstallSourceLabel(entry.source)),
        QStringLiteral("估算大小: %1").arg(formatSizeKbOrDash(entry.sizeKb)),
        QStringLiteral("建议: %1").arg(adviceLabel(entry)),
        QStringLiteral("安装位置: %1").arg(isBlank(entry.installLocation) ? unknown : entry.installLocation),
        QStringLiteral("卸载命令: %1")
            .arg(isBlank(entry.uninstallString) ? QStringLiteral("(未提供)") : entry.uninstallString),
        QStringLiteral("注册表键: %1").arg(orText(entry.keyName, unknown)),
    }
        .join(QLatin1Char('\n'));
}

// Gives two report lines per entry. All seven values go into one arg call, which fills the markers
// in a single pass; with chained calls a program name containing "%5" would swallow a later value.
QStringList snapshotLines(const UninstallEntry& entry)
{
    return {QStringLiteral("- [%1] %2 | %3 | %4 | %5 | %6 | %7")
                .arg(adviceLabel(entry), formatSizeKbOrDash(entry.sizeKb), entry.displayName,
                     trimmedOr(entry.displayVersion, QStringLiteral("(未知版本)")),
                     trimmedOr(entry.publisher, QStringLiteral("(未知发布者)")), uninstallSourceLabel(entry.source),
                     trimmedOr(entry.installLocation, QStringLiteral("(未记录位置)"))),
            QStringLiteral("  卸载命令: %1").arg(trimmedOr(entry.uninstallString, QStringLiteral("(未提供卸载命令)")))};
}

// Shows the command exactly as recorded, untrimmed, so the user decides on the same text the entry
// carries into launchUninstaller. The fields are filled by position, and the last one stays empty.
ConsentRequest uninstallConsent(const UninstallEntry& entry)
{
    const QString unknown = QStringLiteral("(未知)");
    return {QStringLiteral("execute_uninstall"), QStringLiteral("执行卸载"),
            QStringLiteral("即将启动「%1」的卸载程序。").arg(entry.displayName),
            QStringLiteral("版本: %1\n发布者: %2\n安装位置: %3\nUninstallString: %4")
                .arg(orText(entry.displayVersion, unknown), orText(entry.publisher, unknown),
                     orText(entry.installLocation, unknown), entry.uninstallString),
            QString()};
}

} // namespace

UninstallPanel::UninstallPanel(QWidget* parent)
    : PageWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("软件管理"),
                                      QStringLiteral("已安装软件 · 按大小排序 · 规则给建议 · 选中后可 AI 复核"), this));
    layout->addWidget(buildToolbar());
    layout->addWidget(buildSummaryBar());
    buildTable();
    layout->addWidget(m_table, 1);
    layout->addWidget(buildActionRow());
    layout->addWidget(buildAdviceStrip());
    // Comes last because the filter slots use the proxy, the summary and status labels and the
    // snapshot button, all created by the calls above.
    connectFilters();
    // onRefresh reads the list synchronously, so it starts from the event loop once the
    // constructor has returned, which gives the page a chance to appear first. With `this` as
    // context the call is dropped if the page is destroyed earlier.
    QTimer::singleShot(kFirstRefreshDelayMs, this, &UninstallPanel::onRefresh);
}

QWidget* UninstallPanel::buildToolbar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_searchEdit = new QLineEdit(bar);
    m_searchEdit->setObjectName(QStringLiteral("uninstall-search"));
    m_searchEdit->setPlaceholderText(QStringLiteral("搜索软件名 / 发布者..."));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->setStyleSheet(stylesheet::textField());
    row->addWidget(m_searchEdit, 1);

    // The items and the check state come before the connections (connectFilters), so building
    // the page runs none of the filter slots.
    m_adviceCombo = new QComboBox(bar);
    m_adviceCombo->setObjectName(QStringLiteral("uninstall-advice"));
    // An empty item value means no advice filter. The other items carry their own label as value,
    // and the proxy compares it with adviceLabel, so the three texts must match that function's
    // exactly.
    m_adviceCombo->addItem(QStringLiteral("全部建议"), QString());
    for (const QString& label : {QStringLiteral("可卸载"), QStringLiteral("谨慎"), QStringLiteral("不建议")})
        m_adviceCombo->addItem(label, label);
    m_adviceCombo->setStyleSheet(stylesheet::comboBox());
    row->addWidget(m_adviceCombo);

    m_hideSystemCheck = new QCheckBox(QStringLiteral("隐藏系统组件"), bar);
    m_hideSystemCheck->setObjectName(QStringLiteral("uninstall-hide-system"));
    // Must agree with the initial hideSystem of UninstallFilterProxy: no slot is connected yet, so
    // this call does not reach the proxy.
    m_hideSystemCheck->setChecked(true);
    m_hideSystemCheck->setCursor(Qt::PointingHandCursor);
    m_hideSystemCheck->setToolTip(
        QStringLiteral("隐藏 Microsoft / Windows / 驱动 / 运行库等系统组件 (建议=不建议 的项), 减少干扰"));
    m_hideSystemCheck->setStyleSheet(
        QStringLiteral("QCheckBox { %1 }").arg(stylesheet::label(themeColorTextSecondary(), 12)));
    row->addWidget(m_hideSystemCheck);

    m_refreshButton = stylesheet::button(QStringLiteral("刷新"), stylesheet::outlineButton(), bar);
    m_refreshButton->setObjectName(QStringLiteral("uninstall-refresh"));
    connect(m_refreshButton, &QPushButton::clicked, this, &UninstallPanel::onRefresh);
    row->addWidget(m_refreshButton);
    m_refreshStamp = new RefreshStamp(m_refreshButton, row);
    return bar;
}

QWidget* UninstallPanel::buildSummaryBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("UninstallSummaryBar"));
    bar->setStyleSheet(stylesheet::card(QStringLiteral("UninstallSummaryBar"), 8));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(18);
    const QString style = stylesheet::label(themeColorTextSecondary(), 12);
    m_summaryLabel = stylesheet::plainLabel(QStringLiteral("软件枚举准备就绪 · 完成后生成 建议摘要"), style, bar);
    m_summaryLabel->setObjectName(QStringLiteral("uninstall-summary"));
    row->addWidget(m_summaryLabel, 1);
    // A fixed legend for the colours of uninstallAdviceColor; a different mapping there needs a
    // new text here.
    row->addWidget(stylesheet::plainLabel(QStringLiteral("绿色: 可卸载 · 橙色: 谨慎 · 红色: 不建议"), style, bar));
    return bar;
}

void UninstallPanel::buildTable()
{
    m_model = new UninstallModel(this);
    m_proxy = new UninstallFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    tablestyle::configureListProxy(m_proxy);
    // The table shows the proxy, largest programs first. Single selection is what lets
    // selectedEntry take the first selected row. Six widths are given for seven columns; the
    // location column has none here.
    m_table = tablestyle::listTable(this, m_proxy, QAbstractItemView::SingleSelection, UninstallModel::SizeColumn,
                                    Qt::DescendingOrder, {230, 96, 150, 86, 72, 128});
    m_table->setObjectName(QStringLiteral("uninstall-table"));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view gets a new selection model along with its model, so this connection is made only
    // after listTable has been given the proxy. Setting another model on the table later would
    // leave it tied to the old selection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UninstallPanel::onSelectionChanged);
    connect(m_table, &QWidget::customContextMenuRequested, this, &UninstallPanel::onContextMenuRequested);
}

QWidget* UninstallPanel::buildActionRow()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_statusLabel = stylesheet::plainLabel(QStringLiteral("正在读取已安装软件列表…"),
                                           stylesheet::label(themeColorTextSecondary(), 11), bar);
    m_statusLabel->setObjectName(QStringLiteral("uninstall-status"));
    row->addWidget(m_statusLabel, 1);

    const auto add = [this, bar, row](QPushButton* button, const char* objectName, const QString& toolTip) {
        button->setObjectName(QLatin1String(objectName));
        button->setParent(bar);
        button->setToolTip(toolTip);
        // Every action starts disabled because nothing is loaded or selected yet.
        // updateActionButtons enables them later, except the snapshot button, which updateSummary
        // handles.
        button->setEnabled(false);
        row->addWidget(button);
        return button;
    };
    const QString outline = stylesheet::outlineButton();
    // The tooltip is empty because updateActionButtons sets one that depends on the selected
    // entry.
    m_openLocationButton =
        add(stylesheet::button(QStringLiteral("打开安装位置"), outline, bar), "uninstall-open-location", QString());
    m_copyCommandButton =
        add(stylesheet::button(QStringLiteral("复制卸载命令"), outline, bar), "uninstall-copy-command", QString());
    m_copyDetailsButton =
        add(stylesheet::button(QStringLiteral("复制软件详情"), outline, bar), "uninstall-copy-details",
            QStringLiteral("复制选中软件的版本、发布者、位置、建议和卸载命令"));
    m_copySnapshotButton = add(stylesheet::button(QStringLiteral("复制卸载快照"), outline, bar),
                               "uninstall-copy-snapshot", QStringLiteral("复制当前筛选条件、建议统计和可见卸载项列表"));
    m_uninstallButton =
        add(stylesheet::button(QStringLiteral("执行卸载"), stylesheet::dangerOutlineFillButton(), bar), "uninstall-run",
            QStringLiteral("启动该软件的 UninstallString,需要按 uninstaller 向导完成"));

    m_aiReviewButton = new HoverIconButton(bar);
    m_aiReviewButton->setText(QStringLiteral("AI 复核谨慎项"));
    m_aiReviewButton->setCursor(Qt::PointingHandCursor);
    m_aiReviewButton->setStyleSheet(stylesheet::aiButton());
    const QString sparkles = QStringLiteral("app/sparkles.svg");
    m_aiReviewButton->setIcons(IconHelper::icon(sparkles, QColor(QLatin1String(themeColorAccent())), 14),
                               IconHelper::icon(sparkles, QColor(stylesheet::textOnFill()), 14));
    m_aiReviewButton->setIconSize(QSize(14, 14));
    add(m_aiReviewButton, "uninstall-ai-review",
        QStringLiteral("让 AI 给第二意见 (可卸/谨慎/勿动 + 理由), 就地填到「AI 复核」列, 不跳转。\n"
                       "未选中 → 复核全部「谨慎」项; 选中行 → 只复核选中。\n想追问可右键「在 AI 对话中追问」。"));

    connect(m_openLocationButton, &QPushButton::clicked, this, &UninstallPanel::onOpenLocationClicked);
    connect(m_copyCommandButton, &QPushButton::clicked, this, &UninstallPanel::onCopyCommandClicked);
    connect(m_copyDetailsButton, &QPushButton::clicked, this, &UninstallPanel::onCopyDetailsClicked);
    connect(m_copySnapshotButton, &QPushButton::clicked, this, &UninstallPanel::onCopySnapshotClicked);
    connect(m_uninstallButton, &QPushButton::clicked, this, &UninstallPanel::onUninstallClicked);
    connect(m_aiReviewButton, &QPushButton::clicked, this, &UninstallPanel::onAiReview);
    return bar;
}

QWidget* UninstallPanel::buildAdviceStrip()
{
    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("UninstallAiFrame"));
    strip->setStyleSheet(QStringLiteral("#UninstallAiFrame { background: transparent; border: none; }"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 4, 2, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(strip);
    icon->setPixmap(
        IconHelper::pixmap(QStringLiteral("app/sparkles.svg"), QColor(QLatin1String(themeColorAccent())), 15));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(icon);
    row->addWidget(stylesheet::plainLabel(
        QStringLiteral("卸载建议"),
        stylesheet::label(themeColorAccent(), 12, 400) + QStringLiteral(" background: transparent;"), strip));
    m_detailLabel = stylesheet::plainLabel(
        kNoSelectionHint,
        stylesheet::label(themeColorTextSecondary(), 12) + QStringLiteral(" background: transparent;"), strip);
    m_detailLabel->setObjectName(QStringLiteral("uninstall-detail"));
    m_detailLabel->setWordWrap(true);
    row->addWidget(m_detailLabel, 1);
    return strip;
}

void UninstallPanel::connectFilters()
{
    connect(m_searchEdit, &QLineEdit::textChanged, this, &UninstallPanel::onSearchTextChanged);
    connect(m_adviceCombo, &QComboBox::currentIndexChanged, this, &UninstallPanel::onAdviceFilterChanged);
    connect(m_hideSystemCheck, &QCheckBox::toggled, this, &UninstallPanel::onHideSystemToggled);
}

void UninstallPanel::onRefresh()
{
    m_refreshButton->setEnabled(false);
    m_refreshButton->setText(QStringLiteral("枚举中…"));
    UninstallService& service = UninstallService::instance();
    const QList<UninstallEntry> entries = service.listEntries();
    const QString error = service.lastError();
    // An empty list is a failure only when there is an error text; otherwise it replaces the
    // records like any other result. On failure the old records and their reviews stay, and
    // updateSummary is left out because it would overwrite the error in the status line.
    if (entries.isEmpty() && !error.isEmpty()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("枚举失败: %1").arg(error), themeColorDanger());
    } else {
        // Starts the reviews afresh. An answer still under way is matched by id when it arrives,
        // so it lands in the new list wherever the program now sits.
        m_model->setRecords(entries);
        updateSummary();
        updateActionButtons();
    }
    m_refreshButton->setEnabled(true);
    m_refreshButton->setText(QStringLiteral("刷新"));
    updateDetailCard();
    m_refreshStamp->refreshFinished();
}

void UninstallPanel::onSearchTextChanged(const QString& text)
{
    // The text is matched literally, so "C++" needs no escaping. The proxy filters again at once,
    // and the summary below then counts the new rows.
    m_proxy->setFilterFixedString(text);
    updateSummary();
    updateDetailCard();
}

void UninstallPanel::onAdviceFilterChanged(int index)
{
    m_proxy->adviceFilter = m_adviceCombo->itemData(index).toString();
    // adviceFilter is a plain field, so the proxy cannot notice the change. Without this call the
    // table would keep its old rows, and the summary has to be computed after it.
    m_proxy->invalidate();
    updateSummary();
    updateDetailCard();
}

void UninstallPanel::onHideSystemToggled(bool hide)
{
    m_proxy->hideSystem = hide;
    m_proxy->invalidate();
    updateSummary();
    updateDetailCard();
}

void UninstallPanel::onSelectionChanged()
{
    updateActionButtons();
    updateSummary();
    updateDetailCard();
}

void UninstallPanel::onAiReview()
{
    const UninstallEntry selected = selectedEntry();
    QList<UninstallEntry> items;
    // A selected row narrows the review to itself, whatever its advice; selectedEntry returns an
    // entry with an empty name when there is none.
    if (!selected.displayName.isEmpty()) {
        items.append(selected);
    } else {
        // From the model, not the view: rows the filters hide are reviewed too.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (uninstallAdvice(m_model->rowAt(row)) == AdviceCaution)
                items.append(m_model->rowAt(row));
        }
    }
    if (items.isEmpty()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("没有「谨慎」项需要复核; 想复核某项可先选中它再点"),
                               themeColorTextSecondary());
        return;
    }
    reviewItems(items);
}

void UninstallPanel::reviewItems(const QList<UninstallEntry>& items)
{
    // Both the button and the context menu end here, so the rule of one review at a time is
    // enforced here as well as by disabling them.
    if (m_reviewing) {
        m_statusLabel->setText(QStringLiteral("AI 复核进行中, 请稍候…"));
        return;
    }
    if (items.isEmpty())
        return;
    const softwarereview::Request request = softwarereview::buildRequest(items);
    // Set, and the rows marked pending, before the request goes out. If a callback ran inside ask,
    // setting them afterwards would undo its result and leave m_reviewing true, so that later
    // reviews would be refused.
    m_reviewing = true;
    m_model->setReviewPending(request.ids);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("AI 复核中… (%1 项)").arg(request.ids.size()),
                           themeColorTextSecondary());
    updateActionButtons();
    // A theme change may destroy the page before the answer comes; its result is then dropped.
    const QPointer<UninstallPanel> page(this);
    // The callbacks may run after this function has returned and `request` is gone, so they carry
    // their own copy of the ids.
    const QStringList ids = request.ids;
    AiService::instance().ask(
        request.userText,
        [page, ids](const QString& reply) {
            if (page)
                page->onReviewReply(ids, reply);
        },
        [page, ids](const QString& message) {
            if (page)
                page->onReviewFailed(ids, message);
        },
        softwarereview::systemPrompt());
}

void UninstallPanel::onReviewReply(const QStringList& ids, const QString& reply)
{
    m_reviewing = false;
    // A set, so an id answered twice counts once; the later verdict overwrites the earlier one in
    // the model.
    QSet<QString> answered;
    for (const softwarereview::Verdict& verdict : softwarereview::parseReply(reply)) {
        m_model->setReviewVerdict(verdict.id, verdict.verdict, verdict.reason);
        answered.insert(verdict.id);
    }
    // Ids that were sent but got no verdict are marked failed, or their cells would go on showing
    // the pending text. With three ids sent and two answered the status reads 2/3; a reply that
    // parses to nothing fails all three.
    for (const QString& id : ids) {
        if (!answered.contains(id))
            m_model->setReviewFailed(id, QStringLiteral("AI 未返回该项结论"));
    }
    stylesheet::showStatus(
        m_statusLabel,
        QStringLiteral("AI 复核完成 (%1/%2)").arg(QString::number(answered.size()), QString::number(ids.size())),
        themeColorSuccess());
    // Needs m_reviewing cleared first, since the review button's text and enabled state are read
    // from it.
    updateActionButtons();
}

// One request covers all its programs, so one error fails every row, and its message becomes the
// tooltip of each review cell.
void UninstallPanel::onReviewFailed(const QStringList& ids, const QString& message)
{
    m_reviewing = false;
    for (const QString& id : ids)
        m_model->setReviewFailed(id, message);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("AI 复核失败: %1").arg(message), themeColorDanger());
    updateActionButtons();
}

void UninstallPanel::onExplainClicked()
{
    const UninstallEntry entry = selectedEntry();
    if (!entry.displayName.isEmpty())
        emit explainSoftwareRequested(entry);
}

void UninstallPanel::onContextMenuRequested(const QPoint& pos)
{
    // The position is relative to the viewport, as indexAt expects; the same viewport maps it to
    // the screen for the menu.
    const QModelIndex index = m_table->indexAt(pos);
    if (!index.isValid())
        return;
    // Selecting the row first makes selectedEntry return the program under the cursor rather than
    // an earlier selection.
    m_table->selectRow(index.row());
    // A copy, taken before exec runs its own event loop, so both actions use the program that was
    // clicked even if the selection or the list changes meanwhile.
    const UninstallEntry entry = selectedEntry();
    if (entry.displayName.isEmpty())
        return;
    QMenu menu(this);
    QAction* review = menu.addAction(QStringLiteral("AI 复核此项"));
    review->setEnabled(!m_reviewing);
    QAction* explain = menu.addAction(QStringLiteral("在 AI 对话中追问…"));
    // Null when the menu is dismissed, and then neither branch runs.
    QAction* chosen = menu.exec(m_table->viewport()->mapToGlobal(pos));
    if (chosen == review)
        reviewItems({entry});
    else if (chosen == explain)
        emit explainSoftwareRequested(entry);
}

void UninstallPanel::onOpenLocationClicked()
{
    const UninstallEntry entry = selectedEntry();
    const QString location = entry.installLocation.trimmed();
    if (entry.displayName.isEmpty() || location.isEmpty())
        return;
    const QFileInfo folder(location);
    // Only an existing folder goes on to openUrl, which would hand a file path to the application
    // for that file type.
    if (!folder.isDir()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("安装位置不存在或不可访问: %1").arg(location),
                               themeColorWarning());
        return;
    }
    const QString path = folder.absoluteFilePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        stylesheet::showStatus(m_statusLabel, QStringLiteral("已打开安装位置: %1").arg(path), themeColorSuccess());
    else
        stylesheet::showStatus(m_statusLabel, QStringLiteral("打开安装位置失败: %1").arg(path), themeColorDanger());
}

void UninstallPanel::onCopyCommandClicked()
{
    const UninstallEntry entry = selectedEntry();
    const QString command = entry.uninstallString.trimmed();
    if (entry.displayName.isEmpty() || command.isEmpty())
        return;
    clipboardreport::copy(m_statusLabel, command, QStringLiteral("已复制卸载命令: %1").arg(entry.displayName));
}

void UninstallPanel::onCopyDetailsClicked()
{
    const UninstallEntry entry = selectedEntry();
    if (!entry.displayName.isEmpty())
        clipboardreport::copy(m_statusLabel, detailsReport(entry),
                              QStringLiteral("已复制软件详情: %1").arg(entry.displayName));
}

void UninstallPanel::onCopySnapshotClicked()
{
    if (m_proxy->rowCount() == 0)
        return;
    clipboardreport::copy(m_statusLabel, snapshotReport(),
                          QStringLiteral("已复制卸载管理快照: %1 个可见条目").arg(m_proxy->rowCount()));
}

void UninstallPanel::onUninstallClicked()
{
    // One copy serves both the consent text and the launch, so the program that is launched is the
    // one the user agreed to, even if the list changes while the dialog is open.
    const UninstallEntry entry = selectedEntry();
    if (entry.displayName.isEmpty())
        return;
    if (!messagebox::askConsent(uninstallConsent(entry)))
        return;
    // The list is not read again here, so the program's row stays until the next refresh.
    const ToolResult result = UninstallService::instance().launchUninstaller(entry);
    if (result.ok)
        stylesheet::showStatus(m_statusLabel, result.message, themeColorSuccess());
    else
        messagebox::exec(this, QMessageBox::Warning, QStringLiteral("启动卸载失败"), result.message);
}

// The selection holds proxy rows, sorted and filtered, so the row is mapped before the model is
// read: the top row of the table may be row 37 of the model. With no selection the result is a
// default entry, and callers test for its empty displayName.
UninstallEntry UninstallPanel::selectedEntry() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    const QModelIndex source = m_proxy->mapToSource(rows.first());
    return source.isValid() ? m_model->rowAt(source.row()) : UninstallEntry();
}

// Derives the button states from the selection, the record count and m_reviewing, so it has to run
// after a change to any of them.
void UninstallPanel::updateActionButtons()
{
    const UninstallEntry entry = selectedEntry();
    const bool selected = !entry.displayName.isEmpty();
    const bool hasLocation = selected && !isBlank(entry.installLocation);
    const bool hasCommand = selected && !isBlank(entry.uninstallString);

    // The model's count, not the proxy's: a review without a selection also covers rows the
    // filters hide.
    m_aiReviewButton->setEnabled(m_model->rowCount() > 0 && !m_reviewing);
    m_aiReviewButton->setText(m_reviewing    ? QStringLiteral("AI 复核中…")
                                  : selected ? QStringLiteral("AI 复核选中")
                                             : QStringLiteral("AI 复核谨慎项"));
    m_copyDetailsButton->setEnabled(selected);
    m_openLocationButton->setEnabled(hasLocation);
    m_openLocationButton->setToolTip(hasLocation ? QStringLiteral("在文件管理器中打开安装位置")
                                                 : QStringLiteral("该软件未记录安装位置"));
    m_copyCommandButton->setEnabled(hasCommand);
    m_copyCommandButton->setToolTip(hasCommand ? QStringLiteral("复制注册表中的 UninstallString")
                                               : QStringLiteral("该软件未提供 UninstallString,无法复制卸载命令"));
    m_uninstallButton->setEnabled(hasCommand);
    m_uninstallButton->setToolTip(selected && !hasCommand
                                      ? QStringLiteral("该软件未提供 UninstallString,可能是系统应用或 MSIX/Store 应用")
                                      : QStringLiteral("启动该软件的 UninstallString,需要按 uninstaller 向导完成"));
}

// Advice counts and sizes cover the visible rows, while the total covers the whole model. With 30
// of 120 programs visible the line reads 30 / 120 and the three advice counts add up to 30.
void UninstallPanel::updateSummary()
{
    const int visible = m_proxy->rowCount();
    const int total = m_model->rowCount();
    AdviceTotals totals;
    for (int row = 0; row < visible; ++row)
        totals.add(m_model->rowAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row()));
    m_summaryLabel->setText(QStringLiteral("扫描结果 %1 / %2 · 可卸载 %3 · 谨慎 %4 · 不建议 %5 · 估算占用 %6")
                                .arg(QString::number(visible), QString::number(total),
                                     QString::number(totals.uninstallable), QString::number(totals.caution),
                                     QString::number(totals.notRecommended), formatSizeKb(totals.sizeKb)));
    QString status = visible == total
        ? QStringLiteral("共 %1 个已安装软件").arg(total)
        : QStringLiteral("匹配 %1 / %2 个").arg(QString::number(visible), QString::number(total));
    const UninstallEntry selected = selectedEntry();
    if (!selected.displayName.isEmpty())
        status += QStringLiteral(" · 已选 %1 (%2)").arg(selected.displayName, formatSizeKbOrDash(selected.sizeKb));
    // Overwrites whatever message the status line held, so code that wants its own message to stay
    // shows it afterwards or, as onRefresh does on failure, skips this method.
    stylesheet::showStatus(m_statusLabel, status, themeColorTextSecondary());
    // Handled here because the snapshot depends on the visible rows, which change with the
    // filters, and not on the selection.
    m_copySnapshotButton->setEnabled(visible > 0);
}

void UninstallPanel::updateDetailCard()
{
    const UninstallEntry entry = selectedEntry();
    if (entry.displayName.isEmpty()) {
        m_detailLabel->setText(kNoSelectionHint);
        // Resets the colour as well, which would otherwise stay that of the last selected entry's
        // advice.
        m_detailLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
        return;
    }
    m_detailLabel->setText(
        QStringLiteral("%1 · %2 · %3").arg(adviceLabel(entry), entry.displayName, adviceExplanation(entry)));
    m_detailLabel->setStyleSheet(stylesheet::label(uninstallAdviceColor(uninstallAdvice(entry)), 12));
}

QString UninstallPanel::snapshotReport() const
{
    AdviceTotals totals;
    QStringList rows;
    // Walks the proxy rows, so the report lists the programs in the table's order with its filters
    // applied. Their lines are collected apart because the header above them needs the finished
    // totals.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
        if (!source.isValid())
            continue;
        const UninstallEntry& entry = m_model->rowAt(source.row());
        totals.add(entry);
        rows += snapshotLines(entry);
    }
    // Empty data marks the item for all advice, the same value that switches the proxy's advice
    // filter off.
    const QString adviceData = m_adviceCombo->currentData().toString();
    QStringList lines{
        QStringLiteral("TamberLode 卸载管理快照"),
        QStringLiteral("生成时间: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)),
        QStringLiteral("搜索条件: %1").arg(trimmedOr(m_searchEdit->text(), QStringLiteral("(无)"))),
        QStringLiteral("建议筛选: %1")
            .arg(adviceData.isEmpty() ? QStringLiteral("全部判断") : m_adviceCombo->currentText()),
        QStringLiteral("可见/总数: %1 / %2")
            .arg(QString::number(m_proxy->rowCount()), QString::number(m_model->rowCount())),
        QStringLiteral("可见估算占用: %1").arg(formatSizeKb(totals.sizeKb)),
        QStringLiteral("建议统计: 可卸载 %1 · 谨慎 %2 · 不建议 %3")
            .arg(QString::number(totals.uninstallable), QString::number(totals.caution),
                 QString::number(totals.notRecommended)),
        QStringLiteral("可见卸载项:"),
    };
    lines += rows;
    return lines.join(QLatin1Char('\n'));
}

} // namespace tamberlode
