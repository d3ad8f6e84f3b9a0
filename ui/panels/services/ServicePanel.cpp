/*
 * Runs the services page: it lists the services, narrows them by search text, describes the
 * selected one and changes its state or start type. Records go from ServiceManagerService into
 * ServiceModel in onRefresh and reach the table through a sorting and filtering proxy, so a table
 * row has to be mapped back to a source row before its record is read. Selection, search and
 * refresh each update the labels and buttons that depend on them. Start, stop and start type
 * changes all pass through changeService, which asks for consent, makes the call, logs the outcome
 * and schedules a new refresh after success. The widgets are built once in the constructor, and
 * the first refresh waits for the event loop.
 */
#include "ui/panels/services/ServicePanel.h"

#include "core/DisplayFormatters.h"
#include "core/OperationLogService.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "mcp/ConsentRequest.h"
#include "services/ServiceManagerService.h"
#include "ui/panels/services/ServiceBinaryPath.h"
#include "ui/panels/services/ServiceModel.h"
#include "ui/panels/services/ServiceReports.h"
#include "ui/widgets/ColumnFitter.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/RefreshStamp.h"
#include "ui/widgets/TableStyle.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

constexpr int kFirstRefreshMs = 50;
// Waiting a second before the list is read again gives a service that is still starting or
// stopping some time to reach its final state.
constexpr int kRefreshAfterChangeMs = 1000;

// These ids go to the consent dialog and also select the undo argument in undoArgument, so a new
// action needs a case there as well.
const QString kStartAction = QStringLiteral("start_service");
const QString kStopAction = QStringLiteral("stop_service");
const QString kStartTypeAction = QStringLiteral("set_service_start_type");
const QString kStartTitle = QStringLiteral("启动服务");
const QString kStopTitle = QStringLiteral("停止服务");
const QString kStartTypeTitle = QStringLiteral("设服务启动类型");

// A service may lack a display name; its key name then stands in, so the detail title, the log
// entry and the copy message are not blank.
QString shownName(const ServiceItem& s)
{
    return s.displayName.isEmpty() ? s.name : s.displayName;
}

// The layout is installed on the row and belongs to it. Without margins of its own, the row lines
// up with the other parts inside the page's margins.
QHBoxLayout* plainRow(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Names, descriptions and command lines come from the system's service registry: shown as typed.
QLabel* plainLabel(QWidget* parent, const QString& styleSheet)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(styleSheet);
    return label;
}

QString consentDetail(const ServiceItem& s)
{
    // The four values are filled in one pass, so a display name that contains "%3" is shown as it
    // is. The path is appended separately because its line is left out when there is none.
    QString detail = QStringLiteral("服务名: %1\n显示名: %2\n当前状态: %3\n启动类型: %4")
                         .arg(s.name, s.displayName, formatServiceState(s.state), formatServiceStartType(s.startType));
    if (!s.binaryPath.isEmpty())
        detail += QStringLiteral("\n二进制路径: %1").arg(s.binaryPath);
    return detail;
}

// Names the opposite of the action taken: "stop" for a start, "start" for a stop. Any other action
// is taken as a start type change and yields the old type, so a record with start type 3 gives
// "type:3". The record therefore has to be the one read before the change.
QString undoArgument(const QString& actionId, const ServiceItem& before)
{
    if (actionId == kStartAction)
        return QStringLiteral("stop");
    if (actionId == kStopAction)
        return QStringLiteral("start");
    return QStringLiteral("type:%1").arg(before.startType);
}

QString dependencyToolTip(const QStringList& dependencies, const QStringList& dependents)
{
    QString tip;
    if (!dependencies.isEmpty())
        tip += QStringLiteral("此服务依赖:\n  %1\n").arg(dependencies.join(QStringLiteral("\n  ")));
    if (!dependents.isEmpty())
        tip += QStringLiteral("依赖此服务 (停止前会先停这些):\n  %1").arg(dependents.join(QStringLiteral("\n  ")));
    // Removes the line break left when only the first group is present. With neither group the
    // result is empty, which clears the label's tooltip.
    return tip.trimmed();
}

} // namespace

ServicePanel::ServicePanel(QWidget* parent)
    : PageWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("服务管理"),
                                      QStringLiteral("Windows 服务 (SCM API) · 启动/停止/启用/禁用 · 写操作需管理员"),
                                      this));
    buildCardRow(layout);
    buildSearchRow(layout);
    // The table has to exist before the splitter takes it in; the detail card is made in place as
    // the second pane.
    buildTable();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_table);
    m_splitter->addWidget(buildDetailCard());
    // Extra width is shared three to one between the table and the card. The sizes below only set
    // the starting division, and neither pane can be dragged shut.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setSizes({640, 280});
    layout->addWidget(m_splitter, 1);
    buildActionRow(layout);
    // The timer fires from the event loop, after the constructor has returned, so onRefresh finds
    // the labels, buttons and models it writes to.
    QTimer::singleShot(kFirstRefreshMs, this, &ServicePanel::onRefresh);
}

void ServicePanel::buildCardRow(QVBoxLayout* layout)
{
    // The calls below also set the value label members that updateSummaryCards writes to later.
    // Each card has the same stretch, so the five share the width equally.
    auto* row = new QWidget(this);
    QHBoxLayout* cards = plainRow(row, 10);
    cards->addWidget(makeSummaryCard(QStringLiteral("可见服务"), m_visibleCountLabel, QStringLiteral("随搜索筛选变化"),
                                     themeColorText()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("运行中"), m_runningCountLabel, QStringLiteral("可停止或查看 PID"),
                                     themeColorSuccess()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("已停止"), m_stoppedCountLabel, QStringLiteral("可启动的候选项"),
                                     themeColorTextSecondary()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("已禁用"), m_disabledCountLabel, QStringLiteral("不会自动启动"),
                                     themeColorWarning()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("变更中"), m_pendingCountLabel, QStringLiteral("启动/停止过渡态"),
                                     themeColorAccent()),
                     1);
    layout->addWidget(row);
}

// Returns the card and hands the label for its number back through valueLabel, which is passed as
// a reference to the member pointer. The label starts at "0" until the first successful refresh
// and is owned by the card.
QFrame* ServicePanel::makeSummaryCard(const QString& title, QLabel*& valueLabel, const QString& hint,
                                      const char* valueColor)
{
    auto* card = new QFrame(this);
    // Set before the style sheet is built, because the object name is passed to it. The summary
    // cards share one name and so one look.
    card->setObjectName(QStringLiteral("svc-card"));
    setToolTipStyledSheet(card, stylesheet::card(card->objectName(), 8));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    const QString captionStyle = stylesheet::label(themeColorTextSecondary(), 12);
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setStyleSheet(captionStyle);
    valueLabel = new QLabel(QStringLiteral("0"), card);
    // The font is appended as a further declaration, which relies on the label style being a plain
    // list of declarations without a selector.
    valueLabel->setStyleSheet(stylesheet::label(valueColor, 22, 400)
                              + QStringLiteral(" font-family: Consolas, monospace;"));
    auto* hintLabel = new QLabel(hint, card);
    hintLabel->setStyleSheet(captionStyle);
    layout->addWidget(titleLabel);
    layout->addWidget(valueLabel);
    layout->addWidget(hintLabel);
    return card;
}

void ServicePanel::buildSearchRow(QVBoxLayout* layout)
{
    auto* row = new QWidget(this);
    QHBoxLayout* search = plainRow(row, 8);
    m_searchEdit = new QLineEdit(row);
    m_searchEdit->setObjectName(QStringLiteral("svc-search"));
    m_searchEdit->setPlaceholderText(QStringLiteral("搜索服务名 / 显示名 / PID..."));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->setStyleSheet(stylesheet::textField());
    // Filters while the user types, and also when the clear button or jumpToService empties the
    // field.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &ServicePanel::onSearchTextChanged);
    search->addWidget(m_searchEdit, 1);
    m_refreshButton =
        stylesheet::button(QStringLiteral("刷新"), stylesheet::outlineButton({.padding = "5px 14px"}), row);
    connect(m_refreshButton, &QPushButton::clicked, this, &ServicePanel::onRefresh);
    search->addWidget(m_refreshButton);
    m_refreshStamp = new RefreshStamp(m_refreshButton, search);
    layout->addWidget(row);
}

void ServicePanel::buildTable()
{
    m_model = new ServiceModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Minus one searches every column. The filter compares the displayed text, so typing "12"
    // finds a PID of 1234 as well as a name with 12 in it.
    m_proxy->setFilterKeyColumn(-1);
    // Sorting uses the raw values while filtering stays on the displayed text, so PIDs sort as
    // numbers and can still be found as typed.
    m_proxy->setSortRole(Qt::EditRole);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("svc-table"));
    m_table->setModel(m_proxy);
    tablestyle::setUpListTable(m_table);
    m_table->setSortingEnabled(true);
    // Column 1 is the display name; the same number is used for the column fitter below and in
    // jumpToService.
    m_table->sortByColumn(1, Qt::AscendingOrder);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setIconSize(QSize(16, 16));
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->horizontalHeader()->setStretchLastSection(false);
    tablestyle::applyTableStyle(m_table);
    // One width for each column of ServiceModel, in its order.
    const QList<int> widths{180, 280, 80, 100, 70};
    for (int column = 0; column < widths.size(); ++column)
        m_table->setColumnWidth(column, widths.at(column));
    ColumnFitter::install(m_table, 1); // the display name gives way at a narrow window
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ServicePanel::onSelectionChanged);
}

void ServicePanel::buildActionRow(QVBoxLayout* layout)
{
    auto* row = new QWidget(this);
    QHBoxLayout* actions = plainRow(row, 8);
    // Plain text because the status line also shows service names and messages, which must not be
    // read as markup.
    m_statusLabel = plainLabel(row, stylesheet::label(themeColorTextSecondary(), 11));
    m_statusLabel->setObjectName(QStringLiteral("svc-status"));
    m_statusLabel->setText(QStringLiteral("正在枚举 Windows 服务…"));
    actions->addWidget(m_statusLabel, 1);

    const QString outline = stylesheet::outlineButton({.padding = "5px 12px", .disabledBorder = themeColorBorder()});
    m_startButton = stylesheet::button(QStringLiteral("启动"), outline, row);
    m_stopButton = stylesheet::button(QStringLiteral("停止"), outline, row);
    connect(m_startButton, &QPushButton::clicked, this, &ServicePanel::onStartClicked);
    connect(m_stopButton, &QPushButton::clicked, this, &ServicePanel::onStopClicked);
    // Called before the list further down, which takes the button's pointer in order to disable it
    // and place it in the row.
    buildStartTypeButton();
    m_copySnapshotButton = stylesheet::button(QStringLiteral("复制服务快照"), outline, row);
    m_copySnapshotButton->setToolTip(QStringLiteral("复制当前搜索结果、运行状态统计和可见服务列表"));
    connect(m_copySnapshotButton, &QPushButton::clicked, this, &ServicePanel::onCopySnapshotClicked);

    m_explainButton = new HoverIconButton(row);
    m_explainButton->setText(QStringLiteral("AI 解释服务风险"));
    const QIcon sparkles =
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(tokenText(themeColorAccent())), 14);
    m_explainButton->setIcons(
        sparkles, IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(stylesheet::textOnFill()), 14));
    m_explainButton->setIcon(sparkles);
    m_explainButton->setIconSize(QSize(14, 14));
    m_explainButton->setCursor(Qt::PointingHandCursor);
    m_explainButton->setStyleSheet(stylesheet::aiButton());
    connect(m_explainButton, &QPushButton::clicked, this, &ServicePanel::onExplainClicked);

    // The list names QWidget pointers explicitly because the buttons are of different classes.
    // They stay disabled until updateActionButtons has seen a loaded list, so none can be clicked
    // while there is nothing to act on.
    for (QWidget* button : std::initializer_list<QWidget*>{m_startButton, m_stopButton, m_startTypeButton,
                                                           m_copySnapshotButton, m_explainButton}) {
        button->setEnabled(false);
        actions->addWidget(button);
    }
    layout->addWidget(row);
}

void ServicePanel::buildStartTypeButton()
{
    m_startTypeButton = new QToolButton(this);
    m_startTypeButton->setObjectName(QStringLiteral("svc-starttype"));
    m_startTypeButton->setText(QStringLiteral("启动类型"));
    m_startTypeButton->setIcon(
        IconHelper::icon(QStringLiteral("nav/chevron-down.svg"), QColor(tokenText(themeColorTextSoft())), 12));
    m_startTypeButton->setIconSize(QSize(12, 12));
    m_startTypeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click anywhere on the button opens the menu; the button has no action of its own. The
    // style sheet hides the built-in menu arrow because the chevron icon already shows one.
    m_startTypeButton->setPopupMode(QToolButton::InstantPopup);
    m_startTypeButton->setCursor(Qt::PointingHandCursor);
    m_startTypeButton->setStyleSheet(
        stylesheet::outlineButton(
            {.selector = "QToolButton", .padding = "5px 12px", .disabledBorder = themeColorBorder()})
        + QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_startTypeButton);
    // Boot and system are not offered: those types belong to drivers, for which
    // updateActionButtons also disables the button.
    const QList<QPair<QString, ServiceStartType>> choices{
        {QStringLiteral("自动"), ServiceStartType::Automatic},
        {QStringLiteral("自动 (延迟)"), ServiceStartType::AutomaticDelayed},
        {QStringLiteral("手动"), ServiceStartType::Manual},
        {QStringLiteral("禁用"), ServiceStartType::Disabled},
    };
    // The type is copied into the lambda because the list is local and gone by the time an entry
    // is clicked.
    for (const auto& [text, type] : choices)
        connect(menu->addAction(text), &QAction::triggered, this, [this, type = type] { onSetStartType(type); });
    m_startTypeButton->setMenu(menu);
}

// The card holds two alternatives, a hint and the content, and updateDetailCard shows exactly one
// of them depending on whether a service is selected. The content is built once and refilled for
// each selection; only the tree's items are made anew.
QWidget* ServicePanel::buildDetailCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("svc-detail"));
    card->setAttribute(Qt::WA_StyledBackground);
    setToolTipStyledSheet(card, stylesheet::card(card->objectName(), 8));
    card->setMinimumWidth(240);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    // The only rich text of the card, and fixed.
    m_detailHintLabel = new QLabel(
        QStringLiteral("<b>选择服务查看风险详情</b><br><span style='font-size:11px;'>左侧选择服务即可查看运行状态、"
                       "启动类型、PID、二进制路径、依赖关系和风险判断线索。<br>可继续复制服务详情、打开文件位置,"
                       "或请求 AI 解释服务来源与风险。</span>"),
        card);
    m_detailHintLabel->setObjectName(QStringLiteral("svc-detail-hint"));
    m_detailHintLabel->setTextFormat(Qt::RichText);
    m_detailHintLabel->setAlignment(Qt::AlignCenter);
    m_detailHintLabel->setWordWrap(true);
    m_detailHintLabel->setStyleSheet(stylesheet::label(themeColorTextTertiary(), 12)
                                     + QStringLiteral(" line-height: 150%;"));
    layout->addWidget(m_detailHintLabel);

    m_detailContent = new QWidget(card);
    m_detailContent->setObjectName(QStringLiteral("svc-detail-content"));
    // The page's own background would otherwise cover the card's behind the content.
    setToolTipStyledSheet(m_detailContent, QStringLiteral("#svc-detail-content { background: transparent; }"));
    // Nothing is selected at first, so the page opens with the hint.
    m_detailContent->hide();
    auto* content = new QVBoxLayout(m_detailContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    const QString secondary12 = stylesheet::label(themeColorTextSecondary(), 12);
    const QString secondary11 = stylesheet::label(themeColorTextSecondary(), 11);
    m_detailTitleLabel = plainLabel(m_detailContent, stylesheet::label(themeColorText(), 14, 400));
    m_detailTitleLabel->setWordWrap(true);
    // The key name can be selected with the mouse, so it can be copied on its own without the
    // whole report.
    m_detailKeyLabel = plainLabel(m_detailContent, secondary11);
    m_detailKeyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detailStateLabel = plainLabel(m_detailContent, secondary12);
    m_detailDescriptionLabel = plainLabel(m_detailContent, secondary12);
    m_detailDescriptionLabel->setWordWrap(true);
    m_detailPathLabel = plainLabel(m_detailContent, secondary11);
    m_detailPathLabel->setWordWrap(true);
    for (QLabel* label :
         {m_detailTitleLabel, m_detailKeyLabel, m_detailStateLabel, m_detailDescriptionLabel, m_detailPathLabel})
        content->addWidget(label);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 2);
    buttons->setSpacing(6);
    const QString small =
        stylesheet::outlineButton({.padding = "4px 10px", .fontSize = 11, .disabledBorder = themeColorBorder()});
    m_openLocationButton = stylesheet::button(QStringLiteral("打开服务位置"), small, m_detailContent);
    m_openLocationButton->setToolTip(QStringLiteral("打开该服务二进制文件所在目录"));
    m_copyDetailsButton = stylesheet::button(QStringLiteral("复制服务详情"), small, m_detailContent);
    m_copyDetailsButton->setToolTip(QStringLiteral("复制服务状态、启动类型、PID、路径和依赖关系"));
    // Disabled until a service is shown; opening the location further depends on whether its
    // command line resolves to a path.
    for (QPushButton* button : {m_openLocationButton, m_copyDetailsButton}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    connect(m_openLocationButton, &QPushButton::clicked, this, &ServicePanel::onOpenLocationClicked);
    connect(m_copyDetailsButton, &QPushButton::clicked, this, &ServicePanel::onCopyDetailsClicked);
    content->addLayout(buttons);

    auto* section = new QLabel(QStringLiteral("依赖关系 (双击跳转)"), m_detailContent);
    section->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11, 400)
                           + QStringLiteral(" padding-top: 4px;"));
    content->addWidget(section);

    m_dependencyTree = new QTreeWidget(m_detailContent);
    m_dependencyTree->setObjectName(QStringLiteral("svc-dependencies"));
    m_dependencyTree->setHeaderHidden(true);
    m_dependencyTree->setRootIsDecorated(true);
    m_dependencyTree->setIndentation(14);
    setToolTipStyledSheet(
        m_dependencyTree,
        QStringLiteral("QTreeWidget { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "outline: none; font-size: 12px; color: %2; }"
                       "QTreeWidget::item { padding: 3px 4px; }"
                       "QTreeWidget::item:hover { background: %3; }"
                       "QTreeWidget::item:selected { background: %4; color: %5; }")
            .arg(tokenText(themeColorBorder()), tokenText(themeColorText()), tokenText(themeColorHover()),
                 tokenText(themeColorAccentSoft()), tokenText(themeColorTextEmphasis())));
    // A double click on a dependency selects that service in the table, which in turn refills this
    // card.
    connect(m_dependencyTree, &QTreeWidget::itemDoubleClicked, this, &ServicePanel::onDependencyActivated);
    content->addWidget(m_dependencyTree, 1);

    layout->addWidget(m_detailContent, 1);
    return card;
}

// Gives back a copy, so the caller's record stays the same when the list is replaced. With no
// selection it is a default record with an empty name, and callers test that name before they act.
ServiceItem ServicePanel::selectedService() const
{
    const int row = tablestyle::selectedSourceRow(m_table, m_proxy);
    return row < 0 ? ServiceItem() : m_model->rowAt(row);
}

QList<ServiceItem> ServicePanel::visibleServices() const
{
    QList<ServiceItem> visible;
    // Walks the proxy, so the result has the table's current filter and sort order. The records
    // are indexed by source row, hence the mapping of each row.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
        if (source.isValid())
            visible.append(m_model->rowAt(source.row()));
    }
    return visible;
}

void ServicePanel::updateSummaryCards()
{
    const int visible = m_proxy->rowCount();
    // Counts only the rows that pass the search, unlike the running count in updateSummary, which
    // covers the whole model. With 200 services of which 80 run, a search that leaves 5 with 2
    // running shows 2 on the card and 80 in the status line.
    const servicereports::Counts counts = servicereports::count(visibleServices());
    m_visibleCountLabel->setText(QString::number(visible));
    m_visibleCountLabel->setToolTip(QStringLiteral("当前筛选可见 %1 个服务, 全部 %2 个")
                                        .arg(QString::number(visible), QString::number(m_model->rowCount())));
    m_runningCountLabel->setText(QString::number(counts.running));
    m_stoppedCountLabel->setText(QString::number(counts.stopped));
    m_disabledCountLabel->setText(QString::number(counts.disabled));
    m_pendingCountLabel->setText(QString::number(counts.pending));
}

void ServicePanel::updateSummary()
{
    const int visible = m_proxy->rowCount();
    const int total = m_model->rowCount();
    const int running = m_model->runningCount();
    // The shorter text is chosen by comparing counts, so it also appears when a search happens to
    // match every service.
    QString text = visible == total
        ? QStringLiteral("共 %1 个服务 · 运行中 %2").arg(QString::number(total), QString::number(running))
        : QStringLiteral("匹配 %1 / %2 个 · 运行中 %3")
              .arg(QString::number(visible), QString::number(total), QString::number(running));
    QString toolTip;
    // The selection's part is added only when there is one; otherwise the line ends after the
    // totals and the tooltip stays empty.
    const ServiceItem s = selectedService();
    if (!s.name.isEmpty()) {
        text += QStringLiteral(" · 已选 %1 (%2)").arg(s.displayName, formatServiceState(s.state));
        ServiceManagerService& services = ServiceManagerService::instance();
        const QStringList dependencies = services.dependencies(s.name);
        const QStringList dependents = services.dependents(s.name);
        if (!dependents.isEmpty())
            text += QStringLiteral(" · 被 %1 个服务依赖").arg(dependents.size());
        if (!dependencies.isEmpty())
            text += QStringLiteral(" · 依赖 %1 项").arg(dependencies.size());
        toolTip = dependencyToolTip(dependencies, dependents);
    }
    // Replaces whatever message the line held, such as the success text of a change once the
    // following refresh arrives.
    stylesheet::showStatus(m_statusLabel, text, themeColorTextSecondary());
    // Set even when empty, so the dependencies of an earlier selection do not linger.
    m_statusLabel->setToolTip(toolTip);
}

void ServicePanel::updateActionButtons()
{
    const ServiceItem s = selectedService();
    const bool selected = !s.name.isEmpty();
    m_explainButton->setEnabled(selected);
    // Depends on the visible rows and not on the selection, because the snapshot covers the whole
    // filtered list.
    m_copySnapshotButton->setEnabled(m_proxy->rowCount() > 0);
    if (!selected) {
        for (QWidget* button : std::initializer_list<QWidget*>{m_startButton, m_stopButton, m_startTypeButton,
                                                               m_openLocationButton, m_copyDetailsButton})
            button->setEnabled(false);
        return;
    }
    // Windows refuses to start a disabled service, so being stopped is not enough. A paused or
    // pending service can be neither started nor stopped from here, because stopping requires the
    // running state.
    const bool startable =
        s.state == qint32(ServiceState::Stopped) && s.startType != qint32(ServiceStartType::Disabled);
    m_startButton->setEnabled(startable);
    // The tooltip explains a disabled button and is cleared again when the button can be used.
    m_startButton->setToolTip(startable ? QString() : QStringLiteral("仅在服务已停止且未被禁用时可启动"));
    const bool stoppable = s.state == qint32(ServiceState::Running);
    m_stopButton->setEnabled(stoppable);
    m_stopButton->setToolTip(stoppable ? QString() : QStringLiteral("仅在服务运行时可停止"));
    const bool driver =
        s.startType == qint32(ServiceStartType::Boot) || s.startType == qint32(ServiceStartType::System);
    // Compares by the numeric order of the enum: boot and system drivers, and any value below
    // them, keep the menu closed. Reordering the enum would change which services can be edited.
    m_startTypeButton->setEnabled(s.startType > qint32(ServiceStartType::System));
    m_startTypeButton->setToolTip(
        driver ? QStringLiteral("引导/系统驱动的启动类型不允许从此处修改")
               : QStringLiteral("当前启动类型: %1 — 点击选择新类型").arg(formatServiceStartType(s.startType)));
    // Uses the same resolution as onOpenLocationClicked, so the button is enabled only when the
    // click will have a path to work with.
    m_openLocationButton->setEnabled(!servicebinary::resolveBinaryPath(s).isEmpty());
    m_copyDetailsButton->setEnabled(true);
}

void ServicePanel::onRefresh()
{
    // The listing runs within this call; the button is given back at the end on both the success
    // and the failure path.
    m_refreshButton->setEnabled(false);
    m_refreshButton->setText(QStringLiteral("枚举中…"));
    ServiceManagerService& services = ServiceManagerService::instance();
    const QList<ServiceItem> list = services.listServices();
    // Read straight after the listing, before the updates below make further calls on the same
    // service object.
    const QString error = services.lastError();
    // An empty list is a failure only together with an error text. In that case the rows from the
    // last good listing stay in the table and only the status line changes.
    if (list.isEmpty() && !error.isEmpty()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("枚举失败: %1").arg(error), themeColorDanger());
    } else {
        // The model comes first, since the updates below read their counts and the selected record
        // from it. The selection is looked up afresh so that the buttons and the card show the new
        // state of the service.
        m_model->setRecords(list);
        updateSummaryCards();
        updateSummary();
        updateActionButtons();
        updateDetailCard(selectedService());
    }
    m_refreshButton->setEnabled(true);
    m_refreshButton->setText(QStringLiteral("刷新"));
    m_refreshStamp->refreshFinished();
}

void ServicePanel::onSearchTextChanged(const QString& text)
{
    // The text is matched literally, so a dot or an asterisk has no special meaning. The filter
    // has to be set before the updates, which count the rows it leaves.
    m_proxy->setFilterFixedString(text);
    updateSummaryCards();
    updateSummary();
}

// Runs when a selection is cleared as well as when one is made; the empty record then disables the
// buttons and brings the hint back.
void ServicePanel::onSelectionChanged()
{
    updateSummary();
    updateActionButtons();
    updateDetailCard(selectedService());
}

void ServicePanel::onStartClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    // The lambda keeps its own copy of the key name and runs only after consent. The service
    // manager is addressed by this name, while the display name serves only for the text.
    changeService(s, kStartAction, kStartTitle, QStringLiteral("即将启动服务「%1」(%2)").arg(s.displayName, s.name),
                  [name = s.name] { return ServiceManagerService::instance().startService(name); });
}

void ServicePanel::onStopClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    // The text warns about dependent services because stopping this one can take their function
    // away.
    changeService(s, kStopAction, kStopTitle,
                  QStringLiteral("即将停止服务「%1」(%2),依赖此服务的功能可能失效。").arg(s.displayName, s.name),
                  [name = s.name] { return ServiceManagerService::instance().stopService(name); });
}

void ServicePanel::onSetStartType(ServiceStartType type)
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    const QString newLabel = formatServiceStartType(int(type));
    // Choosing the present type ends here with a status message: no dialog, no call and no log
    // entry.
    if (int(type) == s.startType) {
        m_statusLabel->setText(QStringLiteral("服务「%1」启动类型已经是「%2」").arg(s.displayName, newLabel));
        return;
    }
    QString summary = QStringLiteral("即将把服务「%1」的启动类型从「%2」改为「%3」(下次启动生效)。")
                          .arg(s.displayName, formatServiceStartType(s.startType), newLabel);
    // Disabling gets an extra warning, since it also affects services that depend on this one.
    if (type == ServiceStartType::Disabled)
        summary += QStringLiteral("\n禁用后此服务下次启动不会自动运行, 依赖它的功能将受影响。");
    changeService(s, kStartTypeAction, kStartTypeTitle, summary,
                  [name = s.name, type] { return ServiceManagerService::instance().setStartType(name, type); });
}

// The record `s` is the page's own copy: a refresh while the dialog is open cannot change
// which service the texts, the call and the record are about.
void ServicePanel::changeService(const ServiceItem& s, const QString& actionId, const QString& title,
                                 const QString& summary, const std::function<ToolResult()>& change)
{
    // Without consent nothing is called and nothing is logged.
    if (!messagebox::askConsent(ConsentRequest{actionId, title, summary, consentDetail(s), QString()}))
        return;
    const ToolResult result = change();
    // Logged before the outcome is shown, so a failed attempt is on record too, even while its
    // message box is still open.
    recordServiceAction(actionId, title, s, result);
    // A failure leaves the list as it was and schedules no refresh.
    if (!result.ok) {
        messagebox::exec(this, QMessageBox::Warning, title, result.message);
        return;
    }
    stylesheet::showStatus(m_statusLabel, result.message, themeColorSuccess());
    // The success message stays visible until this refresh writes the summary over it. The timer
    // is bound to the page, so it does not fire once the page is gone.
    QTimer::singleShot(kRefreshAfterChangeMs, this, &ServicePanel::onRefresh);
}

void ServicePanel::recordServiceAction(const QString& actionId, const QString& title, const ServiceItem& s,
                                       const ToolResult& result)
{
    OperationRecord entry; // the log stamps the time
    entry.category = QStringLiteral("服务");
    entry.action = title;
    entry.target = shownName(s);
    entry.success = result.ok;
    entry.detail = result.message;
    // Only a change that took place can be undone, so a failed attempt carries no undo data.
    if (result.ok) {
        entry.undoable = true;
        entry.undoKind = QStringLiteral("service");
        // The undo needs the key name, which identifies the service, whereas the target above is
        // the name shown to the reader.
        entry.undoTargetId = s.name;
        // The record still holds the start type from before the change, which is the value an undo
        // has to restore.
        entry.undoArg = undoArgument(actionId, s);
    }
    OperationLogService::instance().record(entry);
}

void ServicePanel::onExplainClicked()
{
    // The signal carries a copy of the record, so its receiver does not depend on the table's
    // later state.
    const ServiceItem s = selectedService();
    if (!s.name.isEmpty())
        emit explainServiceRequested(s);
}

void ServicePanel::updateDetailCard(const ServiceItem& s)
{
    const bool selected = !s.name.isEmpty();
    // Hint and content swap places. With no selection the labels keep their old texts, but these
    // are hidden along with the content.
    m_detailHintLabel->setVisible(!selected);
    m_detailContent->setVisible(selected);
    if (!selected)
        return;
    m_detailTitleLabel->setText(shownName(s));
    m_detailKeyLabel->setText(QStringLiteral("键名: %1").arg(s.name));
    m_detailStateLabel->setText(
        QStringLiteral("状态: %1   ·   启动: %2   ·   PID: %3")
            .arg(formatServiceState(s.state), formatServiceStartType(s.startType), ServiceModel::pidText(s.pid)));
    m_detailDescriptionLabel->setText(s.description);
    // An empty description or path hides its label, so no blank line or bare caption remains.
    m_detailDescriptionLabel->setVisible(!s.description.isEmpty());
    m_detailPathLabel->setText(QStringLiteral("路径: %1").arg(s.binaryPath));
    m_detailPathLabel->setToolTip(s.binaryPath);
    m_detailPathLabel->setVisible(!s.binaryPath.isEmpty());
    // The same condition as in updateActionButtons; the two have to agree because both set this
    // button.
    m_openLocationButton->setEnabled(!servicebinary::resolveBinaryPath(s).isEmpty());
    m_copyDetailsButton->setEnabled(true);

    ServiceManagerService& services = ServiceManagerService::instance();
    const QStringList dependencies = services.dependencies(s.name);
    const QStringList dependents = services.dependents(s.name);
    // Deletes the items of the previous service, so pointers to them must not be kept across a
    // call to this method.
    m_dependencyTree->clear();
    addDependencyGroup(QStringLiteral("此服务依赖"), dependencies);
    addDependencyGroup(QStringLiteral("依赖此服务"), dependents);
}

void ServicePanel::addDependencyGroup(const QString& title, const QStringList& names)
{
    auto* group =
        new QTreeWidgetItem(m_dependencyTree, {QStringLiteral("%1 (%2)").arg(title, QString::number(names.size()))});
    // Takes effect only because the item is already in the tree, which its constructor saw to.
    group->setFirstColumnSpanned(true);
    // Enabled but not selectable: the heading can be folded and read, yet only a service name can
    // be highlighted.
    group->setFlags(Qt::ItemIsEnabled);
    for (const QString& name : names) {
        auto* child = new QTreeWidgetItem(group, {name});
        // The name is stored as data as well as shown. Headings and the placeholder for an empty
        // group carry no such data, which is how onDependencyActivated tells them apart.
        child->setData(0, Qt::UserRole, name);
    }
    if (names.isEmpty())
        (new QTreeWidgetItem(group, {QStringLiteral("(无)")}))->setFlags(Qt::ItemIsEnabled);
    group->setExpanded(true);
}

void ServicePanel::onDependencyActivated(QTreeWidgetItem* item, int /*column*/)
{
    if (!item)
        return;
    // Copied before the jump, because selecting another service refills the tree and deletes the
    // clicked item.
    const QString name = item->data(0, Qt::UserRole).toString();
    if (!name.isEmpty())
        jumpToService(name);
}

void ServicePanel::jumpToService(const QString& name)
{
    int sourceRow = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Windows treats service names without regard to case, so a dependency may be spelled
        // differently from the listed name. The search runs over the model and thus also finds
        // services hidden by the filter.
        if (m_model->rowAt(row).name.compare(name, Qt::CaseInsensitive) == 0) {
            sourceRow = row;
            break;
        }
    }
    // A dependency can name something that is not in the list; the selection then stays where it
    // is.
    if (sourceRow < 0) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("未找到依赖服务「%1」(可能未注册或已删除)").arg(name),
                               themeColorWarning());
        return;
    }
    QModelIndex target = m_proxy->mapFromSource(m_model->index(sourceRow, 1));
    // An invalid index means the search text hides the row. Clearing the field runs
    // onSearchTextChanged at once, which lifts the filter, so the second mapping can find it. The
    // source row remains correct, since filtering does not alter the model.
    if (!target.isValid()) {
        m_searchEdit->clear();
        target = m_proxy->mapFromSource(m_model->index(sourceRow, 1));
        if (!target.isValid())
            return;
    }
    // Selects the whole row and so triggers onSelectionChanged, which updates the card and the
    // buttons for the service jumped to.
    m_table->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(target, QAbstractItemView::PositionAtCenter);
    m_table->setFocus(Qt::OtherFocusReason);
}

void ServicePanel::onOpenLocationClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    const QString path = servicebinary::resolveBinaryPath(s);
    // Checked again here although the button is normally disabled in this case; the status line
    // then says why nothing opens.
    if (path.isEmpty()) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("服务「%1」未提供可定位的二进制路径").arg(s.displayName),
                               themeColorWarning());
        return;
    }
    const QFileInfo info(path);
    // A path that is itself a folder is opened directly, any other by its parent:
    // "C:/Windows/System32/svchost.exe" opens "C:/Windows/System32". A file that no longer exists
    // still leads to its folder.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // When the system cannot open the folder, the message names the full path so the user can look
    // for it by hand.
    if (!folder.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        stylesheet::showStatus(m_statusLabel, QStringLiteral("已打开服务文件位置: %1").arg(folder),
                               themeColorSuccess());
    else
        stylesheet::showStatus(m_statusLabel, QStringLiteral("无法打开服务文件位置: %1").arg(path),
                               themeColorWarning());
}

void ServicePanel::onCopyDetailsClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    // The dependencies are asked for at the moment of copying and not taken from the tree, so the
    // report matches its time stamp.
    ServiceManagerService& services = ServiceManagerService::instance();
    const QString report = servicereports::details(s, servicebinary::resolveBinaryPath(s),
                                                   {services.dependencies(s.name), services.dependents(s.name)},
                                                   QDateTime::currentDateTime());
    clipboardreport::copy(m_statusLabel, report, QStringLiteral("已复制服务详情: %1").arg(shownName(s)));
}

void ServicePanel::onCopySnapshotClicked()
{
    // The snapshot follows the table's filter and order. The model's full row count goes along
    // with the search text, so a reader can see how much was left out, for instance 5 of 200.
    const QList<ServiceItem> visible = visibleServices();
    if (visible.isEmpty())
        return;
    const QString report =
        servicereports::snapshot(visible, {m_searchEdit->text(), m_model->rowCount(), QDateTime::currentDateTime()});
    clipboardreport::copy(m_statusLabel, report,
                          QStringLiteral("已复制服务管理快照: %1 个可见服务").arg(visible.size()));
}

} // namespace tamberlode
