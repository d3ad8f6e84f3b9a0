/*
 * Shows one category of startup items as cards and lets the user switch, check, explain and copy
 * them. onRefresh lists the category on a pool thread, onEnumFinished puts the result into the
 * model, and rebuildCards draws the rows that pass the filter proxy; no view is attached, so each
 * change of list, filter, selection or signature has to call it. The selected row and the row on
 * each card are model rows, not positions in the filtered list. Switches and batches write through
 * the service, log each attempt and then reload the list instead of editing the model.
 */
#include "ui/panels/startup/StartupPanel.h"

#include "core/OperationLogService.h"
#include "core/records/SignatureStatus.h"
#include "gui/ButtonSheets.h"
#include "gui/ClipboardReport.h"
#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "services/ServiceManagerService.h"
#include "services/StartupService.h"
#include "ui/panels/startup/StartupFilterProxy.h"
#include "ui/panels/startup/StartupItemTexts.h"
#include "ui/panels/startup/StartupModel.h"
#include "ui/panels/startup/StartupReports.h"
#include "ui/panels/startup/StartupTarget.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/RefreshStamp.h"
#include "ui/widgets/ToggleSwitch.h"
#include "ui/widgets/VisibleRowVerifier.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tamberlode {

namespace {

// Nine buttons and the summary share the action row; at the window's minimum width they fit
// only with this narrower padding.
constexpr const char* kActionPadding = "5px 8px";

// Every attempt is one record; only a success carries what the operation-log page needs to
// switch the entry back.
void recordStartupChange(int scope, const QString& name, bool enable, const ToolResult& result)
{
    OperationRecord record;
    record.category = QStringLiteral("启动项");
    record.action = enable ? QStringLiteral("启用") : QStringLiteral("禁用");
    record.target = name;
    // A failed attempt is logged too, with the service's message as its detail.
    record.success = result.ok;
    record.detail = result.message;
    record.source = QStringLiteral("GUI");
    if (result.ok) {
        record.undoable = true;
        record.undoKind = QStringLiteral("startup");
        // The prefix keeps apart two entries of the same name, one per scope. Disabling the user
        // entry "Foo" stores the target "hkcu:Foo" with the argument "on", the opposite of what
        // was just done.
        record.undoTargetId = (scope == StartupScopeSystem ? QStringLiteral("hklm:") : QStringLiteral("hkcu:")) + name;
        record.undoArg = enable ? QStringLiteral("off") : QStringLiteral("on");
    }
    OperationLogService::instance().record(record);
}

// Runs on a pool thread; holds nothing but the category, so it may outlive the page.
StartupEnumResult enumerate(int source)
{
    StartupService& service = StartupService::instance();
    StartupEnumResult result;
    result.items = service.listItems(source);
    // Read right after listItems, on the same thread, so that it belongs to this listing.
    result.error = service.lastError();
    // The category travels with the result, which lets onEnumFinished notice that the user has
    // moved on to another one.
    result.source = source;
    return result;
}

QLabel* plainLabel(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Names, commands and paths come from the system. With the default automatic format, a name
    // that looks like markup would be rendered instead of shown as it is written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(styleSheet);
    return label;
}

// The dashed box that stands in the card column while there are no cards.
QString placeholderSheet(bool withLineHeight)
{
    // The fourth placeholder takes the optional line height: the text shown when nothing matches
    // spans several lines and asks for it, the one-line scanning text does not.
    return QStringLiteral("color: %1; font-size: 13px; %4border: 1px dashed %2; border-radius: 8px; background: %3; "
                          "padding: 18px;")
        .arg(tokenText(themeColorTextTertiary()), tokenText(themeColorBorder()), tokenText(themeColorBackgroundAlt()),
             withLineHeight ? QStringLiteral("line-height: 150%; ") : QString());
}

QString toggleToolTip(const StartupItem& item)
{
    const QString state = item.enabled ? QStringLiteral("已启用") : QStringLiteral("已禁用");
    // The wording follows buildCardToggle, which enables the switch for Run keys alone; the other
    // sources get a text that explains why it does not react.
    switch (item.source) {
    case StartupSourceRunKey:
        return item.enabled ? QStringLiteral("已启用, 点击禁用") : QStringLiteral("已禁用, 点击启用");
    case StartupSourceAutoService: return QStringLiteral("当前状态: %1 · 服务的启停请到「服务管理」页操作").arg(state);
    default: return QStringLiteral("当前状态: %1 · 本页只读展示").arg(state);
    }
}

// One label and value row of the details dialog; values come from outside and stay plain text.
void addDetailRow(QGridLayout* grid, int& row, const QString& label, const QString& value, bool monospace,
                  const QString& valueColor)
{
    // The labels take the grid's parent widget as their parent, so the grid must already sit in
    // the dialog's layout when a row is added. An empty value becomes a dash, an empty colour the
    // normal text colour. A given colour is inserted as it is, so the caller has to resolve it
    // with tokenText first.
    QLabel* name = plainLabel(label, stylesheet::label(themeColorTextSecondary(), 12), grid->parentWidget());
    grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
    QLabel* shown = plainLabel(value.isEmpty() ? QStringLiteral("—") : value,
                               QStringLiteral("color: %1; font-size: 12px;%2")
                                   .arg(valueColor.isEmpty() ? tokenText(themeColorText()) : valueColor,
                                        monospace ? QStringLiteral(" font-family: Consolas, monospace;") : QString()),
                               grid->parentWidget());
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(shown, row, 1);
    // The counter belongs to the caller, so successive calls fill successive rows.
    ++row;
}

QFileIconProvider& fileIconProvider()
{
    // Created at the first icon lookup, when the application object already exists, and shared
    // from then on.
    static QFileIconProvider provider;
    return provider;
}

} // namespace

StartupPanel::StartupPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
    // The first listing waits for the event loop, so building the page does not wait for it. With
    // the page as context object, the timer does nothing if the page is gone by then.
    QTimer::singleShot(50, this, &StartupPanel::onRefresh);
}

// Stops the verifier but does not wait for a running listing, which uses nothing of the page.
StartupPanel::~StartupPanel()
{
    // Before any widget goes: the pool may still be verifying paths of the list.
    m_verifier->cancelAndWait();
}

// --- rules ---------------------------------------------------------------------------------

QString StartupPanel::adviceText(const StartupItem& item)
{
    // The order of the tests decides. A disabled item is never told to be disabled, even with an
    // invalid signature; next come the suspicious ones, then those not yet verified, and what is
    // left gets the mildest text.
    if (!item.enabled)
        return QStringLiteral("当前已禁用。需要时可重新启用, AI 不会把它计入开机优化建议。");
    const int status = startuptexts::cachedStatus(item);
    if (isSuspiciousSignature(status))
        return QStringLiteral("AI 建议: 启动影响偏高且签名不可信, 建议确认来源后禁用。");
    if (status == SignatureStatus::NotQueried)
        return QStringLiteral("AI 建议: 先验证数字签名, 再判断是否需要保留开机自启。");
    return QStringLiteral("AI 建议: 来源相对可信, 可按使用频率决定是否保留。");
}

// The seconds follow from the position in the listing only, so one item shows the same number
// on its card, in its dialog and in both reports until the list is reloaded.
QString StartupPanel::impactText(const StartupItem& item, int row)
{
    // The number is not a measurement. Rows 0, 1 and 2 give 2, 3 and 4 seconds, row 3 starts again
    // at 2, and row 7 gives 7 % 3 + 2 = 3. The row must be the model row: with the position in the
    // filtered list, the number would change while the user types.
    if (startuptexts::isSuspicious(item))
        return QStringLiteral("高影响 · %1s").arg(row % 3 + 2);
    // Reached only by items that are not suspicious, so a suspicious user entry reads as high
    // impact and not as low.
    if (item.scope != StartupScopeSystem)
        return QStringLiteral("低影响 · <1s");
    return QStringLiteral("系统核心");
}

// --- layout --------------------------------------------------------------------------------

void StartupPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(
        new PanelHeader(QStringLiteral("启动项管理"), QStringLiteral("分类查看 · AI 判断每项是否影响开机速度"), this));
    layout->addWidget(buildCategoryRow());
    layout->addWidget(buildSearchRow());

    m_model = new StartupModel(this);
    m_proxy = new StartupFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Minus one searches every column. The proxy compares display texts, so typing a source label
    // or a signature text finds items as well as a name or a path does.
    m_proxy->setFilterKeyColumn(-1);
    // The model's check box and the switches on the cards end in the same slot.
    connect(m_model, &StartupModel::toggleEnabledRequested, this, &StartupPanel::onToggleEnabled);

    buildCardArea();
    layout->addWidget(m_scrollArea, 1);
    layout->addWidget(buildActionRow());

    // The verifier is given the proxy, the verify button, the progress bar and a callback that
    // writes to the summary label, so the model, the proxy and the action row have to exist by
    // now.
    buildVerifier();
    connect(&m_enumWatcher, &QFutureWatcher<StartupEnumResult>::finished, this, &StartupPanel::onEnumFinished);
    // The category buttons get their style only here, so this call also sets their first look.
    updateCategoryButtons();
}

// Builds the category buttons on the left and the short status text with the counts on the right.
QWidget* StartupPanel::buildCategoryRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* group = new QWidget(row);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(6);
    const QStringList titles{QStringLiteral("注册表 Run"), QStringLiteral("服务"), QStringLiteral("计划任务"),
                             QStringLiteral("Shell 扩展")};
    // The index serves as the category number, both in setCategory and in updateCategoryButtons,
    // so the titles must stay in the order of the source constants. Moving a title without its
    // constant would list the wrong category under it.
    for (int source = 0; source < titles.size(); ++source) {
        auto* button = new QPushButton(titles.at(source), group);
        button->setCursor(Qt::PointingHandCursor);
        // The index is captured by value, because the loop variable is gone when the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, source] { setCategory(source); });
        groupLayout->addWidget(button);
        m_categoryButtons.append(button);
    }
    groupLayout->addStretch(1);
    layout->addWidget(group, 1);

    m_statusLabel =
        plainLabel(QStringLiteral("正在枚举真实启动项…"), stylesheet::label(themeColorTextSecondary(), 12, 400), row);
    m_statusLabel->setObjectName(QStringLiteral("startup-status"));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_statusLabel);
    return row;
}

// Builds the search field, the refresh button and the suspicious-only check box. Both filters act
// at once on the list already loaded; only the button asks for a new listing.
QWidget* StartupPanel::buildSearchRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_searchEdit = new QLineEdit(row);
    m_searchEdit->setPlaceholderText(QStringLiteral("搜索启动项名称或路径..."));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->setStyleSheet(
        QStringLiteral("QLineEdit { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "padding: 5px 10px; font-size: 12px; color: %2; }"
                       "QLineEdit:focus { border-color: %3; }")
            .arg(tokenText(themeColorBorderStrong()), tokenText(themeColorText()), tokenText(themeColorAccent())));
    connect(m_searchEdit, &QLineEdit::textChanged, this, &StartupPanel::onSearchTextChanged);
    layout->addWidget(m_searchEdit, 1);

    m_refreshButton = stylesheet::button(
        QStringLiteral("刷新"), stylesheet::outlineButton({.padding = "5px 14px", .textColor = themeColorText()}), row);
    connect(m_refreshButton, &QPushButton::clicked, this, &StartupPanel::onRefresh);
    layout->addWidget(m_refreshButton);

    m_suspiciousCheck = new QCheckBox(QStringLiteral("仅看可疑"), row);
    m_suspiciousCheck->setToolTip(QStringLiteral("只显示未签名 / 签名无效的启动项 (需先点「验证可见行签名」)"));
    m_suspiciousCheck->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; font-size: 12px; }").arg(tokenText(themeColorText())));
    connect(m_suspiciousCheck, &QCheckBox::toggled, this, &StartupPanel::onSuspiciousToggled);
    layout->addWidget(m_suspiciousCheck);
    // Created last, because it is handed the finished refresh button and the row's layout.
    m_refreshStamp = new RefreshStamp(m_refreshButton, layout);
    return row;
}

void StartupPanel::buildCardArea()
{
    // Created without a parent, since setWidget below passes its ownership to the scroll area.
    m_cardContainer = new QWidget;
    m_cardContainer->setObjectName(QStringLiteral("startup-cards"));
    auto* cards = new QVBoxLayout(m_cardContainer);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);

    m_scrollArea = new QScrollArea(this);
    // The container follows the width of the viewport, which is what lets the wrapped command and
    // advice lines adapt to the window.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidget(m_cardContainer);
    setToolTipStyledSheet(
        m_scrollArea,
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(tokenText(themeColorBorderStrong())));
}

// Builds the summary line and the buttons below it. Four secondary buttons start disabled and wait
// for a selection or a visible item; the two batch buttons are switched by onRefresh according to
// the category.
QWidget* StartupPanel::buildActionRow()
{
    auto* row = new QWidget(this);
    auto* rows = new QVBoxLayout(row);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);

    // The summary has a line of its own above the buttons, which leave it no room beside them.
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(10);
    m_summaryLabel = stylesheet::statusLine(QStringLiteral("启动项扫描准备就绪 · 完成后生成 AI 建议摘要"),
                                            stylesheet::label(themeColorTextSecondary(), 11), row);
    m_summaryLabel->setObjectName(QStringLiteral("startup-summary"));
    summaryRow->addWidget(m_summaryLabel, 1);

    m_progressBar = new QProgressBar(row);
    m_progressBar->setMaximumWidth(120);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    summaryRow->addWidget(m_progressBar);
    rows->addLayout(summaryRow);

    auto* layout = new QHBoxLayout;
    layout->setSpacing(10);
    // The leading stretch pushes the buttons to the right edge.
    layout->addStretch(1);
    rows->addLayout(layout);

    // The secondary actions fade onto the hover colour while nothing is selected.
    const QString secondary =
        stylesheet::outlineButton({.padding = kActionPadding, .textColor = themeColorTextSecondary()})
        + QStringLiteral("QPushButton:disabled { background: %1; }").arg(tokenText(themeColorHover()));
    // Captures by reference, which is sound because the lambda is used only while this method
    // runs. Buttons appear in the row in the order of the calls.
    auto addSecondary = [&](const QString& text, const QString& toolTip) {
        QPushButton* button = stylesheet::button(text, secondary, row);
        button->setToolTip(toolTip);
        // updateSelectionButtons enables the first three of these, updateSummary the snapshot
        // button, which needs visible items and no selection.
        button->setEnabled(false);
        layout->addWidget(button);
        return button;
    };
    m_openLocationButton = addSecondary(QStringLiteral("打开启动项位置"),
                                        QStringLiteral("用系统文件管理器打开选中启动项的可执行文件目录"));
    m_copyCommandButton = addSecondary(QStringLiteral("复制启动命令"), QStringLiteral("复制选中启动项的注册表命令"));
    m_copyDetailsButton = addSecondary(QStringLiteral("复制启动项详情"),
                                       QStringLiteral("复制选中启动项的来源、签名、AI 建议、命令和路径"));
    m_copySnapshotButton = addSecondary(QStringLiteral("复制启动快照"),
                                        QStringLiteral("复制当前筛选条件、签名统计、AI 建议和可见启动项列表"));
    connect(m_openLocationButton, &QPushButton::clicked, this, &StartupPanel::onOpenLocationClicked);
    connect(m_copyCommandButton, &QPushButton::clicked, this, &StartupPanel::onCopyCommandClicked);
    connect(m_copyDetailsButton, &QPushButton::clicked, this, &StartupPanel::onCopyDetailsClicked);
    connect(m_copySnapshotButton, &QPushButton::clicked, this, &StartupPanel::onCopySnapshotClicked);

    m_verifyButton = stylesheet::button(
        QStringLiteral("验证可见行签名"),
        stylesheet::outlineButton({.padding = kActionPadding, .textColor = themeColorAccent()}), row);
    m_verifyButton->setToolTip(QStringLiteral("对当前过滤后可见的启动项做 Authenticode 签名验证 (后台异步)"));
    connect(m_verifyButton, &QPushButton::clicked, this, &StartupPanel::onVerifySignaturesClicked);
    layout->addWidget(m_verifyButton);

    m_restoreButton = stylesheet::button(
        QStringLiteral("还原默认"),
        stylesheet::outlineButton({.padding = kActionPadding, .textColor = themeColorTextSecondary()}), row);
    m_restoreButton->setToolTip(QStringLiteral("重新启用当前可见列表中已禁用的启动项"));
    connect(m_restoreButton, &QPushButton::clicked, this, &StartupPanel::onRestoreDefaultsClicked);
    layout->addWidget(m_restoreButton);

    m_applyAdviceButton =
        stylesheet::button(QStringLiteral("应用 AI 建议"), stylesheet::aiButton(kActionPadding, 400), row);
    m_applyAdviceButton->setToolTip(QStringLiteral("批量禁用当前可见列表中启用且签名不可信的启动项"));
    connect(m_applyAdviceButton, &QPushButton::clicked, this, &StartupPanel::onApplyAdviceClicked);
    layout->addWidget(m_applyAdviceButton);

    m_explainButton = new HoverIconButton(row);
    m_explainButton->setText(QStringLiteral("AI 解释启动项"));
    m_explainButton->setCursor(Qt::PointingHandCursor);
    m_explainButton->setIcons(
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(tokenText(themeColorAccent())), 14),
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(stylesheet::textOnFill()), 14));
    m_explainButton->setIcon(
        IconHelper::icon(QStringLiteral("app/sparkles.svg"), QColor(tokenText(themeColorAccent())), 14));
    m_explainButton->setIconSize(QSize(14, 14));
    m_explainButton->setStyleSheet(stylesheet::aiButton(kActionPadding));
    // Stays off until a named item is selected.
    m_explainButton->setEnabled(false);
    connect(m_explainButton, &QPushButton::clicked, this, &StartupPanel::onExplainClicked);
    layout->addWidget(m_explainButton);
    return row;
}

// The selected category carries the lighter weight.
void StartupPanel::updateCategoryButtons()
{
    for (int index = 0; index < m_categoryButtons.size(); ++index) {
        const bool selected = index == m_currentSource;
        m_categoryButtons.at(index)->setStyleSheet(stylesheet::categoryButton(selected));
    }
}

// --- cards ---------------------------------------------------------------------------------

void StartupPanel::clearCards()
{
    // takeAt(0) is repeated until the layout is empty, so the trailing stretch goes as well. That
    // entry has no widget, but like the others it belongs to the caller once taken and has to be
    // deleted.
    QLayout* cards = m_cardContainer->layout();
    while (QLayoutItem* entry = cards->takeAt(0)) {
        // Deferred, because this can run inside a signal of the very card being removed: its
        // details button gets here through selectRow, its switch through onRefresh. Deleting at
        // once would destroy the sender in the middle of its own signal.
        if (QWidget* widget = entry->widget())
            widget->deleteLater();
        delete entry;
    }
}

// Swaps the cards for one placeholder and sets both status texts. Code that wants its own message
// in the summary during a listing has to write it after onRefresh, as runBatch does.
void StartupPanel::showScanning()
{
    clearCards();
    auto* placeholder = plainLabel(QStringLiteral("正在扫描启动项…"), placeholderSheet(false), m_cardContainer);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setMinimumHeight(140);
    // The cast relies on buildCardArea, which gives the container a vertical box layout.
    auto* cards = static_cast<QVBoxLayout*>(m_cardContainer->layout());
    cards->addWidget(placeholder);
    cards->addStretch(1);
    m_statusLabel->setText(QStringLiteral("正在扫描…"));
    stylesheet::showStatus(m_summaryLabel, QStringLiteral("正在扫描启动项…"), themeColorTextSecondary());
}

// Draws the card column anew from the model, the proxy and the selection. A card never updates
// itself: its border, chips, advice and switch are fixed when it is built, so this must run after
// a change to what they show.
void StartupPanel::rebuildCards()
{
    clearCards();
    auto* cards = static_cast<QVBoxLayout*>(m_cardContainer->layout());
    const QList<int> rows = visibleModelRows();
    // The card gets its model row along with the item, for its number of seconds, its accent
    // border and its details button.
    for (int row : rows)
        cards->addWidget(buildCard(m_model->rowAt(row), row));
    if (m_proxy->rowCount() == 0) {
        auto* empty = new QLabel(m_cardContainer);
        empty->setObjectName(QStringLiteral("startup-empty"));
        // Rich text is used for this fixed wording only; no item text goes into it.
        empty->setTextFormat(Qt::RichText);
        empty->setText(
            QStringLiteral("<b>没有匹配的启动项</b><br><span style='font-size:11px;'>当前搜索或筛选没有命中。"
                           "清空搜索词或点击刷新后,系统 Run 启动项会重新以卡片形式显示在这里。</span>"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setMinimumHeight(140);
        empty->setStyleSheet(placeholderSheet(true));
        cards->addWidget(empty);
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // column.
    cards->addStretch(1);
}

// Builds one card: switch, icon tile, title line with two chips, command, advice and details
// button. The suspicion is worked out once, and it colours the left edge, the signature chip, the
// impact chip and the advice alike.
QWidget* StartupPanel::buildCard(const StartupItem& item, int row)
{
    const bool suspicious = startuptexts::isSuspicious(item);
    auto* card = new QFrame(m_cardContainer);
    card->setObjectName(QStringLiteral("startupCard"));
    card->setProperty("modelRow", row);
    // The page's background rule reaches every label; on the card they show the card's ground.
    card->setStyleSheet(
        QStringLiteral("QFrame#startupCard { background: palette(base); border: 1px solid %1; %2border-radius: 8px; }"
                       "QFrame#startupCard QLabel { background: transparent; }")
            .arg(tokenText(row == m_selectedRow ? themeColorAccent() : themeColorBorder()),
                 suspicious ? QStringLiteral("border-left: 4px solid %1; ").arg(tokenText(themeColorDanger()))
                            : QString()));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(buildCardToggle(item, row, card), 0, Qt::AlignTop);
    QLabel* tile = buildIconTile(item, {34, 22, 8, 15}, card);
    tile->setToolTip(item.name);
    layout->addWidget(tile, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(5);
    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    title->addWidget(plainLabel(item.name.isEmpty() ? QStringLiteral("未命名启动项") : item.name,
                                stylesheet::label(themeColorText(), 14, 400), card));
    const QString signatureChip = suspicious ? stylesheet::chip(themeColorDanger(), themeColorDangerSoft(), "2px 6px")
            + QStringLiteral(" border: 1px solid %1;").arg(tokenText(themeColorDangerBorder()))
                                             : stylesheet::chip(themeColorTextSecondary(), themeColorHover(), "2px 6px")
            + QStringLiteral(" border: 1px solid %1;").arg(tokenText(themeColorBorder()));
    title->addWidget(plainLabel(startuptexts::signatureText(startuptexts::cachedStatus(item)), signatureChip, card));
    title->addWidget(plainLabel(impactText(item, row),
                                suspicious ? stylesheet::chip(themeColorWarning(), themeColorWarningSoft(), "2px 6px")
                                           : stylesheet::chip(themeColorTextSecondary(), themeColorHover(), "2px 6px"),
                                card));
    title->addStretch(1);
    text->addLayout(title);

    QLabel* command =
        plainLabel(startuptexts::commandText(item), stylesheet::label(themeColorTextSecondary(), 12), card);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text may be the executable path used as a fallback; the tooltip shows the command alone
    // and stays empty without one.
    command->setToolTip(item.command);
    command->setWordWrap(true);
    command->setMinimumHeight(18);
    text->addWidget(command);
    QLabel* advice = plainLabel(
        adviceText(item), stylesheet::label(suspicious ? themeColorDanger() : themeColorTextTertiary(), 12), card);
    advice->setWordWrap(true);
    text->addWidget(advice);
    layout->addLayout(text, 1);

    QPushButton* details = stylesheet::button(QStringLiteral("详情"),
                                              stylesheet::outlineButton({.padding = "6px 12px",
                                                                         .disabledBorder = themeColorBorder(),
                                                                         .textColor = themeColorTextSecondary(),
                                                                         .borderColor = themeColorBorder()}),
                                              card);
    // The row stays right for the life of the card, since a new list brings new cards, and
    // selectRow checks the range again.
    connect(details, &QPushButton::clicked, this, [this, row] { showDetailDialog(row); });
    layout->addWidget(details, 0, Qt::AlignTop);
    return card;
}

// Only Run keys can be switched here; the state is set before the switch is connected, so
// building a card never switches anything.
QWidget* StartupPanel::buildCardToggle(const StartupItem& item, int row, QWidget* parent)
{
    auto* toggle = new ToggleSwitch(parent);
    toggle->setChecked(item.enabled);
    toggle->setToolTip(toggleToolTip(item));
    const bool switchable = item.source == StartupSourceRunKey;
    toggle->setEnabled(switchable);
    if (switchable) {
        // The item is captured as a copy, so the handler does not depend on the model's record.
        // The page is the context object, and the connection ends with the switch.
        connect(toggle, &ToggleSwitch::toggled, this,
                [this, row, item](bool checked) { onToggleEnabled(row, item, checked); });
    }
    return toggle;
}

// The card's and the dialog's tile: the file icon, or a letter avatar; tinted for a suspicious item.
QLabel* StartupPanel::buildIconTile(const StartupItem& item, const IconTileSize& size, QWidget* parent)
{
    const bool suspicious = startuptexts::isSuspicious(item);
    auto* tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("startup-icon-tile"));
    tile->setFixedSize(size.tile, size.tile);
    tile->setAlignment(Qt::AlignCenter);
    // A null icon means that no target was resolved or that the lookup found nothing; the tile
    // then falls back to the letter.
    const QIcon icon = iconFor(item);
    if (!icon.isNull()) {
        tile->setPixmap(icon.pixmap(QSize(size.icon, size.icon), QIcon::Normal, QIcon::Off));
        tile->setStyleSheet(
            QStringLiteral("background: %1; border-radius: %2px;")
                .arg(tokenText(suspicious ? themeColorDangerSoft() : themeColorHover()), QString::number(size.radius)));
        return tile;
    }
    tile->setTextFormat(Qt::PlainText);
    tile->setText(startuptexts::avatarLetter(item));
    tile->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: %3px; font-size: %4px; font-weight: 400;")
            .arg(tokenText(suspicious ? themeColorDangerSoft() : themeColorAccentSoft()),
                 tokenText(suspicious ? themeColorDanger() : themeColorAccent()), QString::number(size.radius),
                 QString::number(size.letterPixels)));
    return tile;
}

// Items that start the same executable share one lookup; a null answer is cached as well.
QIcon StartupPanel::iconFor(const StartupItem& item)
{
    // The executable path comes first and the command is tried only if that yields nothing. With
    // neither, the null icon makes buildIconTile draw the letter.
    QString target = resolveStartupTarget(item.exePath);
    if (target.isEmpty())
        target = resolveStartupTarget(item.command);
    if (target.isEmpty())
        return {};
    // Searching for the entry, instead of reading a value with a default, tells a cached null icon
    // from a target that was never looked up.
    const auto cached = m_iconCache.constFind(target);
    if (cached != m_iconCache.constEnd())
        return *cached;
    const QIcon icon = fileIconProvider().icon(QFileInfo(target));
    m_iconCache.insert(target, icon);
    return icon;
}

// --- summary and selection -----------------------------------------------------------------

QList<int> StartupPanel::visibleModelRows() const
{
    // Translates the filtered list into model rows, in the order shown. If the filter hides model
    // rows 0 to 3, the first entry returned is 4. The cards, the counts, both batches and the
    // snapshot start from this list, so they cover the same items.
    QList<int> rows;
    for (int proxyRow = 0; proxyRow < m_proxy->rowCount(); ++proxyRow) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(proxyRow, 0));
        if (source.isValid())
            rows.append(source.row());
    }
    return rows;
}

// Writes the long summary and the short status text from one count over the visible rows. With
// five visible items, three enabled and two of those suspicious, it shows 3 enabled, 2 disabled, 2
// suggested and about 4 seconds saved.
void StartupPanel::updateSummary()
{
    const int visible = m_proxy->rowCount();
    const int total = m_model->itemCount();
    QString text = visible == total
        ? QStringLiteral("共 %1 个启动项").arg(total)
        : QStringLiteral("匹配 %1 / %2 个启动项").arg(QString::number(visible), QString::number(total));
    // The selection is a model row, so a selected item is still named here when the filter hides
    // it.
    const StartupItem selected = selectedItem();
    if (!selected.name.isEmpty())
        text += QStringLiteral(" · 已选 %1 (%2)").arg(selected.name, startuptexts::sourceLabel(selected));

    int enabled = 0;
    int disabled = 0;
    int suggested = 0;
    const QList<int> rows = visibleModelRows();
    for (int row : rows) {
        const StartupItem& item = m_model->rowAt(row);
        ++(item.enabled ? enabled : disabled);
        // The same test picks the items in runBatch, so the number shown is the number the advice
        // button would offer to disable.
        if (startuptexts::isSuggestedForDisabling(item))
            ++suggested;
    }
    // A flat estimate per suggested item, not the seconds of the impact label.
    const int saving = suggested * 2;
    text +=
        QStringLiteral(" · AI 建议禁用 %1 项 · 可节省 ≈ %2s").arg(QString::number(suggested), QString::number(saving));
    stylesheet::showStatus(m_summaryLabel, text, themeColorTextSecondary());
    m_statusLabel->setText(QStringLiteral("启用 %1 · 禁用 %2 · 建议禁用 %3 · 预计节省 ≈ %4s")
                               .arg(QString::number(enabled), QString::number(disabled), QString::number(suggested),
                                    QString::number(saving)));
    // The snapshot covers visible items, so an empty filtered list switches its button off.
    m_copySnapshotButton->setEnabled(visible > 0);
}

// Each button asks for what its action needs. Opening the location takes an executable path, while
// copying the command is also possible with a path alone, since commandText falls back to it.
void StartupPanel::updateSelectionButtons()
{
    const StartupItem item = selectedItem();
    const bool named = !item.name.isEmpty();
    m_explainButton->setEnabled(named);
    m_openLocationButton->setEnabled(named && !item.exePath.isEmpty());
    m_copyCommandButton->setEnabled(named && !startuptexts::commandText(item).isEmpty());
    m_copyDetailsButton->setEnabled(named);
}

// Refreshes what depends on the selection apart from the cards; callers that change the selected
// row redraw those themselves.
void StartupPanel::onSelectionChanged()
{
    updateSelectionButtons();
    updateSummary();
}

// Returns a copy, or a default item when nothing is selected. Callers test for an empty name, so
// an item without a name counts as no selection.
StartupItem StartupPanel::selectedItem() const
{
    if (m_selectedRow < 0)
        return {};
    return m_model->rowAt(m_selectedRow);
}

void StartupPanel::selectRow(int row)
{
    // A row outside the list clears the selection, so selectedItem does not read past the end of
    // the model.
    m_selectedRow = row >= 0 && row < m_model->itemCount() ? row : -1;
    updateSelectionButtons();
    // The accent border of the old and the new card is part of their style, so both have to be
    // built again.
    rebuildCards();
    updateSummary();
}

// --- listing -------------------------------------------------------------------------------

void StartupPanel::onRefresh()
{
    // Only Run keys can be changed from this page.
    m_applyAdviceButton->setEnabled(m_currentSource == StartupSourceRunKey);
    m_restoreButton->setEnabled(m_currentSource == StartupSourceRunKey);
    if (m_enumWatcher.isRunning()) {
        // Any number of requests during a listing fold into one more listing.
        m_refreshPending = true;
        return;
    }
    // From here on one listing is under way. The button is blocked, but category changes and
    // switches still call this method and take the branch above.
    m_refreshButton->setEnabled(false);
    m_refreshButton->setText(QStringLiteral("扫描中…"));
    showScanning();
    // Copied on this thread, so the worker does not read a member that the user may change
    // meanwhile.
    const int source = m_currentSource;
    m_enumWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [source] { return enumerate(source); }));
}

void StartupPanel::onEnumFinished()
{
    // The finished result is already out of date, so it is dropped unseen. Three requests during
    // one listing set the same flag three times and lead to a single further listing, for the
    // category selected by then.
    if (m_refreshPending) {
        m_refreshPending = false;
        // Started from the event loop, after the watcher's finished signal has returned, because
        // onRefresh gives the same watcher a new future.
        QTimer::singleShot(0, this, &StartupPanel::onRefresh);
        return;
    }
    const StartupEnumResult result = m_enumWatcher.result();
    // Keeps the items of one category from appearing under the button of another.
    if (result.source != m_currentSource) {
        QTimer::singleShot(0, this, &StartupPanel::onRefresh);
        return;
    }
    // Only an empty list together with an error counts as a failure. Items that came with an error
    // are still shown, and an empty list without one is a valid answer.
    if (!result.items.isEmpty() || result.error.isEmpty()) {
        m_model->setRecords(result.items);
        // The new list may be shorter than the old one, and the selected row must be in range
        // before the cards and the summary read it.
        if (m_selectedRow >= m_model->itemCount())
            m_selectedRow = -1;
        rebuildCards();
        onSelectionChanged();
    } else {
        m_model->setRecords({});
        m_selectedRow = -1;
        rebuildCards();
        // The counts and buttons follow the emptied list; the failure text stays in the summary.
        onSelectionChanged();
        stylesheet::showStatus(m_summaryLabel, QStringLiteral("枚举失败: %1").arg(result.error), themeColorDanger());
    }
    m_refreshButton->setEnabled(true);
    m_refreshButton->setText(QStringLiteral("刷新"));
    // Reached after a failed listing too, but not after one that was dropped above.
    m_refreshStamp->refreshFinished();
}

// Clicking the current category does nothing; the refresh button is the way to list it again.
void StartupPanel::setCategory(int source)
{
    if (source == m_currentSource)
        return;
    m_currentSource = source;
    // The row number belongs to the old category's list and would point to an unrelated item in
    // the new one. It is cleared before onRefresh, which may come back with the new list only much
    // later.
    m_selectedRow = -1;
    updateCategoryButtons();
    onRefresh();
}

void StartupPanel::onSearchTextChanged(const QString& text)
{
    // The text is matched literally, so the backslashes, dots and brackets of a path need no
    // escaping.
    m_proxy->setFilterFixedString(text);
    // The proxy has filtered again by now, but no view listens to it, so the cards and the counts
    // are brought up to date by hand.
    rebuildCards();
    updateSummary();
}

void StartupPanel::onSuspiciousToggled(bool checked)
{
    // Set before the redraw, which reads the rows that pass the proxy.
    m_proxy->setOnlySuspicious(checked);
    rebuildCards();
    updateSummary();
}

// --- changes -------------------------------------------------------------------------------

// A single switch acts at once. The model never changed, so the reloaded list shows the real
// state: after a failure the switch that moved is back in its old position.
void StartupPanel::onToggleEnabled(int /*row*/, const StartupItem& item, bool newEnabled)
{
    // The entry is found by scope and name, not by row, so a list that has changed since cannot
    // make this switch another entry. The call runs on the calling thread, and its outcome is
    // logged before any message box appears.
    const ToolResult result = StartupService::instance().setEnabled(item.scope, item.name, newEnabled);
    recordStartupChange(item.scope, item.name, newEnabled, result);
    if (!result.ok) {
        messagebox::exec(this, QMessageBox::Warning,
                         newEnabled ? QStringLiteral("启用启动项失败") : QStringLiteral("禁用启动项失败"),
                         result.message);
    }
    onRefresh();
}

// Disables the visible items that are enabled and suspicious.
void StartupPanel::onApplyAdviceClicked()
{
    runBatch(false);
}

// Enables the visible items that are disabled, suspicious or not.
void StartupPanel::onRestoreDefaultsClicked()
{
    runBatch(true);
}

// Both batches take what the user sees (search and filter applied), ask once, and then go
// through every item even after a failure.
void StartupPanel::runBatch(bool enable)
{
    // Holds copies of the items, so the batch stays what the question announced even if the
    // model's records are replaced while the box is open.
    QList<StartupItem> taken;
    const QList<int> rows = visibleModelRows();
    for (int row : rows) {
        const StartupItem& item = m_model->rowAt(row);
        // The two directions differ: enabling takes any disabled item, disabling asks for the
        // suspicion as well. An enabled item that was never verified is therefore left alone.
        if (enable ? !item.enabled : startuptexts::isSuggestedForDisabling(item))
            taken.append(item);
    }
    if (taken.isEmpty()) {
        stylesheet::showStatus(
            m_summaryLabel,
            enable ? QStringLiteral("没有需要还原的启动项 · 当前可见列表中没有已禁用项")
                   : QStringLiteral("没有可应用的 AI 建议 · 当前可见列表中没有启用且签名不可信的启动项"),
            themeColorTextSecondary());
        return;
    }
    const QString question = enable
        ? QStringLiteral("将重新启用当前可见列表中的 %1 个已禁用启动项。是否继续？").arg(taken.size())
        : QStringLiteral("将禁用当前可见列表中的 %1 个可疑启动项。是否继续？").arg(taken.size());
    // Any answer but Yes leaves before the service is called.
    if (messagebox::exec(this, QMessageBox::Question,
                         enable ? QStringLiteral("还原默认") : QStringLiteral("应用 AI 建议"), question,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;

    StartupService& service = StartupService::instance();
    int succeeded = 0;
    QStringList failures;
    // The const view keeps the loop from detaching the shared list.
    for (const StartupItem& item : std::as_const(taken)) {
        const ToolResult result = service.setEnabled(item.scope, item.name, enable);
        recordStartupChange(item.scope, item.name, enable, result);
        if (result.ok)
            ++succeeded;
        else
            failures.append(QStringLiteral("%1: %2").arg(item.name, result.message));
    }
    // Comes before both outcomes: the listing runs in the background while the failure box is
    // open, and the success text below would otherwise be overwritten by the scanning text.
    onRefresh();
    if (!failures.isEmpty()) {
        const QString text = enable ? QStringLiteral("已还原 %1 项，失败 %2 项。\n\n%3")
                                    : QStringLiteral("已禁用 %1 项，失败 %2 项。\n\n%3");
        // The three values are filled in by one arg call, so a "%2" inside an item's name or
        // message is not taken for a placeholder. With five items and two failures the text counts
        // 3 and 2 and then gives one line per failure.
        messagebox::exec(
            this, QMessageBox::Warning,
            enable ? QStringLiteral("部分启动项还原失败") : QStringLiteral("部分启动项禁用失败"),
            text.arg(QString::number(succeeded), QString::number(failures.size()), failures.join(QLatin1Char('\n'))));
        return;
    }
    // Stands in place of the scanning text until the listing ends.
    stylesheet::showStatus(m_summaryLabel,
                           enable ? QStringLiteral("已重新启用 %1 个启动项").arg(succeeded)
                                  : QStringLiteral("已按 AI 建议禁用 %1 个启动项").arg(succeeded),
                           themeColorSuccess());
}

// --- other actions -------------------------------------------------------------------------

void StartupPanel::onOpenLocationClicked()
{
    const StartupItem item = selectedItem();
    if (item.exePath.isEmpty())
        return;
    // Only the folder is needed: for C:\A\b.exe this is C:/A, and it opens even if the file itself
    // is gone.
    const QString dir = QFileInfo(item.exePath).absolutePath();
    if (dir.isEmpty() || !QDir(dir).exists()) {
        stylesheet::showStatus(m_summaryLabel, QStringLiteral("启动项路径不可访问: %1").arg(item.exePath),
                               themeColorDanger());
        return;
    }
    // False means that the system could not open the folder, which the summary line then reports.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(dir)))
        stylesheet::showStatus(m_summaryLabel, QStringLiteral("已打开启动项目录: %1").arg(dir),
                               themeColorTextSecondary());
    else
        stylesheet::showStatus(m_summaryLabel, QStringLiteral("无法打开启动项目录: %1").arg(dir), themeColorDanger());
}

void StartupPanel::onCopyCommandClicked()
{
    const StartupItem item = selectedItem();
    if (item.name.isEmpty())
        return;
    // The same text the card shows, so an item without a command copies its executable path.
    const QString text = startuptexts::commandText(item);
    if (text.isEmpty())
        return;
    clipboardreport::copy(m_summaryLabel, text, QStringLiteral("已复制启动命令: %1").arg(text),
                          themeColorTextSecondary());
}

// The page only passes the selected item on; the explanation is up to whoever is connected to the
// signal.
void StartupPanel::onExplainClicked()
{
    const StartupItem item = selectedItem();
    if (!item.name.isEmpty())
        emit explainStartupRequested(item);
}

// --- details and reports ------------------------------------------------------------------

void StartupPanel::showDetailDialog(int row)
{
    // Selecting comes first because the dialog's copy button reuses onCopyDetailsClicked, which
    // reads the selected row.
    selectRow(row);
    // A copy, so the dialog keeps its item if a listing ends and replaces the records while it is
    // open. An invalid row leaves it empty, and no dialog appears.
    const StartupItem item = selectedItem();
    if (item.name.isEmpty())
        return;
    const int status = startuptexts::cachedStatus(item);
    const bool suspicious = isSuspiciousSignature(status);

    // On the stack: the dialog is gone when this returns, whichever way it was closed.
    QDialog dialog(this);
    // The title bar adds " — TamberLode" (the application's display name) itself.
    dialog.setWindowTitle(QStringLiteral("启动项详情"));
    dialog.setModal(true);
    dialog.setMinimumWidth(560);
    dialog.setStyleSheet(
        QStringLiteral("QDialog { background: palette(base); } QDialog QLabel { background: transparent; }"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    // Layouts only, no container widgets: the page's background rule would paint them.
    layout->addLayout(buildDetailHeader(item, &dialog));
    auto* grid = new QGridLayout;
    // The grid joins the dialog's layout before its first row, because addDetailRow asks it for
    // its parent widget.
    layout->addLayout(grid);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(9);
    grid->setColumnStretch(1, 1);
    int next = 0;
    const QString signer = startuptexts::cachedSigner(item);
    addDetailRow(grid, next, QStringLiteral("注册表路径"), startuptexts::sourceLocation(item), true, {});
    // Anything not found suspicious reads as good here, the not-yet-verified included.
    addDetailRow(grid, next, QStringLiteral("签名状态"), startuptexts::signatureText(status), false,
                 tokenText(suspicious ? themeColorDanger() : themeColorSuccess()));
    addDetailRow(grid, next, QStringLiteral("签名者"),
                 signer.isEmpty() ? QStringLiteral("(未缓存, 可点『验证可见行签名』)") : signer, false, {});
    // The same model row as on the card, so both show the same number of seconds.
    addDetailRow(grid, next, QStringLiteral("启动影响"), impactText(item, row), false, {});
    const QString command = startuptexts::commandText(item);
    addDetailRow(grid, next, QStringLiteral("启动命令"), command.isEmpty() ? QStringLiteral("(未提供)") : command, true,
                 {});
    addDetailRow(grid, next, QStringLiteral("可执行路径"),
                 item.exePath.isEmpty() ? QStringLiteral("(未解析)") : item.exePath, true, {});
    addDetailRow(grid, next, QStringLiteral("AI 建议"), adviceText(item), false, {});
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(&dialog);
    // The action role leaves the dialog open after copying; the accept role of the other button
    // ends it through the accepted signal.
    QPushButton* copy = buttons->addButton(QStringLiteral("复制详情"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
    for (QPushButton* button : {copy, close}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(stylesheet::outlineButton());
    }
    // Enter closes even while the copy button has the focus.
    copy->setAutoDefault(false);
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this, &StartupPanel::onCopyDetailsClicked);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

// Returns a layout without an owner, which the caller must add to the dialog's layout. The labels
// in it already belong to the dialog.
QHBoxLayout* StartupPanel::buildDetailHeader(const StartupItem& item, QWidget* dialog)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(buildIconTile(item, {40, 26, 10, 18}, dialog), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(plainLabel(item.name, stylesheet::label(themeColorText(), 16, 400), dialog));
    titles->addWidget(
        plainLabel(QStringLiteral("%1 · %2").arg(startuptexts::sourceLabel(item),
                                                 item.enabled ? QStringLiteral("已启用") : QStringLiteral("已禁用")),
                   stylesheet::label(themeColorTextSecondary(), 12), dialog));
    header->addLayout(titles, 1);
    return header;
}

void StartupPanel::onCopyDetailsClicked()
{
    const StartupItem item = selectedItem();
    if (item.name.isEmpty())
        return;
    // The row goes along so that the report can state the same impact as the card.
    clipboardreport::copy(m_summaryLabel, startupreports::details(item, m_selectedRow),
                          QStringLiteral("已复制启动项详情: %1").arg(item.name), themeColorTextSecondary());
}

void StartupPanel::onCopySnapshotClicked()
{
    if (m_proxy->rowCount() == 0)
        return;
    QList<startupreports::VisibleItem> visible;
    const QList<int> rows = visibleModelRows();
    // Each item is paired with its model row, since its position in the filtered list would give
    // other impact numbers.
    for (int row : rows)
        visible.append({m_model->rowAt(row), row});
    // Records the search text, the check box, the unfiltered total and the time, so the report
    // tells which part of the list it covers.
    const startupreports::SnapshotView view{m_searchEdit->text(), m_suspiciousCheck->isChecked(), m_model->itemCount(),
                                            QDateTime::currentDateTime()};
    clipboardreport::copy(m_summaryLabel, startupreports::snapshot(visible, view),
                          QStringLiteral("已复制启动项快照: %1 个可见启动项").arg(m_proxy->rowCount()));
}

// --- signature verification ----------------------------------------------------------------

void StartupPanel::buildVerifier()
{
    VisibleRowVerifier::Settings settings;
    // The same wording as the button's first text in buildActionRow; change both together.
    settings.idleText = QStringLiteral("验证可见行签名");
    settings.signatureColumn = StartupModel::SignatureColumn;
    // These are the roles for which the model reads the cached signature, so they are the ones a
    // new status affects.
    settings.repaintRoles = {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole};
    // The run's texts keep the colour the summary line last had.
    m_verifier = new VisibleRowVerifier(
        m_proxy, [this](int sourceRow) { return m_model->rowAt(sourceRow).exePath; }, m_verifyButton, m_progressBar,
        [this](const QString& text, const char*) { m_summaryLabel->setText(text); }, settings, this);
    connect(m_verifier, &VisibleRowVerifier::finished, this, &StartupPanel::onVerifyFinished);
}

void StartupPanel::onVerifySignaturesClicked()
{
    m_verifier->onVerifySignaturesClicked();
}

// No report here: the redrawn cards and counts are the result.
void StartupPanel::onVerifyFinished()
{
    // The cache now holds new results, which can change the chips, the borders and the advice on
    // the cards as well as the number of suggested items.
    rebuildCards();
    updateSummary();
}

} // namespace tamberlode
