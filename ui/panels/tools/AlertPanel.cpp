/*
 * Shows live alert events as cards and lets the user filter, pause, ignore, restore, copy and
 * explain them. While the page is shown, events from AlertService go into the model, or into a
 * bounded buffer when paused; the filter proxy picks the matching rows, and rebuildCards() makes
 * new cards from them. The selection is a model row, as are the rows held by the card buttons, so
 * a removal shifts the selection and marks the cards stale until the next rebuild. updateStatus()
 * overwrites the status line, so one-off messages are set after it.
 */
#include "ui/panels/tools/AlertPanel.h"

#include "gui/ButtonSheets.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "services/AlertService.h"
#include "ui/panels/tools/AlertModel.h"
#include "ui/widgets/PanelHeader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tamberlode {

namespace {

// Limits the widgets, not the data: the filter, the counts and the copied snapshot still cover the
// matching rows beyond the newest 200.
constexpr int kMaxCards = 200;
// Events held while paused; past 500 the oldest are dropped, so a long pause replays the newest
// 500.
constexpr int kPauseBufferLimit = 500;
constexpr int kRecentOnShow = 500;
// Events that arrive within this time share one rebuild of the cards.
constexpr int kRefreshDelayMs = 180;
// A scroll bar less than this far from its end counts as being at the bottom.
constexpr int kFollowBottomPx = 40;
constexpr int kCardDetailLength = 110;
constexpr int kClueDetailLength = 120;
constexpr int kSnapshotDetailLength = 180;

const QString kDetailRestingText = QStringLiteral("选择告警即可查看来源、级别和处置线索");
const QString kUnnamedEvent = QStringLiteral("未命名事件");

// The page reads the model's raw level and source values, so it filters without a view.
class AlertFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // -1 turns a filter off, matching the data of the combo boxes' first entries. These are plain
    // members the proxy cannot watch, so a change takes effect through invalidate(), which
    // refilter() calls.
    int levelFilter = -1;
    int sourceFilter = -1;
    // Starts true like the check box in buildFilterRow(); the two must agree, since the box
    // reports a change but not its initial state.
    bool suspiciousOnly = true;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        const QAbstractItemModel* source = sourceModel();
        if (!source)
            return true;
        const int level = source->index(sourceRow, AlertModel::LevelColumn, sourceParent).data(Qt::UserRole).toInt();
        // Tested before the level filter, so choosing the information level while this is on
        // matches nothing.
        if (level == AlertLevel::Information && suspiciousOnly)
            return false;
        if (levelFilter >= 0 && levelFilter != level)
            return false;
        if (sourceFilter >= 0)
            return source->index(sourceRow, AlertModel::SourceColumn, sourceParent).data(Qt::UserRole).toInt()
                == sourceFilter;
        return true;
    }
};

// The cast holds because the constructor puts an AlertFilterProxy into m_proxy; another proxy type
// there would make it undefined behaviour.
AlertFilterProxy* filterOf(QSortFilterProxyModel* proxy)
{
    return static_cast<AlertFilterProxy*>(proxy);
}

// White space simplified, then cut to `limit` characters with a trailing ellipsis.
QString shortened(const QString& text, int limit)
{
    const QString simple = text.simplified();
    // The ellipsis counts towards the limit: at 110, a text of 200 characters keeps 109 and the
    // ellipsis, and one of exactly 110 stays whole.
    return simple.size() > limit ? simple.left(limit - 1) + QStringLiteral("…") : simple;
}

// The level's look on cards and in the detail line: 2 critical, 1 warning, the rest info.
QString levelKey(int level)
{
    switch (level) {
    case AlertLevel::Critical: return QStringLiteral("critical");
    case AlertLevel::Warning: return QStringLiteral("warning");
    default: return QStringLiteral("info");
    }
}

const char* levelColor(int level)
{
    switch (level) {
    case AlertLevel::Critical: return themeColorDanger();
    case AlertLevel::Warning: return themeColorWarning();
    default: return themeColorAccent();
    }
}

QString titleOf(const AlertEvent& event)
{
    return event.title.isEmpty() ? kUnnamedEvent : event.title;
}

QLabel* plainLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    // Titles and details come from file names and registry values any program can write.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One sheet on the card container styles every card through object names and the "level"
// and "selected" properties, so a rebuild of 200 cards parses no style sheet.
QString cardListSheet()
{
    const auto c = [](const char* token) { return QLatin1String(token); };
    // The source chip's selector names the card as well, because a bare QLabel#alertSourceChip
    // would rank below the rule that makes card labels transparent and lose its background. The
    // selected rule leaves out the left border, so the level's colour stays there.
    QString sheet =
        QStringLiteral("QFrame#alertCard { background: palette(base); border: 1px solid %1; border-left: 4px solid %2; "
                       "border-radius: 8px; }"
                       "QFrame#alertCard[selected=\"true\"] { border-top-color: %2; border-right-color: %2; "
                       "border-bottom-color: %2; }"
                       // The page's own background reaches every child; the cards' labels stay clear.
                       "QFrame#alertCard QLabel, QFrame#emptyCard QLabel { background: transparent; }"
                       "QLabel#alertTitle { color: %3; font-size: 14px; font-weight: 400; }"
                       "QFrame#alertCard QLabel#alertSourceChip { background: %4; color: %5; border-radius: 8px; "
                       "padding: 2px 6px; "
                       "font-size: 11px; }"
                       "QLabel#alertTime { color: %6; font-size: 11px; font-family: Consolas, monospace; }"
                       "QLabel#alertDetail { color: %5; font-size: 12px; "
                       "font-family: Consolas,'Cascadia Code',monospace; }"
                       "QLabel#alertIcon { border-radius: 8px; font-size: 12px; font-weight: 400; }"
                       "QLabel#alertLevelChip { border-radius: 8px; padding: 2px 6px; font-size: 11px; "
                       "font-weight: 400; }"
                       "QLabel#alertHint { font-size: 11px; }"
                       "QPushButton#alertAction, QPushButton#alertIgnore { background: %7; color: %5; "
                       "border: 1px solid %1; border-radius: 8px; padding: 5px 12px; font-size: 12px; }"
                       "QPushButton#alertIgnore { color: %6; }"
                       "QPushButton#alertAction:hover, QPushButton#alertIgnore:hover { border-color: %2; color: %2; }"
                       "QLabel#overflowHint { color: %6; font-size: 11px; padding: 4px; }"
                       "QFrame#emptyCard { background: %7; border: 1px dashed %1; border-radius: 8px; }"
                       "QLabel#emptyTitle { color: %3; font-size: 16px; }"
                       "QLabel#emptyLine { color: %6; font-size: 13px; }")
            .arg(c(themeColorBorder()), c(themeColorAccent()), c(themeColorText()), c(themeColorHover()),
                 c(themeColorTextSecondary()), c(themeColorTextTertiary()), c(themeColorBackgroundAlt()));
    // The keys must equal the texts levelKey() returns, because the sheet matches them against the
    // "level" property. These rules are filled by their own arg() call, so %1 to %3 here have
    // nothing to do with the markers above.
    const struct {
        const char* key;
        const char* color;
        const char* soft;
    } levels[] = {{"info", themeColorAccent(), themeColorAccentSoft()},
                  {"warning", themeColorWarning(), themeColorWarningSoft()},
                  {"critical", themeColorDanger(), themeColorDangerSoft()}};
    for (const auto& level : levels) {
        sheet += QStringLiteral("QFrame#alertCard[level=\"%1\"] { border-left-color: %2; }"
                                "QLabel#alertIcon[level=\"%1\"], QLabel#alertLevelChip[level=\"%1\"] "
                                "{ background: %3; color: %2; }"
                                "QLabel#alertHint[level=\"%1\"] { color: %2; }")
                     .arg(QLatin1String(level.key), c(level.color), c(level.soft));
    }
    return sheet;
}

QPushButton* cardButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AlertPanel::AlertPanel(QWidget* parent)
    : PageWidget(parent)
{
    // Without this attribute a plain QWidget subclass does not paint a style sheet's background.
    setAttribute(Qt::WA_StyledBackground);

    m_model = new AlertModel(this);
    auto* proxy = new AlertFilterProxy(this);
    proxy->setSourceModel(m_model);
    m_proxy = proxy;
    // After the proxy's own connection, so the proxy has dropped the rows when this runs.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { onModelRowsRemoved(first, last); });

    // One-shot: scheduleRefresh() starts it for an event, and it stays idle when no events arrive.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &AlertPanel::onRefreshTimeout);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(
        QStringLiteral("异常告警"),
        QStringLiteral("USN Journal (NTFS C:) + 注册表 Run / Uninstall / Services 实时变更监控 · 上限 2000 条"), this));
    buildFilterRow(layout);
    buildMetricRow(layout);
    buildCardList(layout);
    buildBottomBar(layout);
    // Comes last because it needs the scroll area and the card layout; with the model still empty
    // it puts up the empty card.
    rebuildCards(false);
}

void AlertPanel::buildFilterRow(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_typeCombo = new QComboBox(this);
    m_typeCombo->setObjectName(QStringLiteral("type-filter"));
    // Entries carry the filter value as item data, so their order can change without touching the
    // slots.
    m_typeCombo->addItem(QStringLiteral("全部类型"), -1);
    for (int level : {AlertLevel::Information, AlertLevel::Warning, AlertLevel::Critical})
        m_typeCombo->addItem(alertLevelLabel(level), level);
    // Connected after the entries are added: the first addItem() changes the current index, and
    // the slot would then rebuild cards in a list that does not exist yet.
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &AlertPanel::onTypeFilterChanged);
    row->addWidget(m_typeCombo);

    m_sourceCombo = new QComboBox(this);
    m_sourceCombo->setObjectName(QStringLiteral("source-filter"));
    m_sourceCombo->addItem(QStringLiteral("全部来源"), -1);
    for (int source : {AlertSource::File, AlertSource::Startup, AlertSource::Software, AlertSource::Service})
        m_sourceCombo->addItem(alertSourceLabel(source), source);
    connect(m_sourceCombo, &QComboBox::currentIndexChanged, this, &AlertPanel::onSourceFilterChanged);
    row->addWidget(m_sourceCombo);

    m_suspiciousCheck = new QCheckBox(QStringLiteral("仅看可疑"), this);
    m_suspiciousCheck->setObjectName(QStringLiteral("suspicious-only"));
    // Set before the connection for the same reason: toggled would run refilter() on an unfinished
    // page.
    m_suspiciousCheck->setChecked(true);
    m_suspiciousCheck->setCursor(Qt::PointingHandCursor);
    m_suspiciousCheck->setToolTip(QStringLiteral("只显示警告/严重(可疑 .exe/.dll/.sys 变更),隐藏海量正常文件读写"));
    connect(m_suspiciousCheck, &QCheckBox::toggled, this, &AlertPanel::onSuspiciousToggled);
    row->addWidget(m_suspiciousCheck);
    row->addStretch(1);

    const QString bigger = stylesheet::buttonShapeRule("padding: 5px 14px; font-size: 13px;");
    m_pauseButton = stylesheet::button(QStringLiteral("暂停"), stylesheet::outlineButton() + bigger, this);
    m_pauseButton->setObjectName(QStringLiteral("pause-button"));
    connect(m_pauseButton, &QPushButton::clicked, this, &AlertPanel::onPauseClicked);
    row->addWidget(m_pauseButton);

    m_clearButton = stylesheet::button(QStringLiteral("清空告警"), stylesheet::dangerOutlineButton() + bigger, this);
    m_clearButton->setObjectName(QStringLiteral("clear-button"));
    connect(m_clearButton, &QPushButton::clicked, this, &AlertPanel::onClearClicked);
    row->addWidget(m_clearButton);
    layout->addLayout(row);
}

void AlertPanel::buildMetricRow(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_criticalValue = makeMetricCard(QStringLiteral("高危"), themeColorDanger(), row);
    m_warningValue = makeMetricCard(QStringLiteral("中危"), themeColorWarning(), row);
    m_infoValue = makeMetricCard(QStringLiteral("提示"), themeColorAccent(), row);
    m_stateValue = makeMetricCard(QStringLiteral("监控状态"), themeColorTextSecondary(), row);
    m_stateValue->setText(QStringLiteral("实时"));
    layout->addLayout(row);
}

// Adds the card to `row` and returns just its number label, the part that changes later. The card
// is a child of the page, so the caller has nothing to delete.
QLabel* AlertPanel::makeMetricCard(const QString& title, const char* dotColor, QHBoxLayout* row)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("metricCard"));
    card->setStyleSheet(stylesheet::card(QStringLiteral("metricCard"), 10, QStringLiteral("palette(base)")));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 13, 16, 13);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(title, card);
    name->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 13));
    top->addWidget(name);
    top->addStretch(1);
    auto* dot = new QLabel(QStringLiteral("●"), card);
    dot->setStyleSheet(stylesheet::label(dotColor, 10));
    top->addWidget(dot);
    layout->addLayout(top);
    auto* value = new QLabel(QStringLiteral("0"), card);
    value->setObjectName(QStringLiteral("metricValue"));
    value->setStyleSheet(stylesheet::label(themeColorText(), 24, 400)
                         + QStringLiteral(" font-family: Consolas, monospace;"));
    layout->addWidget(value);
    row->addWidget(card, 1);
    return value;
}

void AlertPanel::buildCardList(QVBoxLayout* layout)
{
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("alert-list"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    setToolTipStyledSheet(
        m_scrollArea,
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 8px; min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(QLatin1String(themeColorBorderStrong())));
    m_cardContainer = new QWidget(m_scrollArea);
    m_cardContainer->setObjectName(QStringLiteral("alert-cards"));
    setToolTipStyledSheet(m_cardContainer, cardListSheet());
    m_cardLayout = new QVBoxLayout(m_cardContainer);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(9);
    m_scrollArea->setWidget(m_cardContainer);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the widget's background filling on, so it is turned off after
    // that call; the other order would leave it on.
    m_cardContainer->setAutoFillBackground(false);

    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // The new cards are laid out after the rebuild returns; the range grows then.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followBottom)
            bar->setValue(maximum);
    });
    // Emitted for the user's own scrolling but not for setValue(), so a user who moves the bar is
    // not pulled back to the end when the range next grows.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_followBottom = false; });
    layout->addWidget(m_scrollArea, 1);
}

void AlertPanel::buildBottomBar(QVBoxLayout* layout)
{
    // The status and the detail stand above the buttons, which leave them no room beside them.
    auto* lines = new QHBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    m_statusLabel = stylesheet::statusLine(QStringLiteral("告警监控已开启 · 事件采集中"),
                                           stylesheet::label(themeColorTextSecondary(), 11), this);
    m_statusLabel->setObjectName(QStringLiteral("status-line"));
    lines->addWidget(m_statusLabel, 1);

    m_detailLabel = plainLabel(kDetailRestingText, "detail-line", this);
    m_detailLabel->setWordWrap(true);
    m_detailLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11));
    lines->addWidget(m_detailLabel, 2);
    layout->addLayout(lines);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);

    const QString quiet = stylesheet::quietOutlineButton();
    // The buttons start disabled: updateStatus() enables the snapshot button once rows are
    // visible, ignoreAlert() the restore button and the selection code the clue button. The lambda
    // captures locals by reference, so it must not outlive this function.
    const auto addButton = [&](const QString& text, const char* objectName, const QString& tip) {
        QPushButton* button = stylesheet::button(text, quiet, this);
        button->setObjectName(QLatin1String(objectName));
        button->setToolTip(tip);
        button->setEnabled(false);
        row->addWidget(button);
        return button;
    };
    m_snapshotButton = addButton(QStringLiteral("复制告警快照"), "snapshot-button",
                                 QStringLiteral("复制当前筛选条件、告警统计和可见告警列表"));
    m_restoreButton =
        addButton(QStringLiteral("恢复忽略"), "restore-button", QStringLiteral("恢复最近一次被忽略的告警事件"));
    m_clueButton = addButton(QStringLiteral("复制告警线索"), "clue-button",
                             QStringLiteral("复制选中告警的来源、级别、标题、详情和时间"));
    connect(m_snapshotButton, &QPushButton::clicked, this, &AlertPanel::onCopySnapshotClicked);
    connect(m_restoreButton, &QPushButton::clicked, this, &AlertPanel::onRestoreIgnoredClicked);
    connect(m_clueButton, &QPushButton::clicked, this, &AlertPanel::onCopyClueClicked);

    m_aiButton = new HoverIconButton(this);
    m_aiButton->setObjectName(QStringLiteral("explain-button"));
    m_aiButton->setText(QStringLiteral("AI 解释该事件"));
    m_aiButton->setIcons(
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(QLatin1String(themeColorAccent())), 14),
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(stylesheet::textOnFill()), 14));
    m_aiButton->setIconSize(QSize(14, 14));
    m_aiButton->setCursor(Qt::PointingHandCursor);
    m_aiButton->setEnabled(false);
    m_aiButton->setStyleSheet(stylesheet::aiButton());
    connect(m_aiButton, &QPushButton::clicked, this, &AlertPanel::onExplainClicked);
    row->addWidget(m_aiButton);
    layout->addLayout(row);
}

// `row` is the event's model row at the time of building. The buttons keep it by value, so the
// card must be rebuilt when rows move; rebuildIfRowsMoved() does this after a trim.
QFrame* AlertPanel::makeAlertCard(const AlertEvent& event, int row)
{
    const QString level = levelKey(event.level);
    auto* card = new QFrame(m_cardContainer);
    card->setObjectName(QStringLiteral("alertCard"));
    card->setProperty("level", level);
    // Style sheet rules on properties are evaluated when the widget is polished, so a changed
    // selection is shown by building new cards, not by changing the property on old ones.
    card->setProperty("selected", row == m_selectedRow);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(7);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    const QString icon = event.level == AlertLevel::Critical ? QStringLiteral("!")
        : event.level == AlertLevel::Warning                 ? QStringLiteral("△")
                                                             : QStringLiteral("i");
    QLabel* iconLabel = plainLabel(icon, "alertIcon", card);
    iconLabel->setProperty("level", level);
    iconLabel->setFixedSize(22, 22);
    iconLabel->setAlignment(Qt::AlignCenter);
    header->addWidget(iconLabel);
    header->addWidget(plainLabel(titleOf(event), "alertTitle", card));
    QLabel* levelChip = plainLabel(alertLevelLabel(event.level), "alertLevelChip", card);
    levelChip->setProperty("level", level);
    header->addWidget(levelChip);
    header->addWidget(plainLabel(alertSourceLabel(event.source), "alertSourceChip", card));
    header->addStretch(1);
    header->addWidget(plainLabel(event.time.toString(QStringLiteral("HH:mm:ss")), "alertTime", card));
    layout->addLayout(header);

    QLabel* detail = plainLabel(shortened(event.detail, kCardDetailLength), "alertDetail", card);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A tooltip renders what looks like markup, so the received text goes in escaped.
    if (!event.detail.isEmpty())
        detail->setToolTip(Qt::convertFromPlainText(event.detail));
    layout->addWidget(detail);

    // Information cards get no hint and no buttons; as a card selects its event through these
    // buttons, such an event cannot be selected from its card.
    if (event.level != AlertLevel::Information) {
        QLabel* hint = plainLabel(event.level == AlertLevel::Critical
                                      ? QStringLiteral("AI: 高危系统行为,建议立即解释并确认是否需要隔离或回滚。")
                                      : QStringLiteral("AI: 行为存在风险,建议结合进程来源和最近操作判断是否忽略。"),
                                  "alertHint", card);
        hint->setProperty("level", level);
        hint->setWordWrap(true);
        layout->addWidget(hint);

        auto* actions = new QHBoxLayout;
        actions->setContentsMargins(0, 0, 0, 0);
        actions->setSpacing(8);
        QPushButton* locate = cardButton(QStringLiteral("查看线索"), "alertAction", card);
        QPushButton* explain = cardButton(QStringLiteral("AI 解释该事件"), "alertAction", card);
        QPushButton* ignore = cardButton(QStringLiteral("忽略"), "alertIgnore", card);
        connect(locate, &QPushButton::clicked, this, [this, row] { locateAlert(row); });
        connect(explain, &QPushButton::clicked, this, [this, row] {
            // selectRow() replaces the cards, including the one this button is on. The click can
            // still finish because rebuildCards() leaves their deletion to the event loop.
            selectRow(row);
            onExplainClicked();
        });
        connect(ignore, &QPushButton::clicked, this, [this, row] { ignoreAlert(row); });
        actions->addWidget(locate);
        actions->addWidget(explain);
        actions->addWidget(ignore);
        actions->addStretch(1);
        layout->addLayout(actions);
    }
    return card;
}

QWidget* AlertPanel::makeEmptyCard()
{
    auto* card = new QFrame(m_cardContainer);
    card->setObjectName(QStringLiteral("emptyCard"));
    card->setMinimumHeight(160);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 24, 22, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    QLabel* title = plainLabel(QStringLiteral("事件筛选无结果"), "emptyTitle", card);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    QLabel* line = plainLabel(QStringLiteral("文件、注册表和系统行为监控仍在运行。清空筛选、调整类型 / 来源后,"
                                             "新的事件会以卡片形式出现在这里。"),
                              "emptyLine", card);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addStretch(1);
    return card;
}

void AlertPanel::shown()
{
    AlertService& service = AlertService::instance();
    // Connected before start(), so that an alert or failure raised while starting is heard. The
    // unique type keeps a repeated call from delivering each event twice.
    connect(&service, &AlertService::alertReceived, this, &AlertPanel::onAlertReceived, Qt::UniqueConnection);
    connect(&service, &AlertService::workerFailed, this, &AlertPanel::onWorkerFailed, Qt::UniqueConnection);
    service.start();
    // A full replacement, so rows left from an earlier showing are not doubled by the recent
    // events.
    m_model->setRecords(service.recent(kRecentOnShow));
    // The reset renumbers every row: nothing stays selected.
    m_selectedRow = -1;
    onSelectionChanged();
    rebuildCards(false);
    updateMetrics();
    updateStatus();
}

// Undoes shown(): the slots are disconnected before the service is stopped. The filters, the pause
// state and the pause buffer stay as they are.
void AlertPanel::hidden()
{
    AlertService& service = AlertService::instance();
    disconnect(&service, &AlertService::alertReceived, this, &AlertPanel::onAlertReceived);
    disconnect(&service, &AlertService::workerFailed, this, &AlertPanel::onWorkerFailed);
    service.stop();
}

void AlertPanel::onAlertReceived(const AlertEvent& event)
{
    // While paused the model is left alone, so the cards and their row numbers stand still; the
    // metrics and the status are still updated to show the buffer size.
    if (m_paused) {
        m_pauseBuffer.append(event);
        if (m_pauseBuffer.size() > kPauseBufferLimit)
            m_pauseBuffer.remove(0, m_pauseBuffer.size() - kPauseBufferLimit);
        updateMetrics();
        updateStatus();
        return;
    }
    m_model->append(event);
    // Only an append that trimmed the model rebuilds at once; the others leave the cards to the
    // timer started below.
    rebuildIfRowsMoved();
    updateMetrics();
    updateStatus();
    scheduleRefresh();
}

void AlertPanel::onWorkerFailed(const QString& reason)
{
    // Stays until the next updateStatus(), for example on the next event.
    stylesheet::showStatus(m_statusLabel, QStringLiteral("⚠ worker 失败: %1").arg(reason), themeColorDanger());
}

void AlertPanel::onTypeFilterChanged(int index)
{
    filterOf(m_proxy)->levelFilter = m_typeCombo->itemData(index).toInt();
    refilter();
}

void AlertPanel::onSourceFilterChanged(int index)
{
    filterOf(m_proxy)->sourceFilter = m_sourceCombo->itemData(index).toInt();
    refilter();
}

void AlertPanel::onSuspiciousToggled(bool on)
{
    filterOf(m_proxy)->suspiciousOnly = on;
    refilter();
}

// The selection is a model row, so filtering does not move it: the detail line and its buttons
// keep the selected event even when its card is filtered out.
void AlertPanel::refilter()
{
    m_proxy->invalidate();
    rebuildCards(false);
    updateMetrics();
    updateStatus();
}

void AlertPanel::onPauseClicked()
{
    m_paused = !m_paused;
    if (m_paused) {
        m_pauseButton->setText(QStringLiteral("继续"));
        updateMetrics();
        updateStatus();
        return;
    }
    m_pauseButton->setText(QStringLiteral("暂停"));
    if (m_pauseBuffer.isEmpty()) {
        updateMetrics();
        updateStatus();
        return;
    }
    // The buffer is emptied before the replay, and the list taken out also gives the count for the
    // message. Appending may trim old rows; the rebuild after the loop renews the row numbers in
    // the cards.
    const QList<AlertEvent> replay = std::exchange(m_pauseBuffer, {});
    for (const AlertEvent& event : replay)
        m_model->append(event);
    rebuildCards(true);
    updateMetrics();
    updateStatus();
    stylesheet::showStatus(m_statusLabel, QStringLiteral("已回放暂停期间收到的 %1 条告警").arg(replay.size()),
                           themeColorAccent());
}

// The selection, the pause buffer and the ignored event go with the list, so nothing from before
// can come back by resuming or restoring. The pause state and the filters stay.
void AlertPanel::onClearClicked()
{
    m_model->clear();
    m_pauseBuffer.clear();
    m_selectedRow = -1;
    m_hasIgnored = false;
    resetDetail();
    m_clueButton->setEnabled(false);
    m_aiButton->setEnabled(false);
    m_restoreButton->setEnabled(false);
    rebuildCards(false);
    updateMetrics();
    updateStatus();
}

void AlertPanel::onCopySnapshotClicked()
{
    // Counts the proxy's rows, not the cards, so the snapshot also lists matches beyond the 200
    // that are drawn.
    const int visible = m_proxy->rowCount();
    if (visible == 0)
        return;
    const int total = m_model->rowCount();
    // Takes the level lookup as a parameter so that one loop counts both the model's and the
    // proxy's rows. The test keeps a level outside 0 to 2 from indexing past the array; such an
    // event is in the total but in none of the three counts.
    const auto countLevels = [](auto levelAt, int rows) {
        int counts[3] = {0, 0, 0};
        for (int row = 0; row < rows; ++row) {
            const int level = levelAt(row);
            if (level >= 0 && level <= 2)
                ++counts[level];
        }
        return QStringLiteral("严重 %1, 警告 %2, 信息 %3")
            .arg(QString::number(counts[2]), QString::number(counts[1]), QString::number(counts[0]));
    };
    const auto proxyLevel = [this](int row) {
        return m_proxy->index(row, AlertModel::LevelColumn).data(Qt::UserRole).toInt();
    };
    const auto modelLevel = [this](int row) { return m_model->rowAt(row).level; };

    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QStringList lines{
        QStringLiteral("TamberLode 告警快照"),
        QStringLiteral("生成时间: %1").arg(QDateTime::currentDateTime().toString(timeFormat)),
        QStringLiteral("状态: %1").arg(m_paused ? QStringLiteral("已暂停") : QStringLiteral("采集中")),
        QStringLiteral("暂停缓冲: %1 条").arg(m_pauseBuffer.size()),
        QStringLiteral("筛选: 类型=%1, 来源=%2, 仅看可疑=%3")
            .arg(m_typeCombo->currentText(), m_sourceCombo->currentText(),
                 m_suspiciousCheck->isChecked() ? QStringLiteral("是") : QStringLiteral("否")),
        QStringLiteral("可见告警: %1 / 全部事件: %2").arg(QString::number(visible), QString::number(total)),
        QStringLiteral("全部统计: %1").arg(countLevels(modelLevel, total)),
        QStringLiteral("可见统计: %1").arg(countLevels(proxyLevel, visible)),
        QString(),
        QStringLiteral("可见告警列表:"),
    };
    for (int row = 0; row < visible; ++row) {
        // Proxy rows and model rows differ once something is filtered out: with model rows 0 and 1
        // hidden, proxy row 0 is model row 2.
        const AlertEvent e = m_model->rowAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
        lines << QStringLiteral("[%1] %2 | %3 | %4 | %5")
                     .arg(alertLevelLabel(e.level), alertSourceLabel(e.source), e.time.toString(timeFormat), titleOf(e),
                          shortened(e.detail, kSnapshotDetailLength));
    }
    clipboardreport::copy(
        m_statusLabel, lines.join(QLatin1Char('\n')),
        QStringLiteral("已复制告警快照: 匹配 %1 / %2 条").arg(QString::number(visible), QString::number(total)),
        themeColorAccent());
}

void AlertPanel::onRestoreIgnoredClicked()
{
    if (!m_hasIgnored)
        return;
    // The event comes back at the end of the list, not at its old place, and becomes the
    // selection.
    m_model->append(m_lastIgnored);
    m_hasIgnored = false;
    // Taken after append(), because that call may trim old rows: with 2000 events before it, the
    // new row is 1900, not 2000.
    m_selectedRow = m_model->rowCount() - 1;
    m_restoreButton->setEnabled(false);
    showDetail(selectedEvent());
    rebuildCards(true);
    updateMetrics();
    updateStatus();
    onSelectionChanged();
    stylesheet::showStatus(
        m_statusLabel,
        QStringLiteral("已恢复忽略告警: %1 · %2").arg(alertSourceLabel(m_lastIgnored.source), m_lastIgnored.title),
        themeColorAccent());
}

void AlertPanel::onCopyClueClicked()
{
    const AlertEvent e = selectedEvent();
    if (e.title.isEmpty())
        return;
    // The texts go into one arg() call, so a marker such as %4 inside a title or detail is copied
    // as written.
    clipboardreport::copy(m_statusLabel,
                          QStringLiteral("来源: %1\n级别: %2\n标题: %3\n时间: %4\n详情: %5")
                              .arg(alertSourceLabel(e.source), alertLevelLabel(e.level), e.title,
                                   e.time.toString(QStringLiteral("HH:mm:ss")), e.detail),
                          QStringLiteral("已复制告警线索: %1 · %2 · %3")
                              .arg(alertSourceLabel(e.source), alertLevelLabel(e.level), e.title),
                          themeColorAccent());
}

void AlertPanel::onExplainClicked()
{
    const AlertEvent e = selectedEvent();
    if (!e.title.isEmpty())
        emit explainAlertRequested(e);
}

// Brings the two selection buttons and the detail line in step with m_selectedRow; the cards are
// left to the caller's rebuild.
void AlertPanel::onSelectionChanged()
{
    const AlertEvent e = selectedEvent();
    m_clueButton->setEnabled(!e.title.isEmpty());
    m_aiButton->setEnabled(!e.title.isEmpty());
    showDetail(e);
}

// Makes the list from scratch: old cards out, the overflow hint if needed, then the newest
// matching rows in model order and a stretch. With `keepScroll` the old scroll position is put
// back, limited to the range the bar has by then.
void AlertPanel::rebuildCards(bool keepScroll)
{
    m_cardsStale = false;
    // Keeps the half-built list off the screen; an early return added below would have to turn
    // updates on again.
    m_cardContainer->setUpdatesEnabled(false);
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // Read before the cards go, since emptying the list can shrink the range and pull the value
    // down.
    const int scroll = bar->value();

    // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
    // card. The stretch at the end is an item without a widget, hence the test.
    while (QLayoutItem* item = m_cardLayout->takeAt(0)) {
        // A card may be deleted from inside its own button's click.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    const int matching = m_proxy->rowCount();
    if (matching > kMaxCards) {
        QLabel* overflow = plainLabel(QStringLiteral("仅显示最新 %1 条 (共 %2 条匹配) · 复制告警快照可导出全部")
                                          .arg(QString::number(kMaxCards), QString::number(matching)),
                                      "overflowHint", m_cardContainer);
        overflow->setAlignment(Qt::AlignCenter);
        addCard(overflow);
    }
    // With 350 matches the cards start at proxy row 150; with fewer than 200, max() stops a
    // negative start and they begin at row 0.
    for (int proxyRow = std::max(0, matching - kMaxCards); proxyRow < matching; ++proxyRow) {
        const int row = m_proxy->mapToSource(m_proxy->index(proxyRow, 0)).row();
        addCard(makeAlertCard(m_model->rowAt(row), row));
    }
    if (matching == 0)
        addCard(makeEmptyCard());
    // Takes up the spare height, so a few cards stay together at the top.
    m_cardLayout->addStretch(1);

    if (keepScroll)
        bar->setValue(scroll);
    m_cardContainer->setUpdatesEnabled(true);
}

void AlertPanel::addCard(QWidget* card)
{
    m_cardLayout->addWidget(card);
    // Shown now rather than by the layout's deferred show: until then the list would measure
    // without its cards, and the collapsed range would throw the scroll position away.
    card->show();
}

// Counts the whole model, so the filters do not change these numbers, and buffered events are left
// out until they are replayed.
void AlertPanel::updateMetrics()
{
    int counts[3] = {0, 0, 0};
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const int level = m_model->rowAt(row).level;
        // The level comes from the event and is used as an index, so it is checked first.
        if (level >= 0 && level <= 2)
            ++counts[level];
    }
    m_criticalValue->setText(QString::number(counts[AlertLevel::Critical]));
    m_warningValue->setText(QString::number(counts[AlertLevel::Warning]));
    m_infoValue->setText(QString::number(counts[AlertLevel::Information]));
    m_stateValue->setText(m_paused ? QStringLiteral("暂停 %1").arg(m_pauseBuffer.size()) : QStringLiteral("实时"));
}

// With 10 events, 3 of them matching and 2 of these suspicious, the line says 2 unhandled and 3 /
// 10 matched; when nothing is filtered out it gives the total alone. The buffer size is added only
// while paused.
void AlertPanel::updateStatus()
{
    const int visible = m_proxy->rowCount();
    const int total = m_model->rowCount();
    int unhandled = 0;
    for (int row = 0; row < visible; ++row)
        unhandled += AlertModel::isSuspicious(m_proxy->index(row, AlertModel::LevelColumn).data(Qt::UserRole).toInt());
    const QString state = m_paused ? QStringLiteral("已暂停") : QStringLiteral("采集中");
    const QString suffix =
        m_paused && !m_pauseBuffer.isEmpty() ? QStringLiteral(" · 已缓冲 %1 条").arg(m_pauseBuffer.size()) : QString();
    QString text;
    if (total == 0)
        text = QStringLiteral("告警监控 · %1").arg(m_paused ? QStringLiteral("已暂停") : QStringLiteral("事件采集中"));
    else if (visible == total)
        text = QStringLiteral("%1 个未处理告警 · 共 %2 条事件 · %3")
                   .arg(QString::number(unhandled), QString::number(total), state);
    else
        text = QStringLiteral("%1 个未处理告警 · 匹配 %2 / %3 条 · %4")
                   .arg(QString::number(unhandled), QString::number(visible), QString::number(total), state);
    stylesheet::showStatus(m_statusLabel, text + suffix, themeColorTextSecondary());
    m_snapshotButton->setEnabled(visible > 0);
}

// An empty title stands for no event and brings back the resting text.
void AlertPanel::showDetail(const AlertEvent& event)
{
    if (event.title.isEmpty()) {
        resetDetail();
        return;
    }
    m_detailLabel->setStyleSheet(stylesheet::label(levelColor(event.level), 11));
    m_detailLabel->setText(QStringLiteral("线索: %1 · %2 · %3")
                               .arg(alertSourceLabel(event.source), alertLevelLabel(event.level),
                                    shortened(event.detail, kClueDetailLength)));
}

void AlertPanel::resetDetail()
{
    m_detailLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11));
    m_detailLabel->setText(kDetailRestingText);
}

// A row outside the model clears the selection. The rebuild moves the highlight and keeps the
// scroll position, so the list does not jump under the user's click.
void AlertPanel::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        row = -1;
    m_selectedRow = row;
    m_clueButton->setEnabled(row >= 0);
    m_aiButton->setEnabled(row >= 0);
    showDetail(selectedEvent());
    rebuildCards(true);
    updateStatus();
}

void AlertPanel::locateAlert(int row)
{
    // selectRow() ends with updateStatus(), so the message is set after it or it would be lost.
    selectRow(row);
    const AlertEvent e = selectedEvent();
    if (!e.title.isEmpty())
        stylesheet::showStatus(m_statusLabel,
                               QStringLiteral("已定位告警线索: %1 · %2 · %3")
                                   .arg(alertSourceLabel(e.source), alertLevelLabel(e.level), e.title),
                               themeColorAccent());
}

void AlertPanel::ignoreAlert(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied before the row goes. There is room for one event, so ignoring a second one makes the
    // first impossible to restore.
    m_lastIgnored = m_model->rowAt(row);
    m_hasIgnored = !m_lastIgnored.title.isEmpty();
    m_restoreButton->setEnabled(m_hasIgnored);
    // The removal moves the selection with the rows (onModelRowsRemoved).
    m_model->removeAt(row);
    // By now the selection is -1 if the ignored event was selected, or one lower if it stood
    // further down, so the detail line follows the event and not the old row number.
    showDetail(selectedEvent());
    rebuildCards(true);
    updateMetrics();
    updateStatus();
    onSelectionChanged();
    if (m_hasIgnored)
        stylesheet::showStatus(m_statusLabel,
                               QStringLiteral("已忽略告警: %1 · 可点“恢复忽略”撤销").arg(m_lastIgnored.title),
                               themeColorAccent());
}

// A running timer is not restarted. With an event every 100 ms a restart would put the rebuild off
// for as long as they came; this way it follows 180 ms after the first event.
void AlertPanel::scheduleRefresh()
{
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void AlertPanel::onRefreshTimeout()
{
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // Measured before the rebuild changes the range: at a maximum of 1000, a value of 970 follows
    // the end and one of 950 stays where it is.
    m_followBottom = bar->maximum() - bar->value() < kFollowBottomPx;
    rebuildCards(true);
    updateMetrics();
    updateStatus();
    // Goes to the end known now; when the new cards are laid out and the range grows, the
    // rangeChanged handler from buildCardList() goes to the new end.
    if (m_followBottom)
        bar->setValue(bar->maximum());
}

// Removing rows 0 to 99 turns a selection at row 150 into 50 and clears one at row 40. A selection
// before the removed rows stays, and so does -1, which is below any valid `first`.
void AlertPanel::onModelRowsRemoved(int first, int last)
{
    // Set even when the selection is not affected, because the buttons of the remaining cards may
    // now hold outdated rows.
    m_cardsStale = true;
    if (m_selectedRow < first)
        return;
    if (m_selectedRow > last) {
        m_selectedRow -= last - first + 1;
        return;
    }
    m_selectedRow = -1;
    resetDetail();
    m_clueButton->setEnabled(false);
    m_aiButton->setEnabled(false);
}

void AlertPanel::rebuildIfRowsMoved()
{
    // The cards' buttons name model rows: after the oldest rows went, they would act on the
    // event a hundred rows further on.
    if (m_cardsStale)
        rebuildCards(true);
}

AlertEvent AlertPanel::selectedEvent() const
{
    // Returns the event by value, so it stays usable when the model changes later. An empty title
    // is tested for before the event is used, which also covers a selection of -1.
    return m_model->rowAt(m_selectedRow);
}

} // namespace tamberlode
