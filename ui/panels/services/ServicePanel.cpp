#include "ui/panels/services/ServicePanel.h"

#include "app/Theme.h"
#include "core/DisplayFormatters.h"
#include "core/OperationLogService.h"
#include "mcp/ConsentRequest.h"
#include "services/ServiceManagerService.h"
#include "ui/ClipboardReport.h"
#include "ui/IconHelper.h"
#include "ui/MessageBoxes.h"
#include "ui/StyleSheets.h"
#include "ui/panels/services/ServiceBinaryPath.h"
#include "ui/panels/services/ServiceModel.h"
#include "ui/panels/services/ServiceReports.h"
#include "ui/widgets/HoverIconButton.h"
#include "ui/widgets/PanelHeader.h"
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
constexpr int kRefreshAfterChangeMs = 1000;

const QString kStartAction = QStringLiteral("start_service");
const QString kStopAction = QStringLiteral("stop_service");
const QString kStartTypeAction = QStringLiteral("set_service_start_type");
const QString kStartTitle = QStringLiteral("启动服务");
const QString kStopTitle = QStringLiteral("停止服务");
const QString kStartTypeTitle = QStringLiteral("设服务启动类型");

QString token(const char* color)
{
    return QString::fromLatin1(color);
}

QString shownName(const ServiceItem& s)
{
    return s.displayName.isEmpty() ? s.name : s.displayName;
}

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
    QString detail = QStringLiteral("服务名: %1\n显示名: %2\n当前状态: %3\n启动类型: %4")
                         .arg(s.name, s.displayName, formatServiceState(s.state), formatServiceStartType(s.startType));
    if (!s.binaryPath.isEmpty())
        detail += QStringLiteral("\n二进制路径: %1").arg(s.binaryPath);
    return detail;
}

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
    return tip.trimmed();
}

} // namespace

ServicePanel::ServicePanel(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background: %1;").arg(token(themeColorBackground())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("服务管理"),
                                      QStringLiteral("Windows 服务 (SCM API) · 启动/停止/启用/禁用 · 写操作需管理员"),
                                      this));
    buildCardRow(layout);
    buildSearchRow(layout);
    buildTable();
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(table);
    splitter->addWidget(buildDetailCard());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({640, 280});
    layout->addWidget(splitter, 1);
    buildActionRow(layout);
    QTimer::singleShot(kFirstRefreshMs, this, &ServicePanel::onRefresh);
}

void ServicePanel::buildCardRow(QVBoxLayout* layout)
{
    auto* row = new QWidget(this);
    QHBoxLayout* cards = plainRow(row, 10);
    cards->addWidget(makeSummaryCard(QStringLiteral("可见服务"), visibleCountLabel, QStringLiteral("随搜索筛选变化"),
                                     themeColorText()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("运行中"), runningCountLabel, QStringLiteral("可停止或查看 PID"),
                                     themeColorSuccess()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("已停止"), stoppedCountLabel, QStringLiteral("可启动的候选项"),
                                     themeColorTextSecondary()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("已禁用"), disabledCountLabel, QStringLiteral("不会自动启动"),
                                     themeColorWarning()),
                     1);
    cards->addWidget(makeSummaryCard(QStringLiteral("变更中"), pendingCountLabel, QStringLiteral("启动/停止过渡态"),
                                     themeColorAccent()),
                     1);
    layout->addWidget(row);
}

QFrame* ServicePanel::makeSummaryCard(const QString& title, QLabel*& valueLabel, const QString& hint,
                                      const char* valueColor)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("svc-card"));
    card->setStyleSheet(stylesheet::card(card->objectName(), 8));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    const QString captionStyle = stylesheet::label(themeColorTextSecondary(), 12);
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setStyleSheet(captionStyle);
    valueLabel = new QLabel(QStringLiteral("0"), card);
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
    searchEdit = new QLineEdit(row);
    searchEdit->setObjectName(QStringLiteral("svc-search"));
    searchEdit->setPlaceholderText(QStringLiteral("搜索服务名 / 显示名 / PID..."));
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setStyleSheet(stylesheet::textField());
    connect(searchEdit, &QLineEdit::textChanged, this, &ServicePanel::onSearchTextChanged);
    search->addWidget(searchEdit, 1);
    refreshButton = stylesheet::button(QStringLiteral("刷新"), stylesheet::outlineButton({.padding = "5px 14px"}), row);
    connect(refreshButton, &QPushButton::clicked, this, &ServicePanel::onRefresh);
    search->addWidget(refreshButton);
    layout->addWidget(row);
}

void ServicePanel::buildTable()
{
    model = new ServiceModel(this);
    proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy->setFilterKeyColumn(-1);
    proxy->setSortRole(Qt::EditRole);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("svc-table"));
    table->setModel(proxy);
    tablestyle::setUpListTable(table);
    table->setSortingEnabled(true);
    table->sortByColumn(1, Qt::AscendingOrder);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setIconSize(QSize(16, 16));
    table->verticalHeader()->setDefaultSectionSize(28);
    table->horizontalHeader()->setStretchLastSection(false);
    tablestyle::applyTableStyle(table);
    const QList<int> widths{180, 280, 80, 100, 70};
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ServicePanel::onSelectionChanged);
}

void ServicePanel::buildActionRow(QVBoxLayout* layout)
{
    auto* row = new QWidget(this);
    QHBoxLayout* actions = plainRow(row, 8);
    statusLabel = plainLabel(row, stylesheet::label(themeColorTextSecondary(), 11));
    statusLabel->setObjectName(QStringLiteral("svc-status"));
    statusLabel->setText(QStringLiteral("正在枚举 Windows 服务…"));
    actions->addWidget(statusLabel, 1);

    const QString outline = stylesheet::outlineButton({.padding = "5px 12px", .disabledBorder = themeColorBorder()});
    startButton = stylesheet::button(QStringLiteral("启动"), outline, row);
    stopButton = stylesheet::button(QStringLiteral("停止"), outline, row);
    connect(startButton, &QPushButton::clicked, this, &ServicePanel::onStartClicked);
    connect(stopButton, &QPushButton::clicked, this, &ServicePanel::onStopClicked);
    buildStartTypeButton();
    copySnapshotButton = stylesheet::button(QStringLiteral("复制服务快照"), outline, row);
    copySnapshotButton->setToolTip(QStringLiteral("复制当前搜索结果、运行状态统计和可见服务列表"));
    connect(copySnapshotButton, &QPushButton::clicked, this, &ServicePanel::onCopySnapshotClicked);

    explainButton = new HoverIconButton(row);
    explainButton->setText(QStringLiteral("AI 解释服务风险"));
    const QIcon sparkles = IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(token(themeColorAccent())), 14);
    explainButton->setIcons(sparkles, IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(Qt::white), 14));
    explainButton->setIcon(sparkles);
    explainButton->setIconSize(QSize(14, 14));
    explainButton->setCursor(Qt::PointingHandCursor);
    explainButton->setStyleSheet(stylesheet::aiButton());
    connect(explainButton, &QPushButton::clicked, this, &ServicePanel::onExplainClicked);

    for (QWidget* button :
         std::initializer_list<QWidget*>{startButton, stopButton, startTypeButton, copySnapshotButton, explainButton}) {
        button->setEnabled(false);
        actions->addWidget(button);
    }
    layout->addWidget(row);
}

void ServicePanel::buildStartTypeButton()
{
    startTypeButton = new QToolButton(this);
    startTypeButton->setObjectName(QStringLiteral("svc-starttype"));
    startTypeButton->setText(QStringLiteral("启动类型"));
    startTypeButton->setIcon(
        IconHelper::icon(QStringLiteral("nav/chevron-down.svg"), QColor(token(themeColorTextSoft())), 12));
    startTypeButton->setIconSize(QSize(12, 12));
    startTypeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    startTypeButton->setPopupMode(QToolButton::InstantPopup);
    startTypeButton->setCursor(Qt::PointingHandCursor);
    startTypeButton->setStyleSheet(
        stylesheet::outlineButton(
            {.selector = "QToolButton", .padding = "5px 12px", .disabledBorder = themeColorBorder()})
        + QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(startTypeButton);
    const QList<QPair<QString, ServiceStartType>> choices{
        {QStringLiteral("自动"), ServiceStartType::Automatic},
        {QStringLiteral("自动 (延迟)"), ServiceStartType::AutomaticDelayed},
        {QStringLiteral("手动"), ServiceStartType::Manual},
        {QStringLiteral("禁用"), ServiceStartType::Disabled},
    };
    for (const auto& [text, type] : choices)
        connect(menu->addAction(text), &QAction::triggered, this, [this, type = type] { onSetStartType(type); });
    startTypeButton->setMenu(menu);
}

QWidget* ServicePanel::buildDetailCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("svc-detail"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(stylesheet::card(card->objectName(), 8));
    card->setMinimumWidth(240);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    // The only rich text of the card, and fixed.
    detailHintLabel = new QLabel(
        QStringLiteral("<b>选择服务查看风险详情</b><br><span style='font-size:11px;'>左侧选择服务即可查看运行状态、"
                       "启动类型、PID、二进制路径、依赖关系和风险判断线索。<br>可继续复制服务详情、打开文件位置,"
                       "或请求 AI 解释服务来源与风险。</span>"),
        card);
    detailHintLabel->setObjectName(QStringLiteral("svc-detail-hint"));
    detailHintLabel->setTextFormat(Qt::RichText);
    detailHintLabel->setAlignment(Qt::AlignCenter);
    detailHintLabel->setWordWrap(true);
    detailHintLabel->setStyleSheet(stylesheet::label(themeColorTextTertiary(), 12)
                                   + QStringLiteral(" line-height: 150%;"));
    layout->addWidget(detailHintLabel);

    detailContent = new QWidget(card);
    detailContent->setObjectName(QStringLiteral("svc-detail-content"));
    // The page's own background would otherwise cover the card's behind the content.
    detailContent->setStyleSheet(QStringLiteral("#svc-detail-content { background: transparent; }"));
    detailContent->hide();
    auto* content = new QVBoxLayout(detailContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    const QString secondary12 = stylesheet::label(themeColorTextSecondary(), 12);
    const QString secondary11 = stylesheet::label(themeColorTextSecondary(), 11);
    detailTitleLabel = plainLabel(detailContent, stylesheet::label(themeColorText(), 14, 400));
    detailTitleLabel->setWordWrap(true);
    detailKeyLabel = plainLabel(detailContent, secondary11);
    detailKeyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailStateLabel = plainLabel(detailContent, secondary12);
    detailDescriptionLabel = plainLabel(detailContent, secondary12);
    detailDescriptionLabel->setWordWrap(true);
    detailPathLabel = plainLabel(detailContent, secondary11);
    detailPathLabel->setWordWrap(true);
    for (QLabel* label : {detailTitleLabel, detailKeyLabel, detailStateLabel, detailDescriptionLabel, detailPathLabel})
        content->addWidget(label);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 2);
    buttons->setSpacing(6);
    const QString small =
        stylesheet::outlineButton({.padding = "4px 10px", .fontSize = 11, .disabledBorder = themeColorBorder()});
    openLocationButton = stylesheet::button(QStringLiteral("打开服务位置"), small, detailContent);
    openLocationButton->setToolTip(QStringLiteral("打开该服务二进制文件所在目录"));
    copyDetailsButton = stylesheet::button(QStringLiteral("复制服务详情"), small, detailContent);
    copyDetailsButton->setToolTip(QStringLiteral("复制服务状态、启动类型、PID、路径和依赖关系"));
    for (QPushButton* button : {openLocationButton, copyDetailsButton}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    connect(openLocationButton, &QPushButton::clicked, this, &ServicePanel::onOpenLocationClicked);
    connect(copyDetailsButton, &QPushButton::clicked, this, &ServicePanel::onCopyDetailsClicked);
    content->addLayout(buttons);

    auto* section = new QLabel(QStringLiteral("依赖关系 (双击跳转)"), detailContent);
    section->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11, 400)
                           + QStringLiteral(" padding-top: 4px;"));
    content->addWidget(section);

    dependencyTree = new QTreeWidget(detailContent);
    dependencyTree->setObjectName(QStringLiteral("svc-dependencies"));
    dependencyTree->setHeaderHidden(true);
    dependencyTree->setRootIsDecorated(true);
    dependencyTree->setIndentation(14);
    dependencyTree->setStyleSheet(
        QStringLiteral("QTreeWidget { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "outline: none; font-size: 12px; color: %2; }"
                       "QTreeWidget::item { padding: 3px 4px; }"
                       "QTreeWidget::item:hover { background: %3; }"
                       "QTreeWidget::item:selected { background: %4; color: %5; }")
            .arg(token(themeColorBorder()), token(themeColorText()), token(themeColorHover()),
                 token(themeColorAccentSoft()), token(themeColorTextEmphasis())));
    connect(dependencyTree, &QTreeWidget::itemDoubleClicked, this, &ServicePanel::onDependencyActivated);
    content->addWidget(dependencyTree, 1);

    layout->addWidget(detailContent, 1);
    return card;
}

ServiceItem ServicePanel::selectedService() const
{
    const int row = tablestyle::selectedSourceRow(table, proxy);
    return row < 0 ? ServiceItem() : model->rowAt(row);
}

QList<ServiceItem> ServicePanel::visibleServices() const
{
    QList<ServiceItem> visible;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex source = proxy->mapToSource(proxy->index(row, 0));
        if (source.isValid())
            visible.append(model->rowAt(source.row()));
    }
    return visible;
}

void ServicePanel::updateSummaryCards()
{
    const int visible = proxy->rowCount();
    const servicereports::Counts counts = servicereports::count(visibleServices());
    visibleCountLabel->setText(QString::number(visible));
    visibleCountLabel->setToolTip(
        QStringLiteral("当前筛选可见 %1 个服务, 全部 %2 个").arg(visible).arg(model->rowCount()));
    runningCountLabel->setText(QString::number(counts.running));
    stoppedCountLabel->setText(QString::number(counts.stopped));
    disabledCountLabel->setText(QString::number(counts.disabled));
    pendingCountLabel->setText(QString::number(counts.pending));
}

void ServicePanel::updateSummary()
{
    const int visible = proxy->rowCount();
    const int total = model->rowCount();
    const int running = model->runningCount();
    QString text = visible == total
        ? QStringLiteral("共 %1 个服务 · 运行中 %2").arg(total).arg(running)
        : QStringLiteral("匹配 %1 / %2 个 · 运行中 %3").arg(visible).arg(total).arg(running);
    QString toolTip;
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
    stylesheet::showStatus(statusLabel, text, themeColorTextSecondary());
    statusLabel->setToolTip(toolTip);
}

void ServicePanel::updateActionButtons()
{
    const ServiceItem s = selectedService();
    const bool selected = !s.name.isEmpty();
    explainButton->setEnabled(selected);
    copySnapshotButton->setEnabled(proxy->rowCount() > 0);
    if (!selected) {
        for (QWidget* button : std::initializer_list<QWidget*>{startButton, stopButton, startTypeButton,
                                                               openLocationButton, copyDetailsButton})
            button->setEnabled(false);
        return;
    }
    const bool startable =
        s.state == qint32(ServiceState::Stopped) && s.startType != qint32(ServiceStartType::Disabled);
    startButton->setEnabled(startable);
    startButton->setToolTip(startable ? QString() : QStringLiteral("仅在服务已停止且未被禁用时可启动"));
    const bool stoppable = s.state == qint32(ServiceState::Running);
    stopButton->setEnabled(stoppable);
    stopButton->setToolTip(stoppable ? QString() : QStringLiteral("仅在服务运行时可停止"));
    const bool driver =
        s.startType == qint32(ServiceStartType::Boot) || s.startType == qint32(ServiceStartType::System);
    startTypeButton->setEnabled(s.startType > qint32(ServiceStartType::System));
    startTypeButton->setToolTip(
        driver ? QStringLiteral("引导/系统驱动的启动类型不允许从此处修改")
               : QStringLiteral("当前启动类型: %1 — 点击选择新类型").arg(formatServiceStartType(s.startType)));
    openLocationButton->setEnabled(!servicebinary::resolveBinaryPath(s).isEmpty());
    copyDetailsButton->setEnabled(true);
}

void ServicePanel::onRefresh()
{
    refreshButton->setEnabled(false);
    refreshButton->setText(QStringLiteral("枚举中…"));
    ServiceManagerService& services = ServiceManagerService::instance();
    const QList<ServiceItem> list = services.listServices();
    const QString error = services.lastError();
    if (list.isEmpty() && !error.isEmpty()) {
        stylesheet::showStatus(statusLabel, QStringLiteral("枚举失败: %1").arg(error), themeColorDanger());
    } else {
        model->setRecords(list);
        updateSummaryCards();
        updateSummary();
        updateActionButtons();
        updateDetailCard(selectedService());
    }
    refreshButton->setEnabled(true);
    refreshButton->setText(QStringLiteral("刷新"));
}

void ServicePanel::onSearchTextChanged(const QString& text)
{
    proxy->setFilterFixedString(text);
    updateSummaryCards();
    updateSummary();
}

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
    changeService(s, kStartAction, kStartTitle, QStringLiteral("即将启动服务「%1」(%2)").arg(s.displayName, s.name),
                  [name = s.name] { return ServiceManagerService::instance().startService(name); });
}

void ServicePanel::onStopClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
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
    if (int(type) == s.startType) {
        statusLabel->setText(QStringLiteral("服务「%1」启动类型已经是「%2」").arg(s.displayName, newLabel));
        return;
    }
    QString summary = QStringLiteral("即将把服务「%1」的启动类型从「%2」改为「%3」(下次启动生效)。")
                          .arg(s.displayName, formatServiceStartType(s.startType), newLabel);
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
    if (!messagebox::askConsent(ConsentRequest{actionId, title, summary, consentDetail(s), QString()}))
        return;
    const ToolResult result = change();
    recordServiceAction(actionId, title, s, result);
    if (!result.ok) {
        messagebox::exec(this, QMessageBox::Warning, title, result.message);
        return;
    }
    stylesheet::showStatus(statusLabel, result.message, themeColorSuccess());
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
    if (result.ok) {
        entry.undoable = true;
        entry.undoKind = QStringLiteral("service");
        entry.undoTargetId = s.name;
        entry.undoArg = undoArgument(actionId, s);
    }
    OperationLogService::instance().record(entry);
}

void ServicePanel::onExplainClicked()
{
    const ServiceItem s = selectedService();
    if (!s.name.isEmpty())
        emit explainServiceRequested(s);
}

void ServicePanel::updateDetailCard(const ServiceItem& s)
{
    const bool selected = !s.name.isEmpty();
    detailHintLabel->setVisible(!selected);
    detailContent->setVisible(selected);
    if (!selected)
        return;
    detailTitleLabel->setText(shownName(s));
    detailKeyLabel->setText(QStringLiteral("键名: %1").arg(s.name));
    detailStateLabel->setText(
        QStringLiteral("状态: %1   ·   启动: %2   ·   PID: %3")
            .arg(formatServiceState(s.state), formatServiceStartType(s.startType), ServiceModel::pidText(s.pid)));
    detailDescriptionLabel->setText(s.description);
    detailDescriptionLabel->setVisible(!s.description.isEmpty());
    detailPathLabel->setText(QStringLiteral("路径: %1").arg(s.binaryPath));
    detailPathLabel->setToolTip(s.binaryPath);
    detailPathLabel->setVisible(!s.binaryPath.isEmpty());
    openLocationButton->setEnabled(!servicebinary::resolveBinaryPath(s).isEmpty());
    copyDetailsButton->setEnabled(true);

    ServiceManagerService& services = ServiceManagerService::instance();
    const QStringList dependencies = services.dependencies(s.name);
    const QStringList dependents = services.dependents(s.name);
    dependencyTree->clear();
    addDependencyGroup(QStringLiteral("此服务依赖"), dependencies);
    addDependencyGroup(QStringLiteral("依赖此服务"), dependents);
}

void ServicePanel::addDependencyGroup(const QString& title, const QStringList& names)
{
    auto* group = new QTreeWidgetItem(dependencyTree, {QStringLiteral("%1 (%2)").arg(title).arg(names.size())});
    group->setFirstColumnSpanned(true);
    group->setFlags(Qt::ItemIsEnabled);
    for (const QString& name : names) {
        auto* child = new QTreeWidgetItem(group, {name});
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
    const QString name = item->data(0, Qt::UserRole).toString();
    if (!name.isEmpty())
        jumpToService(name);
}

void ServicePanel::jumpToService(const QString& name)
{
    int sourceRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->rowAt(row).name.compare(name, Qt::CaseInsensitive) == 0) {
            sourceRow = row;
            break;
        }
    }
    if (sourceRow < 0) {
        stylesheet::showStatus(statusLabel, QStringLiteral("未找到依赖服务「%1」(可能未注册或已删除)").arg(name),
                               themeColorWarning());
        return;
    }
    QModelIndex target = proxy->mapFromSource(model->index(sourceRow, 1));
    if (!target.isValid()) {
        searchEdit->clear();
        target = proxy->mapFromSource(model->index(sourceRow, 1));
        if (!target.isValid())
            return;
    }
    table->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(target, QAbstractItemView::PositionAtCenter);
    table->setFocus(Qt::OtherFocusReason);
}

void ServicePanel::onOpenLocationClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    const QString path = servicebinary::resolveBinaryPath(s);
    if (path.isEmpty()) {
        stylesheet::showStatus(statusLabel, QStringLiteral("服务「%1」未提供可定位的二进制路径").arg(s.displayName),
                               themeColorWarning());
        return;
    }
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!folder.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        stylesheet::showStatus(statusLabel, QStringLiteral("已打开服务文件位置: %1").arg(folder), themeColorSuccess());
    else
        stylesheet::showStatus(statusLabel, QStringLiteral("无法打开服务文件位置: %1").arg(path), themeColorWarning());
}

void ServicePanel::onCopyDetailsClicked()
{
    const ServiceItem s = selectedService();
    if (s.name.isEmpty())
        return;
    ServiceManagerService& services = ServiceManagerService::instance();
    const QString report = servicereports::details(s, servicebinary::resolveBinaryPath(s),
                                                   {services.dependencies(s.name), services.dependents(s.name)},
                                                   QDateTime::currentDateTime());
    clipboardreport::copy(statusLabel, report, QStringLiteral("已复制服务详情: %1").arg(shownName(s)));
}

void ServicePanel::onCopySnapshotClicked()
{
    const QList<ServiceItem> visible = visibleServices();
    if (visible.isEmpty())
        return;
    const QString report =
        servicereports::snapshot(visible, {searchEdit->text(), model->rowCount(), QDateTime::currentDateTime()});
    clipboardreport::copy(statusLabel, report, QStringLiteral("已复制服务管理快照: %1 个可见服务").arg(visible.size()));
}

} // namespace tamberlode
