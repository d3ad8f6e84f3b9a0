/*
 * Drives the network page: a refresh reads TCP and UDP endpoints on the calling thread, fills in
 * owner paths and cached signature states, and hands the rows to a model that a filtering and
 * sorting proxy shows in the table. Owners of active outside connections not yet checked are
 * verified on a pool thread, and when that ends the same rows are set again with the new states.
 * Cards, banner and status line are computed from the proxy's rows, so they follow the filters and
 * must be updated after each change of rows or filter. Traffic rates arrive separately from a
 * shared monitor, between shown() and hidden() only. Actions read the selected row at the moment
 * they run.
 */
#include "ui/panels/network/NetMonitorPanel.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "gui/ButtonSheets.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "guiservices/MonitorService.h"
#include "mcp/ConsentRequest.h"
#include "services/NetMonitorService.h"
#include "services/ProcessKillGuard.h"
#include "services/ProcessService.h"
#include "services/SignatureService.h"
#include "ui/panels/network/NetFilterProxy.h"
#include "ui/panels/network/NetMonitorModel.h"
#include "ui/panels/network/NetReports.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/RefreshStamp.h"
#include "ui/widgets/TableStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace tamberlode {

namespace {

// Begins with a space because it is appended directly to the text that stylesheet::label returns.
constexpr const char* kMonospace = " font-family: Consolas, monospace;";
const QString kBaseBackground = QStringLiteral("palette(base)");

// The padding rule comes after the outline sheet, as Qt style sheets let the later of two equally
// specific rules win.
QString refreshButtonSheet()
{
    return stylesheet::outlineButton() + stylesheet::buttonShapeRule("padding: 5px 14px;");
}

// Being set up or established to an address outside loopback, link-local and the like; the
// local network counts, so its owners are verified too even though the rule never flags them.
bool isActiveGlobalConnection(const NetConnection& connection)
{
    return connection.protocol == NetProtocolTcp
        && (connection.state == TcpSynSent || connection.state == TcpEstablished) && !connection.remoteAddress.isEmpty()
        && isGlobalAddress(connection.remoteAddress);
}

// Runs on a pool thread. The cancel request is looked at between two paths, so a page that is
// destroyed waits for the path in progress only, not for the whole list.
void verifyOwnersIntoCache(QPromise<void>& promise, const QStringList& paths)
{
    // The task gets its own list of paths and touches no member of the panel, so the page can
    // replace its rows while this runs.
    SignatureService& signatures = SignatureService::instance();
    for (const QString& path : paths) {
        if (promise.isCanceled())
            return;
        // The result is not kept here: the panel picks it up later through cachedStatus, once the
        // watcher reports the end.
        signatures.verifyWithSigner(path);
    }
}

// Builds one card and hands its number label back through value, which must not be null. The card
// owns the label, so the pointer lasts as long as the card. It reads "0" until updateCardsAndAlert
// first writes it.
QFrame* makeSummaryCard(QWidget* parent, const QString& title, const char* dotColor, QLabel** value)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("summaryCard"));
    // The object name set above is passed in again here; the two strings must change together.
    card->setStyleSheet(stylesheet::card(QStringLiteral("summaryCard"), 10, kBaseBackground));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 13, 16, 13);
    layout->setSpacing(6);

    // Made without a parent: addLayout below takes ownership of it.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    auto* dot = new QLabel(QStringLiteral("●"), card);
    dot->setStyleSheet(stylesheet::label(dotColor, 10));
    header->addWidget(titleLabel);
    header->addStretch();
    header->addWidget(dot);
    layout->addLayout(header);

    *value = new QLabel(QStringLiteral("0"), card);
    (*value)->setStyleSheet(stylesheet::label(themeColorText(), 24, 400) + QLatin1String(kMonospace));
    layout->addWidget(*value);
    return card;
}

// Both charts get the same settings and differ in title and colour only. The values fed in must be
// in KB/s, the unit written on the chart.
ChartWidget* makeRateChart(QWidget* parent, const QString& title, const QColor& color)
{
    auto* chart = new ChartWidget(parent);
    chart->setTitle(title);
    chart->setUnit(QStringLiteral("KB/s"));
    chart->setColor(color);
    chart->setMaxValue(-1);
    // The frame made in buildTraffic already draws a card around both charts.
    chart->setCardBackground(false);
    chart->setMinimumHeight(86);
    return chart;
}

} // namespace

// The widgets have to exist before anything is refreshed, and the watcher is connected before the
// first check can start, so no finish goes unnoticed.
NetMonitorPanel::NetMonitorPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
    connect(&m_verifyWatcher, &QFutureWatcher<void>::finished, this, &NetMonitorPanel::onSignatureVerifyFinished);
    // Enumeration blocks the calling thread, so it is put off until the constructor has returned
    // and the event loop runs. With this as context, the call is dropped if the panel is destroyed
    // first.
    QTimer::singleShot(50, this, &NetMonitorPanel::onRefresh);
}

// cancel() only raises a flag that the worker reads between two paths; the wait then lasts until
// it has returned, so no check outlives the page that started it.
NetMonitorPanel::~NetMonitorPanel()
{
    if (m_verifyWatcher.isRunning()) {
        m_verifyWatcher.cancel();
        m_verifyWatcher.waitForFinished();
    }
}

// Order matters here: the model and proxy come first because buildTable attaches them, and the
// connections come last because they need every widget and the table's selection model.
void NetMonitorPanel::buildUi()
{
    m_model = new NetMonitorModel(this);
    m_proxy = new NetFilterProxy(this);
    // Row numbers seen in the table belong to the proxy. They have to pass through mapToSource
    // before they can index the model.
    m_proxy->setSourceModel(m_model);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("网络监视"),
                                      QStringLiteral("TCP 连接 · 本地/远端 · 进程关联 · 右键 AI 解释 / 强制结束进程"),
                                      this));
    layout->addWidget(buildToolbar());
    layout->addWidget(buildCards());
    layout->addWidget(buildTraffic());
    buildTable();
    // The one entry with a stretch factor, so the table takes the height the other parts leave
    // over.
    layout->addWidget(m_table, 1);
    layout->addWidget(buildBanner());
    layout->addWidget(buildFooter());

    connect(m_search, &QLineEdit::textChanged, this, &NetMonitorPanel::onSearchTextChanged);
    connect(m_protocol, &QComboBox::currentIndexChanged, this, &NetMonitorPanel::onProtocolFilterChanged);
    connect(m_refreshButton, &QPushButton::clicked, this, &NetMonitorPanel::onRefresh);
    // A view gets a new selection model whenever setModel is called, so this has to follow
    // buildTable; giving the table another model later would lose the connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NetMonitorPanel::onSelectionChanged);
    connect(m_table, &QTableView::customContextMenuRequested, this, &NetMonitorPanel::onContextMenuRequested);
    connect(m_openLocationButton, &QPushButton::clicked, this, &NetMonitorPanel::onOpenProcessLocationClicked);
    connect(m_copyButton, &QPushButton::clicked, this, &NetMonitorPanel::onCopyClicked);
    connect(m_snapshotButton, &QPushButton::clicked, this, &NetMonitorPanel::onCopySnapshotClicked);
    connect(m_explainButton, &QPushButton::clicked, this, &NetMonitorPanel::onExplainClicked);
}

// The protocol list carries its filter value as item data, so the entries can be reordered or
// translated without touching the filter code.
QWidget* NetMonitorPanel::buildToolbar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("net-search"));
    m_search->setPlaceholderText(QStringLiteral("搜索 IP / 端口 / 进程名 / 状态..."));
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(stylesheet::textField());
    layout->addWidget(m_search, 1);

    m_protocol = new QComboBox(bar);
    m_protocol->setObjectName(QStringLiteral("net-protocol"));
    // -1 stands for no restriction and is passed to the proxy as it is, like the two protocol
    // values below.
    m_protocol->addItem(QStringLiteral("所有协议"), -1);
    m_protocol->addItem(QStringLiteral("TCP"), int(NetProtocolTcp));
    m_protocol->addItem(QStringLiteral("UDP"), int(NetProtocolUdp));
    m_protocol->setStyleSheet(stylesheet::comboBox());
    layout->addWidget(m_protocol);

    m_refreshButton = stylesheet::button(QStringLiteral("刷新"), refreshButtonSheet(), bar);
    m_refreshButton->setObjectName(QStringLiteral("net-refresh"));
    layout->addWidget(m_refreshButton);
    m_refreshStamp = new RefreshStamp(m_refreshButton, layout);
    return bar;
}

// makeSummaryCard fills the four label pointers, so they can be named only after the cards are
// built. The equal stretch factors share the width evenly.
QWidget* NetMonitorPanel::buildCards()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(makeSummaryCard(row, QStringLiteral("活跃连接"), themeColorAccent(), &m_activeValue), 1);
    layout->addWidget(makeSummaryCard(row, QStringLiteral("已建立 TCP"), themeColorSuccess(), &m_establishedValue), 1);
    layout->addWidget(makeSummaryCard(row, QStringLiteral("UDP 端点"), themeColorTextTertiary(), &m_udpValue), 1);
    layout->addWidget(makeSummaryCard(row, QStringLiteral("可疑外联"), themeColorDanger(), &m_suspiciousValue), 1);
    m_activeValue->setObjectName(QStringLiteral("net-active"));
    m_establishedValue->setObjectName(QStringLiteral("net-established"));
    m_udpValue->setObjectName(QStringLiteral("net-udp"));
    m_suspiciousValue->setObjectName(QStringLiteral("net-suspicious"));
    return row;
}

QWidget* NetMonitorPanel::buildTraffic()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("netTraffic"));
    card->setStyleSheet(stylesheet::card(QStringLiteral("netTraffic"), 10, kBaseBackground));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("总流量 · 60s"), card);
    title->setStyleSheet(stylesheet::label(themeColorText(), 13, 400));
    header->addWidget(title);
    header->addStretch();
    // Adds a coloured square and a text to the header and returns the text label, which onSampled
    // later overwrites. It captures the two pointers by value and is used only inside this
    // function.
    const auto addRate = [card, header](const char* swatchColor, const QString& initial, const QString& name) {
        auto* swatch = new QLabel(QStringLiteral("■"), card);
        swatch->setStyleSheet(stylesheet::label(swatchColor, 11));
        auto* rate = new QLabel(initial, card);
        rate->setObjectName(name);
        rate->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11) + QLatin1String(kMonospace));
        header->addWidget(swatch);
        header->addWidget(rate);
        return rate;
    };
    // Both texts say that sampling is under way until the first call of onSampled, which shown()
    // makes itself.
    m_downloadLabel = addRate(themeColorSuccess(), QStringLiteral("下载速率采样中"), QStringLiteral("net-download"));
    m_uploadLabel = addRate(themeColorWarning(), QStringLiteral("上传速率采样中"), QStringLiteral("net-upload"));
    layout->addLayout(header);

    auto* charts = new QHBoxLayout;
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(10);
    // The same two line colours in both themes: they read on either ground.
    m_downloadChart = makeRateChart(card, QStringLiteral("下载趋势"), QColor(0x16, 0xA3, 0x4A));
    m_downloadChart->setObjectName(QStringLiteral("net-download-chart"));
    m_uploadChart = makeRateChart(card, QStringLiteral("上传趋势"), QColor(0xEA, 0x58, 0x0C));
    m_uploadChart->setObjectName(QStringLiteral("net-upload-chart"));
    charts->addWidget(m_downloadChart, 1);
    charts->addWidget(m_uploadChart, 1);
    layout->addLayout(charts);
    return card;
}

// The proxy is attached before sorting and column widths are set, because both act on the columns
// of the attached model.
void NetMonitorPanel::buildTable()
{
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("net-table"));
    m_table->setModel(m_proxy);
    tablestyle::setUpListTable(m_table);
    m_table->setSortingEnabled(true);
    // The start order is by state text. From here on the order on screen can differ from the
    // model's, which is why every reader of visible rows maps them back.
    m_table->sortByColumn(NetMonitorModel::StateColumn, Qt::AscendingOrder);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    // The process name column has no entry and keeps the width it already has.
    const QList<QPair<int, int>> widths = {{NetMonitorModel::ProtocolColumn, 76}, {NetMonitorModel::LocalColumn, 200},
                                           {NetMonitorModel::RemoteColumn, 200},  {NetMonitorModel::StateColumn, 100},
                                           {NetMonitorModel::PidColumn, 70},      {NetMonitorModel::RiskColumn, 90}};
    for (const auto& [column, width] : widths)
        m_table->setColumnWidth(column, width);
    tablestyle::applyTableStyle(m_table);
}

// Shows a neutral text until the first refresh; after that updateCardsAndAlert rewrites title and
// detail, and setAlertStyle the colours.
QWidget* NetMonitorPanel::buildBanner()
{
    m_alertFrame = new QFrame(this);
    m_alertFrame->setObjectName(QStringLiteral("netAlert"));
    auto* layout = new QHBoxLayout(m_alertFrame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);

    m_alertIcon = new QLabel(m_alertFrame);
    m_alertIcon->setObjectName(QStringLiteral("net-alert-icon"));
    m_alertIcon->setFixedSize(22, 22);
    m_alertIcon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_alertIcon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_alertTitle = new QLabel(QStringLiteral("风险监控 · 连接采样中"), m_alertFrame);
    m_alertTitle->setObjectName(QStringLiteral("net-alert-title"));
    m_alertTitle->setTextFormat(Qt::PlainText);
    m_alertTitle->setStyleSheet(stylesheet::label(themeColorText(), 13, 400));
    // The detail names a process from outside: never rendered as markup.
    m_alertDetail = new QLabel(QStringLiteral("刷新连接列表后,这里会根据远端端口、未知进程和连接状态给出初步提示。"
                                              "网络采样仍在进行,可按 IP / 端口 / 进程名筛选后继续观察。"),
                               m_alertFrame);
    m_alertDetail->setObjectName(QStringLiteral("net-alert-detail"));
    m_alertDetail->setTextFormat(Qt::PlainText);
    m_alertDetail->setWordWrap(true);
    m_alertDetail->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11));
    texts->addWidget(m_alertTitle);
    texts->addWidget(m_alertDetail);
    layout->addLayout(texts, 1);

    // Must come after the frame and the icon are created, as it writes to both.
    setAlertStyle(false);
    return m_alertFrame;
}

QWidget* NetMonitorPanel::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_status = new QLabel(footer);
    m_status->setObjectName(QStringLiteral("net-status"));
    m_status->setTextFormat(Qt::PlainText);
    // Stays until the first refresh replaces it with a count or an error.
    stylesheet::showStatus(m_status, QStringLiteral("正在枚举网络端点…"), themeColorTextSecondary());
    layout->addWidget(m_status, 1);

    m_openLocationButton = stylesheet::button(QStringLiteral("打开进程位置"), stylesheet::slimOutlineButton(), footer);
    m_openLocationButton->setObjectName(QStringLiteral("net-open-location"));
    m_openLocationButton->setToolTip(QStringLiteral("按 PID 定位该连接所属进程的可执行文件目录"));
    m_copyButton = stylesheet::button(QStringLiteral("复制连接信息"), stylesheet::slimOutlineButton(), footer);
    m_copyButton->setObjectName(QStringLiteral("net-copy"));
    m_snapshotButton = stylesheet::button(QStringLiteral("复制网络快照"), stylesheet::slimOutlineButton(), footer);
    m_snapshotButton->setObjectName(QStringLiteral("net-snapshot"));
    m_snapshotButton->setToolTip(QStringLiteral("复制当前速率、连接统计和可见连接列表"));
    m_explainButton = stylesheet::explainButton(QStringLiteral("AI 解释选中连接"), "5px 14px", footer);
    m_explainButton->setObjectName(QStringLiteral("net-explain"));
    // The casts give the braced list a single element type. All four start disabled: three wait
    // for a selection, the snapshot button for at least one visible row.
    for (QPushButton* button : {static_cast<QPushButton*>(m_openLocationButton), m_copyButton, m_snapshotButton,
                                static_cast<QPushButton*>(m_explainButton)}) {
        button->setEnabled(false);
        layout->addWidget(button);
    }
    return footer;
}

// With no selection the helper gives a negative row and a default-built record is returned.
// Callers therefore test the pid, or the pid and the local address, instead of a separate flag.
NetConnection NetMonitorPanel::selectedConnection() const
{
    const int row = tablestyle::selectedSourceRow(m_table, m_proxy);
    return row < 0 ? NetConnection{} : m_model->rowAt(row);
}

// Runs from start to end on the calling thread. Only the signature check it launches last goes on
// in the background, and its result comes back through onSignatureVerifyFinished.
void NetMonitorPanel::onRefresh()
{
    m_refreshButton->setEnabled(false);
    m_refreshButton->setText(QStringLiteral("刷新中…"));

    NetMonitorService& service = NetMonitorService::instance();
    const QList<NetConnection> list = service.listConnections();
    const QString error = service.lastError();
    // Both conditions count: an empty list without an error is a valid result that clears the
    // table, and a list with rows is shown even if an error text is set.
    if (list.isEmpty() && !error.isEmpty()) {
        // The rows of the last good refresh stay, so a passing failure loses nothing on screen.
        stylesheet::showStatus(m_status, QStringLiteral("枚举失败: %1").arg(error), themeColorDanger());
    } else {
        // The paths must be fresh before applyCachedSignatures runs, since it uses them for
        // connections that came without a path, and the signature is looked up by path.
        rebuildExePathCache();
        m_connections = list;
        applyCachedSignatures();
        m_model->setRecords(m_connections);
        // Resetting the model clears the selection without emitting selectionChanged, so the
        // buttons have to be switched off by hand.
        setSelectionButtonsEnabled(false, false, false);
        // Both updates read the proxy's rows and would describe the previous snapshot if they ran
        // before setRecords.
        updateCardsAndAlert();
        updateSummary();
        // Reads m_connections with the paths filled in above; earlier, owners known only by pid
        // would be skipped.
        launchSignatureVerify();
    }

    // Reached after failure as well as success, so the button never stays locked.
    m_refreshButton->setEnabled(true);
    m_refreshButton->setText(QStringLiteral("刷新"));
    m_refreshStamp->refreshFinished();
}

// Builds a whole new map and then swaps it in. Pids of ended processes drop out this way, which
// matters because the system reuses pids and an old entry could name the wrong program.
void NetMonitorPanel::rebuildExePathCache()
{
    QHash<quint32, QString> paths;
    for (const ProcessSnapshot& process : ProcessService::instance().listProcesses())
        paths.insert(process.pid, process.exePath);
    m_exePathByPid = std::move(paths);
}

// Changes m_connections only; the table shows the result once the caller passes the list to
// setRecords. A path that is already present is kept, so running this again after a check is
// harmless to the paths.
void NetMonitorPanel::applyCachedSignatures()
{
    const SignatureService& signatures = SignatureService::instance();
    for (NetConnection& connection : m_connections) {
        // The map is unset until the first refresh has built it. For a pid it does not hold,
        // value() gives an empty string, so the path simply stays empty.
        if (connection.exePath.isEmpty() && m_exePathByPid)
            connection.exePath = m_exePathByPid->value(connection.pid);
        connection.signatureStatus = signatures.cachedStatus(connection.exePath);
    }
}

// Answers from the map where it can and lists the processes again only for a pid the map lacks. An
// empty result means no owner, no such process, or a process whose path could not be read.
QString NetMonitorPanel::exePathForPid(quint32 pid) const
{
    if (pid == 0)
        return {};
    // contains() separates a known process without a readable path from an unknown one: the first
    // returns empty at once, with no second listing.
    if (m_exePathByPid && m_exePathByPid->contains(pid))
        return m_exePathByPid->value(pid);
    // A process that started after the last refresh: ask afresh, without touching the map.
    for (const ProcessSnapshot& process : ProcessService::instance().listProcesses()) {
        if (process.pid == pid)
            return process.exePath;
    }
    return {};
}

// Collects the owners worth checking and starts one task for them. The set removes repeats: forty
// connections of one browser lead to a single file check. Paths with any status other than
// NotQueried are left out, so later refreshes do not repeat the work.
void NetMonitorPanel::launchSignatureVerify()
{
    // One check at a time; what appeared meanwhile waits for a later refresh.
    if (m_verifyWatcher.isRunning())
        return;
    const SignatureService& signatures = SignatureService::instance();
    QSet<QString> unverified;
    // as_const keeps the loop from detaching the list, which may share its data with other copies.
    for (const NetConnection& connection : std::as_const(m_connections)) {
        if (isActiveGlobalConnection(connection) && !connection.exePath.isEmpty()
            && signatures.cachedStatus(connection.exePath) == SignatureStatus::NotQueried)
            unverified.insert(connection.exePath);
    }
    // Starting no task here also avoids a needless model reset, which would drop the user's
    // selection.
    if (unverified.isEmpty())
        return;
    // The paths are copied into the task, so the worker shares no list with this thread.
    m_verifyWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), verifyOwnersIntoCache,
                                                QStringList(unverified.begin(), unverified.end())));
}

// QFutureWatcher reports finished for a cancelled run too, hence the test before anything is
// touched.
void NetMonitorPanel::onSignatureVerifyFinished()
{
    if (m_verifyWatcher.isCanceled())
        return;
    SignatureService::instance().flush();
    // A refresh may have replaced m_connections while the check ran, so statuses are looked up
    // again for all current rows instead of matching results to the rows that started it.
    applyCachedSignatures();
    // The reset drops the selection without a selectionChanged: the buttons keep their state.
    m_model->setRecords(m_connections);
    // The risk counts were made with the earlier statuses and have to be taken again from the rows
    // just set.
    updateCardsAndAlert();
    updateSummary();
}

// Counts what the filters let through, not the whole snapshot. With 120 endpoints of which 30 are
// UDP, choosing TCP makes the first card read 90 and the UDP card 0; a suspicious row hidden by a
// filter leaves the banner as well.
void NetMonitorPanel::updateCardsAndAlert()
{
    int udp = 0;
    int established = 0;
    int suspicious = 0;
    const NetConnection* firstSuspicious = nullptr;
    const int visible = m_proxy->rowCount();
    for (int row = 0; row < visible; ++row) {
        const NetConnection& connection = m_model->rowAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
        if (connection.protocol == NetProtocolUdp)
            ++udp;
        if (connection.state == TcpEstablished)
            ++established;
        // The label's text is the key here: rewording it in riskLabel without changing this
        // comparison would leave the count at 0.
        if (riskLabel(connection) == QStringLiteral("可疑")) {
            // First in the order on screen, so another sort order can put a different process in
            // the banner at the next update.
            if (!firstSuspicious)
                firstSuspicious = &connection;
            ++suspicious;
        }
    }
    m_activeValue->setText(QString::number(visible));
    m_establishedValue->setText(QString::number(established));
    m_udpValue->setText(QString::number(udp));
    m_suspiciousValue->setText(QString::number(suspicious));

    setAlertStyle(suspicious > 0);
    // Covers the empty table too, where the loop never runs.
    if (!firstSuspicious) {
        m_alertTitle->setText(QStringLiteral("风险监控 · 未发现可疑外联"));
        m_alertDetail->setText(QStringLiteral("已按「公网活跃通信 + 进程签名」判定, 未见未签名/不可信进程外联。"
                                              "连内网/本机及已拆除的连接不计入风险。"));
        return;
    }
    const QString name =
        firstSuspicious->processName.isEmpty() ? QStringLiteral("(未知进程)") : firstSuspicious->processName;
    m_alertTitle->setText(QStringLiteral("风险告警 · 发现 %1 个可疑外联").arg(suspicious));
    // Both texts go into one arg() call, which replaces the markers in a single pass. With two
    // chained calls, a process name containing "%2" would be filled with the endpoint.
    m_alertDetail->setText(QStringLiteral("%1 未签名/签名不可信, 正与公网 %2 活跃通信, 建议核查来源。")
                               .arg(name, formatRemoteEndpoint(*firstSuspicious)));
}

// Sets colours only and leaves the texts to the caller. It can be called repeatedly, since each
// call replaces the whole style sheet and the pixmap.
void NetMonitorPanel::setAlertStyle(bool alert)
{
    m_alertFrame->setStyleSheet(stylesheet::card(QStringLiteral("netAlert"), 10, kBaseBackground));
    m_alertIcon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                   .arg(QLatin1String(alert ? themeColorDangerSoft() : themeColorAccentSoft())));
    m_alertIcon->setPixmap(IconHelper::pixmap(QStringLiteral("app/sparkles.svg"),
                                              QColor(QLatin1String(alert ? themeColorDanger() : themeColorSuccess())),
                                              14));
}

// With 120 rows and no filter the line gives the total alone; if 8 of them match, it gives 8 /
// 120. It overwrites the status label, so a message about copying or opening lasts until the next
// refresh, filter or selection change.
void NetMonitorPanel::updateSummary()
{
    const int visible = m_proxy->rowCount();
    const int total = m_model->rowCount();
    QString text = visible == total
        ? QStringLiteral("共 %1 个网络端点").arg(total)
        : QStringLiteral("匹配 %1 / %2 个网络端点").arg(QString::number(visible), QString::number(total));
    // A selected row without an owning pid adds nothing to the line, just like no selection.
    const NetConnection selected = selectedConnection();
    if (selected.pid != 0) {
        text += QStringLiteral(" · 已选 %1 ↔ %2").arg(formatLocalEndpoint(selected), formatRemoteEndpoint(selected));
        text += QStringLiteral(" · 风险 %1").arg(riskLabel(selected));
    }
    stylesheet::showStatus(m_status, text, themeColorTextSecondary());
    // Depends on visible rows and not on the selection, which is why setSelectionButtonsEnabled
    // leaves this button out.
    m_snapshotButton->setEnabled(visible > 0);
}

void NetMonitorPanel::setSelectionButtonsEnabled(bool copy, bool openLocation, bool explain)
{
    m_copyButton->setEnabled(copy);
    m_openLocationButton->setEnabled(openLocation);
    m_explainButton->setEnabled(explain);
}

// The text is matched literally, so the dots of "10.0.0" are dots and not wildcards. The proxy has
// to be filtered before the two updates count its rows.
void NetMonitorPanel::onSearchTextChanged(const QString& text)
{
    m_proxy->setFilterFixedString(text);
    updateCardsAndAlert();
    updateSummary();
}

void NetMonitorPanel::onProtocolFilterChanged(int index)
{
    // The item's data is passed on, not its index: the first entry has index 0 but carries -1.
    m_proxy->setProtocolFilter(m_protocol->itemData(index).toInt());
    updateCardsAndAlert();
    updateSummary();
}

// Matches the buttons to the guards in their slots. An established connection with an owner
// enables all three, a listener with an owner copy and location, and a row with pid 0 but a local
// address only copy.
void NetMonitorPanel::onSelectionChanged()
{
    const NetConnection connection = selectedConnection();
    const bool hasOwner = connection.pid != 0;
    // A listener has no remote end to explain.
    setSelectionButtonsEnabled(hasOwner || !connection.localAddress.isEmpty(), hasOwner,
                               hasOwner && connection.state != TcpListen);
    updateCardsAndAlert();
    updateSummary();
}

// Each call acquires the monitor once, so it must be matched by one hidden(). UniqueConnection
// keeps a repeated call from connecting the slot twice, which would add every sample twice.
void NetMonitorPanel::shown()
{
    MonitorService& monitor = MonitorService::instance();
    connect(&monitor, &MonitorService::sampled, this, &NetMonitorPanel::onSampled, Qt::UniqueConnection);
    monitor.acquire();
    // Fills labels and charts at once instead of leaving them as they were until the next sample.
    onSampled(monitor.lastSample());
}

// Undoes shown() in full: the connection goes first, then this page's hold on the monitor. The
// charts keep their points but get no new ones while the page is away.
void NetMonitorPanel::hidden()
{
    MonitorService& monitor = MonitorService::instance();
    disconnect(&monitor, &MonitorService::sampled, this, &NetMonitorPanel::onSampled);
    monitor.release();
}

// The charts take the plain KB/s numbers, while the labels go through formatRate, which chooses
// the text.
void NetMonitorPanel::onSampled(const SystemMetrics& m)
{
    m_downloadChart->addValue(m.netRecvKBs);
    m_uploadChart->addValue(m.netSendKBs);
    m_downloadLabel->setText(QStringLiteral("下载 %1").arg(formatRate(m.netRecvKBs)));
    m_uploadLabel->setText(QStringLiteral("上传 %1").arg(formatRate(m.netSendKBs)));
}

// The page only announces the wish; whoever is connected to the signal produces the explanation.
// The pid test repeats the button's rule, because the context menu leads here too.
void NetMonitorPanel::onExplainClicked()
{
    const NetConnection connection = selectedConnection();
    if (connection.pid != 0)
        emit explainConnectionRequested(connection);
}

// Accepts a row without an owner as long as it has a local address, the same rule that enables the
// copy button.
void NetMonitorPanel::onCopyClicked()
{
    const NetConnection c = selectedConnection();
    if (c.pid == 0 && c.localAddress.isEmpty())
        return;
    clipboardreport::copy(
        m_status, netreports::details(c),
        QStringLiteral("已复制连接信息: %1 ↔ %2").arg(formatLocalEndpoint(c), formatRemoteEndpoint(c)));
}

// Walks the proxy, so the report holds the filtered rows in the order on screen, and gets the
// model's full row count beside them.
void NetMonitorPanel::onCopySnapshotClicked()
{
    const int visible = m_proxy->rowCount();
    if (visible == 0)
        return;
    QList<NetConnection> shown;
    for (int row = 0; row < visible; ++row)
        shown.append(m_model->rowAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row()));
    // Takes the monitor's latest sample without measuring anew. The rows date from the last
    // refresh, while the time in the report is the moment of copying.
    const SystemMetrics rates = MonitorService::instance().lastSample();
    const QString report = netreports::snapshot(
        shown, {m_model->rowCount(), QDateTime::currentDateTime(), rates.netRecvKBs, rates.netSendKBs});
    clipboardreport::copy(m_status, report, QStringLiteral("已复制网络快照: %1 个可见端点").arg(visible));
}

void NetMonitorPanel::onOpenProcessLocationClicked()
{
    const NetConnection c = selectedConnection();
    if (c.pid == 0)
        return;
    // The map of the last refresh, not the row's own path: that is what names the process now.
    const QString path = exePathForPid(c.pid);
    // Trimmed, so a path of blanks counts as unknown; QFileInfo would otherwise turn it into a
    // folder unrelated to the process.
    if (path.trimmed().isEmpty()) {
        stylesheet::showStatus(m_status,
                               QStringLiteral("无法定位进程位置: %1 (PID %2) 可能已退出或权限不足")
                                   .arg(processNameText(c), QString::number(c.pid)),
                               themeColorWarning());
        return;
    }
    // The folder is opened and not the file, since opening the URL of an executable would start
    // it. For C:/Tools/app.exe this gives C:/Tools, shown to the user with native separators.
    const QString dir = QFileInfo(path).absolutePath();
    if (!dir.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(dir))) {
        stylesheet::showStatus(m_status, QStringLiteral("已打开进程位置: %1").arg(QDir::toNativeSeparators(dir)),
                               themeColorSuccess());
        return;
    }
    stylesheet::showStatus(m_status, QStringLiteral("打开进程位置失败: %1").arg(dir.isEmpty() ? path : dir),
                           themeColorDanger());
}

// Selects the row under the pointer first, because the menu's slots all read the selection and not
// the clicked position. A click on empty space keeps the present selection and offers the menu for
// that row.
void NetMonitorPanel::onContextMenuRequested(QPoint pos)
{
    const QModelIndex under = m_table->indexAt(pos);
    if (under.isValid()) {
        m_table->selectionModel()->select(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Moves the keyboard position along with the selection; NoUpdate keeps this call from
        // changing what was just selected.
        m_table->selectionModel()->setCurrentIndex(under, QItemSelectionModel::NoUpdate);
    }
    const NetConnection c = selectedConnection();
    // Without an owner there is no menu at all, though the copy button may still work for such a
    // row.
    if (c.pid == 0)
        return;

    QMenu menu(this);
    // QMenu hides the tooltips of its actions by default, and the reason for a disabled kill entry
    // is given only there.
    menu.setToolTipsVisible(true);
    menu.addAction(QStringLiteral("AI 解释这条连接"), this, &NetMonitorPanel::onExplainClicked)
        ->setEnabled(c.state != TcpListen);
    menu.addAction(QStringLiteral("复制连接信息"), this, &NetMonitorPanel::onCopyClicked);
    menu.addAction(QStringLiteral("打开进程位置"), this, &NetMonitorPanel::onOpenProcessLocationClicked);
    menu.addSeparator();
    QAction* kill =
        menu.addAction(QStringLiteral("强制结束进程「%1」(PID %2)").arg(processNameText(c), QString::number(c.pid)),
                       this, &NetMonitorPanel::onKillProcessRequested);
    // The entry stays visible but disabled, with a tooltip that tells TamberLode's own process
    // from a system-critical one.
    if (!processkill::mayEnd(c.pid)) {
        kill->setEnabled(false);
        kill->setToolTip(processkill::isOwnProcess(c.pid) ? QStringLiteral("不能结束 TamberLode 自身进程")
                                                          : QStringLiteral("不能结束系统关键进程"));
    }
    // The position arrives in viewport coordinates, which start below the header, so it is the
    // viewport that maps it. exec() blocks until the menu closes, which is why the menu can live
    // on the stack.
    menu.exec(m_table->viewport()->mapToGlobal(pos));
}

// Takes a copy of the row before asking, so the process named in the dialog is the one passed on
// afterwards, even if a finished check resets the table meanwhile.
void NetMonitorPanel::onKillProcessRequested()
{
    const NetConnection c = selectedConnection();
    // Asked again here because the slot reads the selection afresh and does not rely on the state
    // of the menu entry.
    if (!processkill::mayEnd(c.pid))
        return;
    const ConsentRequest request{QStringLiteral("kill_process"), QStringLiteral("结束进程"),
                                 QStringLiteral("即将强制结束进程「%1」(PID %2),此操作不可撤销。")
                                     .arg(processNameText(c), QString::number(c.pid)),
                                 QStringLiteral("关联连接: %1 ↔ %2\n协议: %3")
                                     .arg(formatLocalEndpoint(c), formatRemoteEndpoint(c), protocolText(c)),
                                 QString()};
    if (!messagebox::askConsent(request))
        return;
    // The dialog waits as long as the user does; by now the pid may belong to another process.
    const ToolResult result = processkill::endAgreedOwner(c.pid, c.processName, c.exePath);
    // A failure is shown in its own box and leaves the table untouched; only success leads to a
    // refresh.
    if (!result.ok) {
        messagebox::showKillFailure(this, result.message);
        return;
    }
    stylesheet::showStatus(m_status, result.message, themeColorSuccess());
    // The half second gives the system time to drop the ended process's endpoints before they are
    // listed again. That refresh also replaces the success message with the new count.
    QTimer::singleShot(500, this, &NetMonitorPanel::onRefresh);
}

} // namespace tamberlode
