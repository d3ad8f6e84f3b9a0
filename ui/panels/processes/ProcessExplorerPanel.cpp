/*
 * Shows the running processes in a filtered, sortable table with a detail card, and lets the user
 * verify signatures, copy reports, open folders, end a process or restart the Windows shell.
 * onRefresh fills the model, the proxy narrows it by search text and signature status, and the
 * handlers reach the chosen record through the table's selection, where pid 0 means that nothing
 * is chosen. Signature facts come from a shared cache, so cells and card must be read again after
 * a verification. buildUi must be done before a handler runs, since the handlers use its widgets
 * unchecked.
 */
#include "ui/panels/processes/ProcessExplorerPanel.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "core/records/SystemMetrics.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "mcp/ConsentRequest.h"
#include "platform/Platform.h"
#include "services/ProcessKillGuard.h"
#include "services/ProcessService.h"
#include "services/SignatureService.h"
#include "ui/panels/processes/ProcessExplorerModel.h"
#include "ui/panels/processes/ProcessFilterProxy.h"
#include "ui/panels/processes/ProcessReports.h"
#include "ui/widgets/ColumnFitter.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/RefreshStamp.h"
#include "ui/widgets/TableStyle.h"
#include "ui/widgets/VisibleRowVerifier.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tamberlode {

namespace {

constexpr int kCardWidth = 286;
constexpr int kRowHeight = 28;
// 1024 * 1024 * 1024, so the amounts labelled GB on the commit label are binary gigabytes.
constexpr double kBytesPerGiB = 1073741824.0;
const QString kRefreshText = QStringLiteral("刷新");
const QString kVerifyText = QStringLiteral("验签可见行");
const QString kNoPathTip = QStringLiteral("该进程没有可读取的可执行路径");

QLatin1String color(const char* token)
{
    return QLatin1String(token);
}

QString outlineHover()
{
    return stylesheet::tintedHover(themeColorAccentSoft(), themeColorAccent(), themeColorTextEmphasis());
}

// The extra text is pasted in after the last semicolon, so it must consist of plain property
// declarations, without a selector or braces.
QString boxedLabelSheet(const char* textColor, const QString& extra = {})
{
    return QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px; color: %3; "
                          "font-size: 11px;%4")
        .arg(color(themeColorBackground()), color(themeColorBorder()), color(textColor), extra);
}

// Plain text matters here: process names and paths come from outside the program, and markup in
// them must be shown and not rendered.
QLabel* makeCardLabel(QWidget* parent, const char* objectName, const QString& sheet)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(sheet);
    return label;
}

QPushButton* makeButton(const QString& text, const QString& sheet, QWidget* parent, bool enabled = true)
{
    QPushButton* button = stylesheet::button(text, sheet, parent);
    button->setEnabled(enabled);
    return button;
}

// A folder named temp or appdata anywhere in a Windows path is where droppers like to live.
bool pathLooksRisky(const QString& path)
{
    // The backslashes on both sides make it match a whole folder name: C:\Temp\a.exe matches,
    // C:\Temperature\a.exe and C:\temp.exe do not. An empty path does not match.
    return path.contains(QLatin1String("\\temp\\"), Qt::CaseInsensitive)
        || path.contains(QLatin1String("\\appdata\\"), Qt::CaseInsensitive);
}

void setButtonState(QPushButton* button, bool enabled, const QString& toolTip)
{
    button->setEnabled(enabled);
    button->setToolTip(toolTip);
}

// The public web search whose result page opens for a process name.
const QString kWebSearch = QStringLiteral("https://www.bing.com/search");

bool isShellProcess(const ProcessSnapshot& snapshot)
{
    const QString shell = QStringLiteral("explorer.exe");
    if (snapshot.name.compare(shell, Qt::CaseInsensitive) == 0)
        return true;
    // A Windows path: the file name follows the last backslash (or slash).
    const QString& path = snapshot.exePath;
    // lastIndexOf gives -1 for a separator that is absent, so the larger value is the last
    // separator of either kind. With none at all, cut + 1 is 0 and the whole text is compared.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return !path.isEmpty() && path.mid(cut + 1).compare(shell, Qt::CaseInsensitive) == 0;
}

// The shell of the Windows folder, never a process's own image: the row's path is only what
// the process reported, and this program may run elevated.
QString windowsShellPath()
{
    // Tries windir, then SystemRoot, then the usual folder, so the result is never empty.
    QString folder = qEnvironmentVariable("windir");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("SystemRoot");
    if (folder.isEmpty())
        return QStringLiteral("C:\\Windows\\explorer.exe");
    // Drops closing separators before the file name is added: "C:\Windows\" becomes "C:\Windows"
    // and then "C:\Windows\explorer.exe", without a doubled backslash.
    while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QStringLiteral("\\explorer.exe");
}

} // namespace

ProcessExplorerPanel::ProcessExplorerPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
    // The listing runs on the interface thread and blocks it. The short delay lets the page be
    // built and shown with its waiting text first. With this as the context object, the call is
    // dropped if the page is gone by then.
    QTimer::singleShot(50, this, &ProcessExplorerPanel::onRefresh);
}

// The verifier's callbacks use the model and the status label, and those are deleted by the base
// class after this body has run.
ProcessExplorerPanel::~ProcessExplorerPanel()
{
    // Before any widget goes: the pool may still be verifying paths of the list.
    m_verifier->cancelAndWait();
}

// The order of the steps matters. The table needs the proxy, the verifier needs the button and the
// progress bar from the footer, and updateDetailCard needs the labels and buttons of the card. The
// empty snapshot at the end puts the card into its state without a selection.
void ProcessExplorerPanel::buildUi()
{
    m_model = new ProcessExplorerModel(this);
    m_proxy = new ProcessFilterProxy(this);
    m_proxy->setSourceModel(m_model);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(
        new PanelHeader(QStringLiteral("进程管理"), QStringLiteral("全部进程 · PID · 内存占用 · 右键 AI 解释"), this));
    buildToolbar(layout);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    buildTable(body);
    buildDetailCard(body);
    layout->addLayout(body, 1);
    buildFooter(layout);
    buildVerifier();
    updateDetailCard(ProcessSnapshot{});
    applyToolTipStyle(this);
}

void ProcessExplorerPanel::buildToolbar(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("搜索进程名或 PID..."));
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: palette(base); border: 1px solid %1; "
                       "border-radius: 8px; color: %2; padding: 5px 10px; font-size: 12px; }\n"
                       "QLineEdit:focus { border-color: %3; }")
            .arg(color(themeColorBorderStrong()), color(themeColorText()), color(themeColorAccent())));
    connect(m_search, &QLineEdit::textChanged, this, &ProcessExplorerPanel::onSearchTextChanged);
    row->addWidget(m_search, 1);

    m_signatureFilter = new QComboBox(this);
    // Each entry carries its status code as item data; -1 stands for no filter, which is how
    // onSignatureFilterChanged tells it from a real status.
    const QList<std::pair<QString, int>> entries{{QStringLiteral("全部签名"), -1},
                                                 {QStringLiteral("未验证"), SignatureStatus::NotQueried},
                                                 {QStringLiteral("已签名"), SignatureStatus::Signed},
                                                 {QStringLiteral("签名无效"), SignatureStatus::Invalid},
                                                 {QStringLiteral("未签名"), SignatureStatus::Unsigned},
                                                 {QStringLiteral("未知"), SignatureStatus::Unknown}};
    for (const auto& [text, status] : entries)
        m_signatureFilter->addItem(text, status);
    m_signatureFilter->setToolTip(QStringLiteral("按当前签名缓存筛选;点击验签可见行后会更新结果"));
    m_signatureFilter->setCursor(Qt::PointingHandCursor);
    m_signatureFilter->setStyleSheet(QStringLiteral("QComboBox { background: palette(base); border: 1px solid %1; "
                                                    "border-radius: 8px; color: %2; padding: 4px 8px; "
                                                    "font-size: 12px; }")
                                         .arg(color(themeColorBorderStrong()), color(themeColorText())));
    // Connected after the entries are in: adding the first one moves the current index from -1 to
    // 0, and the handler would then run before the table, the card and the status line exist.
    connect(m_signatureFilter, &QComboBox::currentIndexChanged, this, &ProcessExplorerPanel::onSignatureFilterChanged);
    row->addWidget(m_signatureFilter);

    m_refresh = makeButton(
        kRefreshText,
        stylesheet::borderedButton(themeColorBorderStrong(), themeColorText(), outlineHover(), {.padding = "5px 14px"}),
        this);
    m_refresh->setToolTip(QStringLiteral("重新枚举系统进程并刷新资源占用"));
    connect(m_refresh, &QPushButton::clicked, this, &ProcessExplorerPanel::onRefresh);
    row->addWidget(m_refresh);
    m_refreshStamp = new RefreshStamp(m_refresh, row);

    m_commit = new QLabel(QStringLiteral("已提交内存 —"), this);
    m_commit->setObjectName(QStringLiteral("commit-label"));
    m_commit->setToolTip(QStringLiteral(
        "提交内存(Commit Charge)是操作系统的「承诺计数器」——所有进程已申请、OS 保证供得出的虚拟内存总和"
        "(上限 = 物理内存 + 页面文件)。\n\n它不是物理占用, 无法像缓存那样「清理」: 只随进程释放/退出下降, "
        "重启重置。\n\n真正要警惕的是它逼近上限——此时新内存分配会失败, 程序可能静默崩溃。"));
    applyCommitStyle(themeColorTextTertiary());
    row->addWidget(m_commit);
    layout->addLayout(row);
}

void ProcessExplorerPanel::buildTable(QHBoxLayout* body)
{
    m_table = new QTableView(this);
    m_table->setModel(m_proxy);
    tablestyle::applyTableStyle(m_table);
    tablestyle::setUpListTable(m_table);
    // Cuts long paths in the middle, so that the drive and the file name both stay readable.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setIconSize(QSize(16, 16));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);

    QHeaderView* header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    // Six widths for seven columns, 710 px together. The last column, the path, has none because
    // it stretches over the space that is left.
    const int widths[] = {240, 80, 80, 100, 110, 100};
    for (int column = 0; column < int(std::size(widths)); ++column)
        header->resizeSection(column, widths[column]);
    ColumnFitter::install(m_table, 0); // the name gives way, so the path's header stays in sight

    m_table->setSortingEnabled(true);
    m_table->sortByColumn(ProcessExplorerModel::CommitColumn, Qt::DescendingOrder);
    tablestyle::installRowHover(m_table);
    // The selection model is created by setModel above, so this line must come later. Another
    // setModel call would bring a new selection model and lose this connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProcessExplorerPanel::onSelectionChanged);
    connect(m_table, &QTableView::customContextMenuRequested, this, &ProcessExplorerPanel::onContextMenuRequested);
    body->addWidget(m_table, 1);
}

void ProcessExplorerPanel::buildDetailCard(QHBoxLayout* body)
{
    m_card = new QFrame(this);
    // Set before the style sheet, which is built from this name so that it can address the frame
    // itself.
    m_card->setObjectName(QStringLiteral("process-card"));
    m_card->setFixedWidth(kCardWidth);
    m_card->setStyleSheet(stylesheet::card(m_card->objectName(), 8));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);

    m_cardTitle = makeCardLabel(m_card, "card-title", stylesheet::label(themeColorText(), 15, 400));
    m_cardTitle->setWordWrap(false);
    m_cardSubtitle = makeCardLabel(m_card, "card-subtitle", stylesheet::label(themeColorTextSecondary(), 11));
    m_cardPath =
        makeCardLabel(m_card, "card-path",
                      boxedLabelSheet(themeColorTextSecondary(), QStringLiteral(" font-family: Consolas, monospace;")));
    m_cardPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cardResources = makeCardLabel(m_card, "card-resources", boxedLabelSheet(themeColorText()));
    m_cardClues = makeCardLabel(m_card, "card-clues", stylesheet::label(themeColorTextTertiary(), 11));
    // Gets no sheet here, because updateDetailCard sets its text and its colours together in each
    // state.
    m_cardHint = makeCardLabel(m_card, "card-hint", QString());
    for (QLabel* label : {m_cardTitle, m_cardSubtitle, m_cardPath, m_cardResources, m_cardClues, m_cardHint})
        layout->addWidget(label);
    layout->addStretch(1);

    m_cardExplain = stylesheet::explainButton(QStringLiteral("AI 解释这个进程"), "7px 12px", m_card);
    connect(m_cardExplain, &QPushButton::clicked, this, &ProcessExplorerPanel::onExplainClicked);
    layout->addWidget(m_cardExplain);

    const QString cardButton =
        stylesheet::borderedButton(themeColorBorderStrong(), themeColorText(), outlineHover(),
                                   {.padding = "6px 10px", .pixelSize = 11, .disabledBackground = themeColorHover()});
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // These three start disabled, as nothing is selected yet; updateDetailCard switches them from
    // then on.
    m_openPath = makeButton(QStringLiteral("打开位置"), cardButton, m_card, false);
    m_copyPath = makeButton(QStringLiteral("复制路径"), cardButton, m_card, false);
    m_copyDetails = makeButton(QStringLiteral("复制详情"), cardButton, m_card, false);
    for (QPushButton* button : {m_openPath, m_copyPath, m_copyDetails})
        buttons->addWidget(button, 1);
    connect(m_openPath, &QPushButton::clicked, this, &ProcessExplorerPanel::onOpenPathClicked);
    connect(m_copyPath, &QPushButton::clicked, this, &ProcessExplorerPanel::onCopyPathClicked);
    connect(m_copyDetails, &QPushButton::clicked, this, &ProcessExplorerPanel::onCopyDetailsClicked);
    layout->addLayout(buttons);
    body->addWidget(m_card);
}

void ProcessExplorerPanel::buildFooter(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status-line"));
    m_status->setTextFormat(Qt::PlainText);
    stylesheet::showStatus(m_status, QStringLiteral("正在枚举系统进程…"), themeColorTextSecondary());
    row->addWidget(m_status, 1);

    m_progress = new QProgressBar(this);
    m_progress->setFixedSize(140, 16);
    m_progress->setTextVisible(true);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 8px; "
                                             "color: %3; font-size: 11px; text-align: center; }\n"
                                             "QProgressBar::chunk { background: %4; border-radius: 3px; }")
                                  .arg(color(themeColorHover()), color(themeColorBorder()),
                                       color(themeColorTextSecondary()), color(themeColorAccent())));
    m_progress->hide();
    row->addWidget(m_progress);

    m_snapshot =
        makeButton(QStringLiteral("复制进程快照"),
                   stylesheet::borderedButton(themeColorBorderStrong(), themeColorText(), outlineHover(),
                                              {.padding = "5px 14px", .disabledBackground = themeColorHover()}),
                   this, false);
    m_snapshot->setToolTip(QStringLiteral("复制当前筛选条件、签名统计、资源合计和可见进程列表"));
    connect(m_snapshot, &QPushButton::clicked, this, &ProcessExplorerPanel::onCopySnapshotClicked);

    m_kill = makeButton(
        QStringLiteral("结束进程"),
        stylesheet::borderedButton(themeColorDanger(), themeColorDanger(),
                                   QStringLiteral("background: %1; color: %2;")
                                       .arg(color(themeColorDanger()), color(stylesheet::textOnFill())),
                                   {.padding = "5px 14px", .weight = 500, .disabledBackground = themeColorHover()}),
        this, false);
    m_kill->setToolTip(QStringLiteral("不能结束系统关键进程"));
    connect(m_kill, &QPushButton::clicked, this, &ProcessExplorerPanel::onKillClicked);

    m_verify = makeButton(kVerifyText,
                          stylesheet::borderedButton(themeColorBorderStrong(), themeColorAccent(), outlineHover(),
                                                     {.padding = "5px 14px"}),
                          this);
    m_verify->setToolTip(QStringLiteral("对当前过滤后可见的所有行做 Authenticode 签名验证 (同步, 首次 ~30s)\n"
                                        "缓存命中的行会立即更新, 再次刷新优先复用验签结果"));
    connect(m_verify, &QPushButton::clicked, this, &ProcessExplorerPanel::onVerifySignaturesClicked);

    m_footerExplain = stylesheet::explainButton(QStringLiteral("AI 解释选中进程"), "5px 14px", this);
    m_footerExplain->setEnabled(false);
    connect(m_footerExplain, &QPushButton::clicked, this, &ProcessExplorerPanel::onExplainClicked);

    // The list in braces must have one element type, hence the cast of the explain button to its
    // base class.
    for (QPushButton* button : {m_snapshot, m_kill, m_verify, static_cast<QPushButton*>(m_footerExplain)})
        row->addWidget(button);
    layout->addLayout(row);
}

void ProcessExplorerPanel::buildVerifier()
{
    VisibleRowVerifier::Settings settings;
    settings.idleText = kVerifyText;
    settings.signatureColumn = ProcessExplorerModel::SignatureColumn;
    // The roles whose answers the model takes from the signature cache: label, tooltip and sort
    // value. They change when a verification ends although no record has changed.
    settings.repaintRoles = {Qt::DisplayRole, Qt::ToolTipRole, Qt::EditRole};
    settings.progressColor = themeColorTextSecondary();
    // The first callback turns a source row into the path to verify. It receives rows of the
    // model, not of the proxy, so the proxy's sorting does not matter to it.
    m_verifier = new VisibleRowVerifier(
        m_proxy, [this](int sourceRow) { return m_model->rowAt(sourceRow).exePath; }, m_verify, m_progress,
        [this](const QString& text, const char* textColor) {
            // Without a colour just the text changes and the line keeps its present look.
            if (textColor)
                stylesheet::showStatus(m_status, text, textColor);
            else
                m_status->setText(text);
        },
        settings, this);
    connect(m_verifier, &VisibleRowVerifier::finished, this, &ProcessExplorerPanel::onVerifyFinished);
}

// Returns a copy, so a handler can keep it across a question or a refresh that replaces the
// model's rows. Without a selection it is a default snapshot, which callers recognise by pid 0. A
// listed process with pid 0 is therefore treated as no selection.
ProcessSnapshot ProcessExplorerPanel::selectedSnapshot() const
{
    const int row = tablestyle::selectedSourceRow(m_table, m_proxy);
    return row < 0 ? ProcessSnapshot{} : m_model->rowAt(row);
}

void ProcessExplorerPanel::onRefresh()
{
    m_refresh->setEnabled(false);
    m_refresh->setText(QStringLiteral("枚举中…"));
    ProcessService& service = ProcessService::instance();
    const QList<ProcessSnapshot> processes = service.listProcesses();
    const QString error = service.lastError();
    // Failure needs both signs. An empty list without an error text is accepted as a result, and
    // so is a list with rows even if an error text is present.
    if (processes.isEmpty() && !error.isEmpty()) {
        // The rows of the last good listing stay: a failed one says nothing about them.
        stylesheet::showStatus(m_status, QStringLiteral("枚举失败: %1").arg(error), themeColorDanger());
    } else {
        // The records go in first: the card and the summary below read the selection and the row
        // counts from the model.
        m_model->setRecords(processes);
        updateDetailCard(selectedSnapshot());
        updateSummary();
    }
    // Runs on both paths, because the commit reading does not depend on the process listing.
    updateCommitLabel();
    m_refresh->setEnabled(true);
    m_refresh->setText(kRefreshText);
    m_refreshStamp->refreshFinished();
}

void ProcessExplorerPanel::onSearchTextChanged(const QString& text)
{
    // A fixed string is matched literally, so a search for "c++" or "a.b" is not taken as a
    // regular expression.
    m_proxy->setFilterFixedString(text);
    updateSummary();
}

void ProcessExplorerPanel::onSignatureFilterChanged(int index)
{
    const int status = m_signatureFilter->itemData(index).toInt();
    // The switch and the value are set first and the rows are filtered once at the end by
    // refilter. With -1 the previous status stays stored but is not applied.
    m_proxy->setStatusFilterEnabled(status >= 0);
    if (status >= 0)
        m_proxy->setStatusFilter(status);
    m_proxy->refilter();
    // The selected row may just have been filtered out, so the card is filled from the selection
    // as it is now.
    updateDetailCard(selectedSnapshot());
    updateSummary();
}

void ProcessExplorerPanel::onSelectionChanged()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    m_footerExplain->setEnabled(snapshot.pid != 0);
    updateDetailCard(snapshot);
    QString killTip = QStringLiteral("强制结束此进程 — 数据可能丢失");
    // These checks choose only the wording, with this program's own process tested first. Whether
    // the button can be pressed is decided by mayEnd below, the same test the context menu uses.
    if (snapshot.pid != 0 && processkill::isOwnProcess(snapshot.pid))
        killTip = QStringLiteral("不能结束 TamberLode 自身进程");
    else if (processkill::isSystemCritical(snapshot.pid))
        killTip = QStringLiteral("不能结束系统关键进程");
    setButtonState(m_kill, processkill::mayEnd(snapshot.pid), killTip);
    updateSummary();
}

// Shared by the button on the card, the one in the footer and the context menu. The card's button
// is not disabled here when nothing is selected, so the pid test is needed.
void ProcessExplorerPanel::onExplainClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid != 0)
        emit explainProcessRequested(snapshot);
}

void ProcessExplorerPanel::onVerifySignaturesClicked()
{
    m_verifier->onVerifySignaturesClicked();
}

// The counts describe the cache for the rows visible now, so earlier runs count too.
void ProcessExplorerPanel::onVerifyFinished(bool cancelled)
{
    const SignatureService& signatures = SignatureService::instance();
    // A set of paths, not of rows: ten processes started from the same executable add 1 to the
    // counts and 1 to the total.
    const QSet<QString> paths = m_verifier->visiblePaths();
    int signedCount = 0;
    int failed = 0;
    int unsignedCount = 0;
    int unknown = 0;
    for (const QString& path : paths) {
        switch (signatures.cachedStatus(path)) {
        case SignatureStatus::Signed: ++signedCount; break;
        case SignatureStatus::Invalid: ++failed; break;
        case SignatureStatus::Unsigned: ++unsignedCount; break;
        // Takes the files not verified yet together with those that cannot be verified. After a
        // cancelled run, the paths that were not reached are counted here.
        default: ++unknown; break;
        }
    }
    if (cancelled) {
        stylesheet::showStatus(m_status,
                               QStringLiteral("验签已取消 (已完成部分: %1 已签名 / %2 失败 / %3 未签名 / %4 未知)")
                                   .arg(QString::number(signedCount), QString::number(failed),
                                        QString::number(unsignedCount), QString::number(unknown)),
                               themeColorWarning());
    } else {
        stylesheet::showStatus(m_status,
                               QStringLiteral("验签完成: %1 已签名 / %2 失败 / %3 未签名 / %4 未知 (共 %5 路径)")
                                   .arg(QString::number(signedCount), QString::number(failed),
                                        QString::number(unsignedCount), QString::number(unknown),
                                        QString::number(paths.size())),
                               themeColorSuccess());
    }
}

// Fills the whole card from one snapshot and sets every label and button in either branch, so
// nothing of the previous process stays behind. Call it again when the selection or the cached
// signature may have changed.
void ProcessExplorerPanel::updateDetailCard(const ProcessSnapshot& snapshot)
{
    const QString hintSheet =
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px; color: %3; "
                       "font-size: 11px;");
    if (snapshot.pid == 0) {
        m_cardTitle->setText(QStringLiteral("选择进程查看风险详情"));
        m_cardSubtitle->setText(QStringLiteral("左侧选择进程即可查看 PID、路径、资源占用、签名和 AI 风险提示。"));
        m_cardPath->setText(QStringLiteral("可执行路径: —"));
        m_cardResources->setText(QStringLiteral("CPU: —\n内存: —\n提交内存: —\n父进程 PID: —"));
        m_cardClues->setText(QStringLiteral("处置线索:\n选择进程即可查看签名者、路径来源、资源状态和可执行文件线索。"));
        m_cardHint->setText(QStringLiteral("AI 提示: 选择进程即可判断签名、路径、资源占用和父进程是否异常。"));
        m_cardHint->setStyleSheet(
            hintSheet.arg(color(themeColorAccentSoft()), color(themeColorBorder()), color(themeColorAccent())));
        setButtonState(m_openPath, false, QStringLiteral("先选择有可执行路径的进程,再打开进程位置"));
        setButtonState(m_copyPath, false, QStringLiteral("先选择有可执行路径的进程,再复制进程路径"));
        setButtonState(m_copyDetails, false, QStringLiteral("先选择进程,再复制完整详情"));
        return;
    }

    const SignatureService& signatures = SignatureService::instance();
    // Looks the status up without starting a verification, so selecting a row stays quick and an
    // unchecked file is shown as such.
    const int status = signatures.cachedStatus(snapshot.exePath);
    const QString statusLabel = signatureStatusLabel(status);
    const QString signer = signatures.cachedSigner(snapshot.exePath);
    const bool hasPath = !snapshot.exePath.isEmpty();

    m_cardTitle->setText(snapshot.name);
    m_cardSubtitle->setText(QStringLiteral("PID %1 · 父进程 PID %2 · %3")
                                .arg(QString::number(snapshot.pid), QString::number(snapshot.parentPid), statusLabel));
    m_cardPath->setText(hasPath ? snapshot.exePath : QStringLiteral("可执行路径: (受保护进程或无权限读取)"));
    m_cardResources->setText(QStringLiteral("CPU: %1\n内存: %2\n提交内存: %3\n父进程 PID: %4")
                                 .arg(formatCpuPercent(snapshot.cpuPercent), formatMemoryMB(snapshot.workingSetBytes),
                                      formatMemoryMB(snapshot.privateBytes), QString::number(snapshot.parentPid)));
    // The finished lines go into one arg call, which does not search inserted text for
    // placeholders. A path that contains "%2" is therefore shown unchanged.
    m_cardClues->setText(QStringLiteral("处置线索:\n%1\n进程名: %2\n%3")
                             .arg(QStringLiteral("签名者: %1").arg(signer.isEmpty() ? statusLabel : signer),
                                  snapshot.name,
                                  hasPath ? QStringLiteral("路径来源: %1").arg(snapshot.exePath)
                                          : QStringLiteral("路径来源: 受保护进程或无权限读取")));

    const bool risky = isSuspiciousSignature(status) || pathLooksRisky(snapshot.exePath);
    if (risky) {
        m_cardHint->setText(QStringLiteral("AI 提示: 路径或签名存在风险信号,建议点击 AI 解释并核对来源。"));
        m_cardHint->setStyleSheet(
            hintSheet.arg(color(themeColorWarningSoft()), color(themeColorBorder()), color(themeColorWarning())));
    } else {
        m_cardHint->setText(QStringLiteral("AI 提示: 当前未见明显风险信号,可结合资源占用和父进程继续判断。"));
        m_cardHint->setStyleSheet(
            hintSheet.arg(color(themeColorAccentSoft()), color(themeColorBorder()), color(themeColorAccent())));
    }

    // Stricter than hasPath above: a path of nothing but spaces also switches the buttons off. The
    // handlers behind them make the same trimmed test.
    const bool pathUsable = !snapshot.exePath.trimmed().isEmpty();
    setButtonState(m_openPath, pathUsable,
                   pathUsable ? QStringLiteral("在文件管理器中打开可执行文件所在目录") : kNoPathTip);
    setButtonState(m_copyPath, pathUsable, pathUsable ? QStringLiteral("复制可执行文件完整路径") : kNoPathTip);
    setButtonState(m_copyDetails, true, QStringLiteral("复制 PID、父进程、资源占用、签名和路径"));
}

// Rewrites the status line from the current counts and selection. It runs on every search, filter
// and selection change, so a message that should remain visible must be written after it.
void ProcessExplorerPanel::updateSummary()
{
    const int visible = m_proxy->rowCount();
    const int total = m_model->rowCount();
    // Compares counts, not the filter fields: a search that matches every process gives the form
    // with one number, while 12 of 240 gives the form with both.
    QString text = visible == total
        ? QStringLiteral("共 %1 个进程").arg(total)
        : QStringLiteral("匹配 %1 / %2 个进程").arg(QString::number(visible), QString::number(total));
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid != 0)
        text += QStringLiteral(" · 已选 %1 (PID %2, %3)")
                    .arg(snapshot.name, QString::number(snapshot.pid), formatMemoryMB(snapshot.workingSetBytes));
    stylesheet::showStatus(m_status, text, themeColorTextSecondary());
    // Matches the guard in onCopySnapshotClicked, which does nothing without visible rows.
    m_snapshot->setEnabled(visible > 0);
}

void ProcessExplorerPanel::updateCommitLabel()
{
    SystemMetrics metrics;
    platform::sampleCommitCharge(metrics);
    const char* textColor = themeColorTextTertiary();
    // A limit of 0 is taken as no reading. The dash is shown then, in the quiet colour chosen
    // above.
    if (metrics.commitLimitBytes == 0) {
        m_commit->setText(QStringLiteral("已提交内存 —"));
    } else {
        // The higher limit comes first, so 92 is danger, 80 is warning and 40 is normal. The value
        // is compared before it is rounded for display, so 89.6 reads as 90% but keeps the warning
        // colour.
        textColor = metrics.commitPercent >= 90 ? themeColorDanger()
            : metrics.commitPercent >= 75       ? themeColorWarning()
                                                : themeColorTextSecondary();
        // A charge of 8589934592 bytes with a limit of 17179869184 gives "8.0 / 16.0 GB".
        const QString amounts = QString::asprintf("%.1f / %.1f GB", double(metrics.commitChargeBytes) / kBytesPerGiB,
                                                  double(metrics.commitLimitBytes) / kBytesPerGiB);
        m_commit->setText(
            QStringLiteral("已提交内存  %1  (%2%)").arg(amounts, QString::number(metrics.commitPercent, 'f', 0)));
    }
    applyCommitStyle(textColor);
}

// Replaced after the page's tooltip style ran, so the label carries the tooltip rule itself.
void ProcessExplorerPanel::applyCommitStyle(const char* textColor)
{
    // The declarations are wrapped in a QLabel block because a second rule follows; bare
    // declarations and rule blocks cannot be mixed in one sheet.
    m_commit->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; "
                                           "padding: 4px 10px; font-size: 12px; color: %3; }")
                                .arg(color(themeColorBackgroundAlt()), color(themeColorBorder()), color(textColor))
                            + toolTipRule());
}

void ProcessExplorerPanel::onOpenPathClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0 || snapshot.exePath.trimmed().isEmpty())
        return;
    // Takes the folder and not the file: opening the executable's own address would start the
    // program instead of showing where it lies.
    const QDir folder = QFileInfo(snapshot.exePath).absoluteDir();
    // Tests the folder alone, so the location still opens when the executable has since been
    // deleted.
    if (!folder.exists()) {
        stylesheet::showStatus(m_status, QStringLiteral("进程路径不存在或不可访问: %1").arg(snapshot.exePath),
                               themeColorWarning());
        return;
    }
    const QString path = folder.absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        stylesheet::showStatus(m_status, QStringLiteral("已打开进程所在目录: %1").arg(path), themeColorSuccess());
    else
        stylesheet::showStatus(m_status, QStringLiteral("打开进程所在目录失败: %1").arg(path), themeColorDanger());
}

void ProcessExplorerPanel::onCopyPathClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0 || snapshot.exePath.trimmed().isEmpty())
        return;
    clipboardreport::copy(m_status, snapshot.exePath, QStringLiteral("已复制进程路径: %1").arg(snapshot.exePath));
}

void ProcessExplorerPanel::onSearchOnlineClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0 || snapshot.name.trimmed().isEmpty())
        return;
    // Every byte but the unreserved characters is written as %XX, so the name is one value.
    const QString query = QString::fromLatin1(QUrl::toPercentEncoding(snapshot.name));
    // The name "a&b c.exe" arrives as "a%26b%20c.exe"; unescaped, the ampersand would begin
    // another parameter and cut the search short.
    const QUrl url(kWebSearch + QStringLiteral("?q=") + query, QUrl::TolerantMode);
    if (QDesktopServices::openUrl(url))
        stylesheet::showStatus(m_status, QStringLiteral("已在浏览器搜索进程: %1").arg(snapshot.name),
                               themeColorSuccess());
    else
        stylesheet::showStatus(m_status, QStringLiteral("打开浏览器搜索失败"), themeColorDanger());
}

void ProcessExplorerPanel::onVerifySelectedClicked()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    // The selection holds proxy rows, while the model is addressed by source rows, both for the
    // record here and for the changed cell below.
    const QModelIndex source = m_proxy->mapToSource(rows.first());
    if (!source.isValid())
        return;
    const ProcessSnapshot snapshot = m_model->rowAt(source.row());
    if (snapshot.exePath.trimmed().isEmpty()) {
        stylesheet::showStatus(m_status, QStringLiteral("该进程无可读取路径,无法验签"), themeColorWarning());
        return;
    }
    // verify blocks the interface until it has a result, hence the wait cursor. Override cursors
    // are stacked, so each set needs its restore; a return added in between would leave the wait
    // cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SignatureService& signatures = SignatureService::instance();
    const int status = signatures.verify(snapshot.exePath);
    // Asked just for files that carry a signature. The returned name is not used here; the card
    // and the tooltip read it later through cachedSigner.
    if (status == SignatureStatus::Signed || status == SignatureStatus::Invalid)
        signatures.signer(snapshot.exePath);
    signatures.flush();
    QApplication::restoreOverrideCursor();

    const QModelIndex cell = m_model->index(source.row(), ProcessExplorerModel::SignatureColumn);
    // The cache changed, not the record, so the model cannot notice it by itself. Without this
    // signal the proxy and the view would keep the old label.
    emit m_model->dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole, Qt::EditRole});
    // The new status can move the row out of an active signature filter, so the selection is read
    // again instead of reusing the snapshot above.
    updateDetailCard(selectedSnapshot());
    // Comes last, since a selection change caused by the signal above would write the summary over
    // it. The name is taken from the copy made before the verification.
    stylesheet::showStatus(m_status,
                           QStringLiteral("已验签「%1」: %2").arg(snapshot.name, signatureStatusLabel(status)),
                           isSuspiciousSignature(status) ? themeColorWarning() : themeColorSuccess());
}

namespace {

// Reads status and signer as they are cached, so copying a report starts no verification, even
// over a long list.
processreports::Signature cachedSignature(const QString& exePath)
{
    const SignatureService& signatures = SignatureService::instance();
    return {signatures.cachedStatus(exePath), signatures.cachedSigner(exePath)};
}

} // namespace

void ProcessExplorerPanel::onCopyDetailsClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0)
        return;
    clipboardreport::copy(
        m_status, processreports::details(snapshot, cachedSignature(snapshot.exePath)),
        QStringLiteral("已复制进程详情: %1 (PID %2)").arg(snapshot.name, QString::number(snapshot.pid)));
}

void ProcessExplorerPanel::onCopySnapshotClicked()
{
    const int visible = m_proxy->rowCount();
    if (visible == 0)
        return;
    QList<processreports::Row> rows;
    // Walks the proxy's rows from the top, so the report has the filter and the sort order the
    // user sees on the screen.
    for (int row = 0; row < visible; ++row) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
        if (!source.isValid())
            continue;
        const ProcessSnapshot& process = m_model->rowAt(source.row());
        rows.append({process, cachedSignature(process.exePath)});
    }
    // Entry 0 of the box is the one without a filter and is passed as an empty name. The total is
    // the model's row count, so the report can set the visible rows against the whole list.
    const processreports::SnapshotView view{
        m_search->text(), m_signatureFilter->currentIndex() <= 0 ? QString() : m_signatureFilter->currentText(),
        m_model->rowCount(), QDateTime::currentDateTime()};
    clipboardreport::copy(m_status, processreports::snapshot(rows, view),
                          QStringLiteral("已复制进程管理快照: %1 个可见进程").arg(visible));
}

// Has three outcomes: no value when the user declines, a result with ok when the process was
// ended, and a result with a message when that failed. The whole snapshot is passed on and not
// just the pid, because the pid may belong to another process by the time the user answers.
std::optional<ToolResult> ProcessExplorerPanel::endAfterConsent(const ProcessSnapshot& snapshot,
                                                                const ConsentRequest& request)
{
    if (!messagebox::askConsent(request))
        return std::nullopt;
    return processkill::endAgreed(snapshot);
}

void ProcessExplorerPanel::onKillClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0)
        return;
    QString detail =
        QStringLiteral("可执行路径: %1").arg(snapshot.exePath.isEmpty() ? QStringLiteral("(未知)") : snapshot.exePath);
    // A size of 0 is left out of the question, as it would tell the user nothing.
    if (snapshot.workingSetBytes > 0)
        detail += QStringLiteral("\n内存占用: %1").arg(formatMemoryMB(snapshot.workingSetBytes));
    detail += QStringLiteral("\n父进程 PID: %1").arg(snapshot.parentPid);
    const ConsentRequest request{QStringLiteral("kill_process"), QStringLiteral("结束进程"),
                                 QStringLiteral("即将强制结束进程「%1」(PID %2),此操作不可撤销。")
                                     .arg(snapshot.name, QString::number(snapshot.pid)),
                                 detail, QString()};
    const std::optional<ToolResult> result = endAfterConsent(snapshot, request);
    // Declining is not an error, so the page stays as it was and no message appears.
    if (!result)
        return;
    if (!result->ok) {
        messagebox::showKillFailure(this, result->message);
        return;
    }
    stylesheet::showStatus(m_status, result->message, themeColorSuccess());
    // Gives the ended process half a second to disappear from the system's list before it is read
    // again.
    QTimer::singleShot(500, this, &ProcessExplorerPanel::onRefresh);
}

// Ends the selected shell process after consent and starts the shell again a moment later. If
// ending it fails, nothing is started, as the old shell may still be running. The path in the
// question is for the user to read; the program to start comes from windowsShellPath.
void ProcessExplorerPanel::onRestartExplorerClicked()
{
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0)
        return;
    const ConsentRequest request{
        QStringLiteral("restart_explorer"), QStringLiteral("重启 Windows 资源管理器"),
        QStringLiteral("即将结束并重新启动 Windows 外壳 explorer.exe (PID %1)。\n"
                       "任务栏、托盘图标和桌面会短暂消失, 随后自动恢复。")
            .arg(snapshot.pid),
        QStringLiteral("可执行路径: %1")
            .arg(snapshot.exePath.isEmpty() ? QStringLiteral("C:\\Windows\\explorer.exe") : snapshot.exePath),
        QString()};
    const std::optional<ToolResult> result = endAfterConsent(snapshot, request);
    if (!result)
        return;
    if (!result->ok) {
        stylesheet::showStatus(m_status, QStringLiteral("重启失败: 无法结束 explorer.exe — %1").arg(result->message),
                               themeColorDanger());
        return;
    }
    stylesheet::showStatus(m_status, QStringLiteral("已结束 explorer.exe, 正在重新启动外壳…"),
                           themeColorTextSecondary());
    const QString program = windowsShellPath();
    // The path is captured by value, because this function has returned long before the 800 ms are
    // over. The wait lets the old shell go before the new one starts.
    QTimer::singleShot(800, this, [this, program] { startShell(program); });
}

// Second half of onRestartExplorerClicked, called by its timer once the old shell has been ended.
void ProcessExplorerPanel::startShell(const QString& program)
{
    // Unelevated: the shell must not inherit this program's rights.
    if (platform::launchUnelevated(program))
        stylesheet::showStatus(m_status, QStringLiteral("Windows 资源管理器已重启"), themeColorSuccess());
    else
        stylesheet::showStatus(m_status,
                               QStringLiteral("外壳重启命令发出但拉起失败 — 可手动运行 explorer.exe 恢复任务栏"),
                               themeColorWarning());
    onRefresh();
}

void ProcessExplorerPanel::onContextMenuRequested(const QPoint& pos)
{
    const QModelIndex under = m_table->indexAt(pos);
    // The row under the pointer is selected first, because the menu's handlers take their process
    // from the selection. A click on empty space keeps the previous selection, and the menu then
    // applies to that row.
    if (under.isValid()) {
        m_table->selectionModel()->select(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Moves the keyboard position along without touching the selection that was just made.
        m_table->selectionModel()->setCurrentIndex(under, QItemSelectionModel::NoUpdate);
    }
    const ProcessSnapshot snapshot = selectedSnapshot();
    if (snapshot.pid == 0)
        return;
    const bool hasPath = !snapshot.exePath.trimmed().isEmpty();

    QMenu menu(this);
    // Menus do not show the tooltips of their entries unless told to, and the reasons for disabled
    // entries are given there.
    menu.setToolTipsVisible(true);
    // Attaches the tip just to a disabled entry, where it says why. The action is returned so that
    // the caller can give an enabled one a tip of its own, as the restart entry does.
    const auto add = [&menu, this](const QString& text, bool enabled, const QString& disabledTip, auto slot) {
        QAction* action = menu.addAction(text, this, slot);
        action->setEnabled(enabled);
        if (!enabled)
            action->setToolTip(disabledTip);
        return action;
    };
    add(QStringLiteral("AI 解释这个进程"), true, {}, &ProcessExplorerPanel::onExplainClicked);
    menu.addSeparator();
    add(QStringLiteral("验证此进程签名"), hasPath, QStringLiteral("该进程无可读取路径,无法验签"),
        &ProcessExplorerPanel::onVerifySelectedClicked);
    add(QStringLiteral("在线搜索进程名"), !snapshot.name.trimmed().isEmpty(), {},
        &ProcessExplorerPanel::onSearchOnlineClicked);
    menu.addSeparator();
    add(QStringLiteral("打开文件所在位置"), hasPath, kNoPathTip, &ProcessExplorerPanel::onOpenPathClicked);
    add(QStringLiteral("复制路径"), hasPath, kNoPathTip, &ProcessExplorerPanel::onCopyPathClicked);
    add(QStringLiteral("复制详情"), true, {}, &ProcessExplorerPanel::onCopyDetailsClicked);
    menu.addSeparator();
    // Offered for the shell alone; its handler ends the selected process and starts explorer.exe,
    // which makes no sense for another program.
    if (isShellProcess(snapshot)) {
        QAction* restart = add(QStringLiteral("重启 Windows 资源管理器 (Explorer)"), true, {},
                               &ProcessExplorerPanel::onRestartExplorerClicked);
        restart->setToolTip(QStringLiteral("结束并重新启动 Windows 外壳 — 任务栏/托盘/桌面图标会短暂消失后自动恢复"));
    }
    add(QStringLiteral("结束进程「%1」(PID %2)")
            .arg(snapshot.name.isEmpty() ? QStringLiteral("(未知)") : snapshot.name, QString::number(snapshot.pid)),
        processkill::mayEnd(snapshot.pid),
        processkill::isOwnProcess(snapshot.pid) ? QStringLiteral("不能结束 TamberLode 自身进程")
                                                : QStringLiteral("不能结束系统关键进程"),
        &ProcessExplorerPanel::onKillClicked);
    // The position is relative to the viewport, below the header; mapping it through the table
    // itself would open the menu too high. exec returns after the menu has closed, so the local
    // menu outlives the choice.
    menu.exec(m_table->viewport()->mapToGlobal(pos));
}

} // namespace tamberlode
