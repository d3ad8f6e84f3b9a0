/*
 * Runs the AI chat page: a question typed in the input box or a prompt handed over from elsewhere
 * becomes a bubble and goes to AiService, and the answer comes back through signals. Two lists of
 * turns run side by side: m_history holds what the model is sent, m_transcript what the screen
 * shows, and they must grow together because saving pairs them by index. After each turn the open
 * conversation is written into m_sessions and stored. A prompt that meets a busy service or no
 * active profile waits in one pending pair until the request ends or a profile appears.
 */
#include "ai/pages/AiChatPanel.h"

#include "ai/AiProfileService.h"
#include "ai/AiService.h"
#include "ai/ChatSessionStore.h"
#include "ai/pages/ReplyView.h"
#include "gui/ButtonSheets.h"
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "guiservices/MonitorService.h"
#include "ui/widgets/PanelHeader.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace tamberlode {

namespace {

const QString kSendText = QStringLiteral("发送");
// Label of the inspection button and also the view text of the message it sends, so the
// conversation shows this short line in place of the long prompt.
const QString kInspectionText = QStringLiteral("🔍 一键系统巡检");
constexpr int kAvatarSize = 28;
// Characters of the prompt that are shown when a caller gives no view text.
constexpr int kViewFallbackLength = 48;
constexpr int kStickSlack = 4; // pixels from the end that still count as "at the end"
// Past this count commitSession drops entries from the end of the list, since new ones go in at
// the front.
constexpr int kMaxSessions = 50;
// Pixels a title may take in the 170-pixel column before it is elided; the tool tip keeps the
// whole title.
constexpr int kSessionTitleWidth = 132;
// Role string stored in the turns; titles, turn counts and the choice of bubble compare against
// it.
const QString kUserRole = QStringLiteral("user");
const QString kNewSessionTitle = QStringLiteral("新会话");

// Wraps a theme token without copying its characters, so it can go straight into QString::arg.
QLatin1String color(const char* token)
{
    return QLatin1String(token);
}

// Everything other than OpenAiCompatible reads as anthropic, so a further enum value would need
// its own branch here.
QString providerWord(AiProvider provider)
{
    return provider == AiProvider::OpenAiCompatible ? QStringLiteral("openai_compatible") : QStringLiteral("anthropic");
}

// The chat page's own looks; every colour is read when the page is built.
QString sideStyle()
{
    // The selector names ai-side, so the frame is drawn round the column alone and not round each
    // widget inside it.
    return QStringLiteral("QWidget#ai-side { background: %1; border: 1px solid %2; border-radius: 8px; }")
        .arg(color(themeColorBackgroundAlt()), color(themeColorBorder()));
}

QString listStyle()
{
    return QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"
                          "QListWidget::item { border-radius: 6px; margin: 2px 0; padding: 0; }"
                          "QListWidget::item:hover { background: %1; }"
                          "QListWidget::item:selected { background: %2; }")
        .arg(color(themeColorHover()), color(themeColorAccentSubtle()));
}

QString badgeStyle()
{
    // The built-in menu arrow is hidden because onProfileChanged ends the badge text with its own
    // ▾.
    return QStringLiteral("QToolButton { background: %1; color: %2; font-size: 12px; padding: 2px 6px; "
                          "border-radius: 3px; }"
                          "QToolButton:hover { background: %3; }"
                          "QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(color(themeColorAccentSoft()), color(themeColorAccent()), color(themeColorAccentSubtle()));
}

QString columnTitleStyle()
{
    return QStringLiteral("font-size: 12px; font-weight: 400; color: %1; background: transparent;")
        .arg(color(themeColorText()));
}

// Transparent as well: the panel's own background would otherwise show as a box on the input's base.
QString captionStyle()
{
    return QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(color(themeColorTextSecondary()));
}

QString bubbleFrameStyle()
{
    return QStringLiteral("QFrame#asst-bubble { background:%1; border:1px solid %2; border-radius:10px; }")
        .arg(color(themeColorBackgroundAlt()), color(themeColorBorder()));
}

QPushButton* newLinkButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(stylesheet::highlightLinkButton());
    return button;
}

// Returns the framed column and, through layout, the box its caller fills.
QWidget* newSideColumn(QWidget* parent, QVBoxLayout** layout)
{
    auto* column = new QWidget(parent);
    // Must stay equal to the name in sideStyle, or the column loses its background and border.
    column->setObjectName(QStringLiteral("ai-side"));
    column->setAttribute(Qt::WA_StyledBackground);
    setToolTipStyledSheet(column, sideStyle());
    *layout = new QVBoxLayout(column);
    (*layout)->setContentsMargins(12, 12, 12, 12);
    (*layout)->setSpacing(8);
    return column;
}

// The bubble's text width follows its widest line, measured with the font it draws with, up to a limit.
int fittedBubbleWidth(QWidget* text, const QString& content, int extra, int limit)
{
    // Applies the style sheet first; otherwise the metrics could come from another font and the
    // width would not fit the text as drawn.
    text->ensurePolished();
    const QFontMetrics metrics = text->fontMetrics();
    int widest = 0;
    // Measuring stops at the first line that reaches the limit: a long reply has thousands.
    for (qsizetype start = 0; start <= content.size() && widest + 8 < limit;) {
        qsizetype end = content.indexOf(QLatin1Char('\n'), start);
        // The last line has no newline and runs to the end; start then becomes size + 1, which
        // ends the loop, for empty text too.
        if (end < 0)
            end = content.size();
        widest = std::max(widest, metrics.horizontalAdvance(QStringView(content).mid(start, end - start).toString()));
        start = end + 1;
    }
    // The 8 pixels leave slack so the widest line does not wrap. With extra 24 and limit 380, a
    // widest line of 100 gives 132, one of 400 is held at 404, and empty text gives 32.
    return std::min(widest + extra + 8, extra + limit);
}

// Call it after the label's style sheet is set, since the font is measured as styled; with word
// wrap on, longer lines then break inside the fixed width.
void fitBubbleWidth(QLabel* label, const QString& text, int extra, int limit)
{
    label->setFixedWidth(fittedBubbleWidth(label, text, extra, limit));
}

// A transparent 28 × 28 logical-pixel square, sharp at the application's pixel ratio.
QPixmap newAvatarCanvas()
{
    const qreal ratio = qApp->devicePixelRatio();
    // At a ratio of 1.5 the pixmap is 42 × 42 device pixels, while painters still use coordinates
    // from 0 to 28.
    const int side = qRound(kAvatarSize * ratio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void paintDisc(QPainter& painter, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(0, 0, kAvatarSize, kAvatarSize);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // The pen stays off when this returns; the avatar painters rely on it to draw their later
    // shapes without outlines.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(0, 0, kAvatarSize, kAvatarSize));
}

QPixmap userAvatarPixmap()
{
    QPixmap pixmap = newAvatarCanvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintDisc(painter, QColor(QStringLiteral("#B690FF")), QColor(QStringLiteral("#7C4DE6")));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(9.57, 6.65, 8.87, 8.87));
    QPainterPath shoulders(QPointF(4.67, 25.67));
    // The curve reaches its top at y = 21, halfway between its ends at 25.67 and the control point
    // at 16.33, which keeps it below the head that ends at 15.52.
    shoulders.quadTo(QPointF(14, 16.33), QPointF(23.33, 25.67));
    shoulders.lineTo(23.33, 28);
    shoulders.lineTo(4.67, 28);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    return pixmap;
}

QPixmap assistantAvatarPixmap()
{
    QPixmap pixmap = newAvatarCanvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor emphasis(QString::fromLatin1(themeColorTextEmphasis()));
    paintDisc(painter, QColor(QString::fromLatin1(themeColorAccent())).lighter(112), emphasis);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(13.42, 5.25, 1.17, 3.5));
    painter.drawEllipse(QRectF(12.48, 2.92, 3.03, 3.03));
    painter.drawRoundedRect(QRectF(7, 9.33, 14, 12.83), 2.92, 2.92);
    // The eyes go on top of the white head in the disc's end colour; drawn earlier, they would be
    // covered by the head.
    painter.setBrush(emphasis);
    painter.drawEllipse(QRectF(9.57, 13.65, 3.03, 3.03));
    painter.drawEllipse(QRectF(15.4, 13.65, 3.03, 3.03));
    return pixmap;
}

QLabel* newAvatarLabel(const QPixmap& pixmap, QWidget* parent)
{
    auto* avatar = new QLabel(parent);
    avatar->setPixmap(pixmap);
    avatar->setFixedSize(kAvatarSize, kAvatarSize);
    return avatar;
}

// The title labels a button in the quick diagnosis column, the prompt goes into the input box;
// both are turned into QString with fromUtf8.
struct Preset {
    const char* title;
    const char* prompt;
};

// The column is built by looping over this table, so the buttons follow its order and a new row is
// enough to add one.
constexpr Preset kPresets[] = {
    {"整体性能体检",
     "请帮我做一次 Windows 整体性能体检。请说明需要我提供哪些数据,并按 CPU、内存、磁盘、网络、启动项给出排查顺序。"},
    {"开机速度分析", "请分析 Windows 开机慢的常见原因,并告诉我应该优先检查哪些启动项、服务和计划任务。"},
    {"磁盘空间分析", "请指导我判断哪些大文件可以删、哪些不能删。请强调先备份和不要删除系统关键文件。"},
    {"安全状况检查",
     "请给我一份 Windows 安全异常排查清单,重点关注未签名进程、可疑启动项、异常网络连接和系统配置变更。"},
    {"网络异常排查", "请指导我判断某个进程的网络连接是否可疑,包括远端 IP、端口、进程签名、路径和上传流量。"},
};

} // namespace

AiChatPanel::AiChatPanel(QWidget* parent)
    : PageWidget(parent)
{
    // buildUi comes first because it creates the widgets the next two calls write to: loadSessions
    // fills the list and may add a note to the message area, onProfileChanged picks the page.
    buildUi();
    loadSessions();
    // Called by hand once, since the signal is connected only below and the first page has to be
    // chosen for the profile that is active at start.
    onProfileChanged();

    connect(&AiProfileService::instance(), &AiProfileService::profileChanged, this, &AiChatPanel::onProfileChanged);
    AiService& ai = AiService::instance();
    connect(&ai, &AiService::chatReply, this, &AiChatPanel::onChatReply);
    connect(&ai, &AiService::chatFailed, this, &AiChatPanel::onChatFailed);
    connect(&ai, &AiService::requestStarted, this, &AiChatPanel::onRequestStarted);
    connect(&ai, &AiService::requestFinished, this, &AiChatPanel::onRequestFinished);
    // Connected before a future is set, so the end of a collection cannot be missed.
    connect(&m_inspectionWatcher, &QFutureWatcher<InspectionExtras>::finished, this,
            &AiChatPanel::onInspectionCollected);
}

// ---- building ------------------------------------------------------------------------------

void AiChatPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(
        new PanelHeader(QStringLiteral("AI 诊断"), QStringLiteral("问 AI:电脑慢/卡/异常 — 自动诊断方案"), this));
    m_pages = new QStackedWidget(this);
    // The indexes come from addWidget, so switching pages does not depend on the order in which
    // they are added.
    m_emptyPageIndex = m_pages->addWidget(buildEmptyPage());
    m_chatPageIndex = m_pages->addWidget(buildChatPage());
    layout->addWidget(m_pages, 1);
}

QWidget* AiChatPanel::buildEmptyPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(14);

    auto* icon = new QLabel(page);
    icon->setPixmap(
        IconHelper::pixmap(QStringLiteral("app/sparkles.svg"), QColor(QString::fromLatin1(themeColorIconMuted())), 56));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto* title = new QLabel(QStringLiteral("AI 诊断官需要先连接模型"), page);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 400;").arg(color(themeColorText())));
    layout->addWidget(title);

    auto* text = new QLabel(
        QStringLiteral("连接 Anthropic Claude 或 OpenAI 兼容 API 后,即可使用进程、启动项、网络和告警上下文诊断。\n"
                       "API Key 使用 Windows DPAPI 加密,仅绑定当前用户帐号。"),
        page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(captionStyle());
    layout->addWidget(text);

    auto* button = new QPushButton(QStringLiteral("打开 AI 设置"), page);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(stylesheet::accentFilledButton("8px 24px"));
    connect(button, &QPushButton::clicked, this, &AiChatPanel::openAiSettingsRequested);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    layout->addLayout(row);
    return page;
}

QWidget* AiChatPanel::buildChatPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* sessions = buildSessionsColumn();
    sessions->setFixedWidth(170);
    layout->addWidget(sessions);
    layout->addWidget(buildConversationColumn(), 1);
    QWidget* quick = buildQuickDiagnosisColumn();
    quick->setFixedWidth(210);
    layout->addWidget(quick);
    return page;
}

QWidget* AiChatPanel::buildSessionsColumn()
{
    QVBoxLayout* layout = nullptr;
    QWidget* column = newSideColumn(this, &layout);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("历史会话"), column);
    title->setStyleSheet(columnTitleStyle());
    header->addWidget(title);
    header->addStretch(1);
    QPushButton* newSession = newLinkButton(QStringLiteral("+ 新会话"), column);
    connect(newSession, &QPushButton::clicked, this, &AiChatPanel::startNewSession);
    header->addWidget(newSession);
    layout->addLayout(header);

    m_sessionList = new QListWidget(column);
    m_sessionList->setObjectName(QStringLiteral("ai-session-list"));
    m_sessionList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sessionList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without keyboard focus the arrow keys cannot move the highlight away from the open
    // conversation.
    m_sessionList->setFocusPolicy(Qt::NoFocus);
    m_sessionList->setFrameShape(QFrame::NoFrame);
    m_sessionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sessionList->setStyleSheet(listStyle());
    // itemClicked comes from the mouse; the setCurrentItem call in rebuildSessionList does not
    // raise it, so a rebuild does not open a conversation.
    connect(m_sessionList, &QListWidget::itemClicked, this, &AiChatPanel::onSessionActivated);
    connect(m_sessionList, &QListWidget::customContextMenuRequested, this, &AiChatPanel::onSessionContextMenu);
    layout->addWidget(m_sessionList, 1);
    // Shows the placeholder for now; loadSessions fills the list once the page is built.
    rebuildSessionList();
    return column;
}

QWidget* AiChatPanel::buildConversationColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(10);
    layout->addWidget(buildTopBar());
    layout->addWidget(buildMessageArea(), 1);
    // Needs the layout made by buildMessageArea; without it showHint returns and does nothing.
    showHint();
    layout->addWidget(buildInputBox());
    return column;
}

QWidget* AiChatPanel::buildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(36);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* icon = new QLabel(bar);
    icon->setPixmap(
        IconHelper::pixmap(QStringLiteral("nav/bot.svg"), QColor(QString::fromLatin1(themeColorAccent())), 18));
    layout->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("AI 诊断官"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 400; color: %1;").arg(color(themeColorText())));
    layout->addWidget(title);

    m_profileBadge = new QToolButton(bar);
    m_profileBadge->setPopupMode(QToolButton::InstantPopup);
    m_profileBadge->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_profileBadge->setCursor(Qt::PointingHandCursor);
    m_profileBadge->setStyleSheet(badgeStyle());
    // Starts empty and is filled by refreshProfileMenu. setMenu takes no ownership, so the badge
    // is made the parent.
    m_profileBadge->setMenu(new QMenu(m_profileBadge));
    layout->addWidget(m_profileBadge);
    layout->addStretch(1);

    m_copyReplyButton = newLinkButton(QStringLiteral("复制回复"), bar);
    m_copyReplyButton->setToolTip(QStringLiteral("复制最近一条 AI 回复"));
    // There is nothing to copy yet; updateCopyButtons switches both copy buttons from here on.
    m_copyReplyButton->setEnabled(false);
    connect(m_copyReplyButton, &QPushButton::clicked, this, &AiChatPanel::onCopyLastReplyClicked);
    layout->addWidget(m_copyReplyButton);

    m_copyConversationButton = newLinkButton(QStringLiteral("复制对话"), bar);
    m_copyConversationButton->setToolTip(QStringLiteral("复制当前会话中的用户问题和 AI 回复"));
    m_copyConversationButton->setEnabled(false);
    connect(m_copyConversationButton, &QPushButton::clicked, this, &AiChatPanel::onCopyConversationClicked);
    layout->addWidget(m_copyConversationButton);

    QPushButton* settings = newLinkButton(QStringLiteral("AI 设置"), bar);
    connect(settings, &QPushButton::clicked, this, &AiChatPanel::openAiSettingsRequested);
    layout->addWidget(settings);
    return bar;
}

QWidget* AiChatPanel::buildMessageArea()
{
    m_messageArea = new QScrollArea(this);
    m_messageArea->setObjectName(QStringLiteral("ai-message-area"));
    m_messageArea->setWidgetResizable(true);
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setToolTipStyledSheet(
        m_messageArea,
        QStringLiteral(
            "QScrollArea#ai-message-area { background: palette(base); border: 1px solid %1; border-radius: 8px; }")
            .arg(color(themeColorBorder())));
    m_messageArea->viewport()->setStyleSheet(QStringLiteral("background: palette(base); border-radius: 8px;"));

    m_messageContainer = new QWidget(m_messageArea);
    m_messageContainer->setStyleSheet(QStringLiteral("background: transparent;"));
    m_messageLayout = new QVBoxLayout(m_messageContainer);
    m_messageLayout->setContentsMargins(12, 12, 14, 12);
    m_messageLayout->setSpacing(12);
    // This stretch stays the last item: rows go in just before it and so gather at the top, and
    // clearChatArea leaves it in place.
    m_messageLayout->addStretch(1);
    m_messageArea->setWidget(m_messageContainer);

    // A reader who scrolled up keeps the place while the content grows; at the end, the view follows.
    QScrollBar* bar = m_messageArea->verticalScrollBar();
    // With a maximum of 500, values from 496 count as the end and 495 does not.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_stickToBottom = value >= bar->maximum() - kStickSlack; });
    // When the content grows the value has not moved yet, so the flag still tells where the reader
    // was before the growth.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_stickToBottom)
            bar->setValue(maximum);
    });
    return m_messageArea;
}

QWidget* AiChatPanel::buildInputBox()
{
    auto* wrap = new QWidget(this);
    wrap->setObjectName(QStringLiteral("ai-input-wrap"));
    wrap->setAttribute(Qt::WA_StyledBackground);
    setToolTipStyledSheet(
        wrap,
        QStringLiteral("QWidget#ai-input-wrap { background: palette(base); border: 1px solid %1; border-radius: 8px; }")
            .arg(color(themeColorBorder())));
    auto* layout = new QVBoxLayout(wrap);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);

    m_input = new QTextEdit(wrap);
    m_input->setPlaceholderText(QStringLiteral("继续追问,或描述新问题... (Enter 发送,Shift+Enter 换行)"));
    m_input->setFixedHeight(60);
    m_input->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; border: none; font-size: 13px; color: %1; }")
            .arg(color(themeColorText())));
    // Brings the key presses of the box to eventFilter, where Enter sends instead of breaking the
    // line.
    m_input->installEventFilter(this);
    layout->addWidget(m_input);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* context = new QLabel(QStringLiteral("可附加来自进程 / 启动项 / 网络 / 大文件的上下文"), wrap);
    context->setStyleSheet(captionStyle());
    row->addWidget(context);
    row->addStretch(1);
    auto* keys = new QLabel(QStringLiteral("Enter 发送 · Shift+Enter 换行"), wrap);
    keys->setStyleSheet(captionStyle());
    row->addWidget(keys);
    m_sendButton = new QPushButton(kSendText, wrap);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setStyleSheet(stylesheet::accentFilledButton("6px 18px"));
    connect(m_sendButton, &QPushButton::clicked, this, &AiChatPanel::onSendClicked);
    row->addWidget(m_sendButton);
    layout->addLayout(row);
    return wrap;
}

QWidget* AiChatPanel::buildQuickDiagnosisColumn()
{
    QVBoxLayout* layout = nullptr;
    QWidget* column = newSideColumn(this, &layout);

    auto* title = new QLabel(QStringLiteral("快捷诊断"), column);
    title->setStyleSheet(columnTitleStyle());
    layout->addWidget(title);

    m_inspectionButton = new QPushButton(kInspectionText, column);
    m_inspectionButton->setCursor(Qt::PointingHandCursor);
    m_inspectionButton->setMinimumHeight(40);
    m_inspectionButton->setToolTip(
        QStringLiteral("采集实时指标 + 启动项 + 服务概览, 让 AI 出一份分档结构化报告 (不做健康分/一键清理)"));
    m_inspectionButton->setStyleSheet(stylesheet::accentFilledButton("9px 10px"));
    connect(m_inspectionButton, &QPushButton::clicked, this, &AiChatPanel::runInspection);
    layout->addWidget(m_inspectionButton);

    for (const Preset& preset : kPresets) {
        auto* button = new QPushButton(QString::fromUtf8(preset.title), column);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(42);
        button->setStyleSheet(stylesheet::suggestionButton());
        // Copied into the lambda below, which outlives the loop.
        const QString prompt = QString::fromUtf8(preset.prompt);
        connect(button, &QPushButton::clicked, this, [this, prompt] { fillInputWithPreset(prompt); });
        layout->addWidget(button);
    }
    layout->addStretch(1);

    auto* note = new QLabel(QStringLiteral("AI 建议会说明原因,不会做一键清理式结论。"), column);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; line-height: 130%; background: transparent;")
                            .arg(color(themeColorTextSecondary())));
    layout->addWidget(note);
    return column;
}

// ---- profile -------------------------------------------------------------------------------

void AiChatPanel::onProfileChanged()
{
    const std::optional<AiProfile> profile = AiProfileService::instance().activeProfile();
    if (!profile) {
        // The pending pair is left alone here, so a prompt that opened the settings is still
        // waiting when a profile appears.
        m_pages->setCurrentIndex(m_emptyPageIndex);
        return;
    }
    m_pages->setCurrentIndex(m_chatPageIndex);
    m_profileBadge->setText(profile->model + QStringLiteral("  ▾"));
    // A blank base URL means the provider's default address, which the tool tip then spells out.
    const QString base =
        profile->baseUrl.trimmed().isEmpty() ? defaultBaseUrl(profile->provider) : profile->baseUrl.trimmed();
    // The base can come from an imported share text: as plain text it can add no markup.
    m_profileBadge->setToolTip(Qt::convertFromPlainText(
        QStringLiteral("Provider: %1  ·  Base: %2\n点击切换 / 管理模型").arg(providerWord(profile->provider), base)));
    refreshProfileMenu();

    // Sends what sendPrompt stored when no profile was active. While a request runs the pair
    // stays, and onRequestFinished sends it.
    if (!m_pendingPrompt.trimmed().isEmpty() && !AiService::instance().isBusy())
        sendPendingPair();
}

// Rebuilds the whole menu instead of patching it: clear deletes the menu's own actions together
// with their connections, so no entry remains for a profile that is gone.
void AiChatPanel::refreshProfileMenu()
{
    QMenu* menu = m_profileBadge->menu();
    if (!menu)
        return;
    menu->clear();
    AiProfileService& store = AiProfileService::instance();
    const QList<AiProfile> profiles = store.profiles();
    const QString activeId = store.activeProfileId();
    for (const AiProfile& profile : profiles) {
        QString text = profile.name.trimmed();
        if (text.isEmpty())
            text = providerWord(profile.provider);
        // The model is added only when it says something new: name "Work" with model "m1" reads
        // "Work  ·  m1", while a profile named "m1" stays "m1".
        if (!profile.model.isEmpty() && profile.model != text)
            text += QStringLiteral("  ·  %1").arg(profile.model);
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(profile.id == activeId);
        // Copied, since the profile list is local and gone by the time the entry is clicked.
        const QString id = profile.id;
        connect(action, &QAction::triggered, this, [id] { AiProfileService::instance().setActiveProfile(id); });
    }
    if (!profiles.isEmpty())
        menu->addSeparator();
    connect(menu->addAction(QStringLiteral("AI 设置…")), &QAction::triggered, this,
            &AiChatPanel::openAiSettingsRequested);
}

// ---- sending -------------------------------------------------------------------------------

bool AiChatPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and the keypad's Enter both send; with Shift the event goes on to the editor,
        // which breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            onSendClicked();
            // Swallowed even when onSendClicked did nothing, for empty text or a busy service, so
            // no stray line break gets into the box.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sends typed text, which is the same for the model and the screen. While a request runs it
// returns before the clear, so the draft stays in the box.
void AiChatPanel::onSendClicked()
{
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty() || AiService::instance().isBusy())
        return;
    // The bubble comes first, so that whatever the request adds, such as the thinking row, lands
    // below the question.
    addUserBubble(text);
    m_input->clear();
    // m_history is passed before the question is appended: the question travels as the first
    // argument and would otherwise be in both.
    AiService::instance().chat(text, m_history, QString());
    m_history.append({kUserRole, text});
    m_transcript.append({kUserRole, text});
    commitSession();
    updateCopyButtons();
}

// Entry point for prompts the user did not type, such as the inspection and explain. The view is
// what the conversation shows, the prompt what the model gets. A blank prompt is ignored; a blank
// view becomes the first 48 characters of the prompt.
void AiChatPanel::sendPrompt(const QString& view, const QString& prompt)
{
    const QString trimmedPrompt = prompt.trimmed();
    if (trimmedPrompt.isEmpty())
        return;
    QString viewText = view.trimmed();
    if (viewText.isEmpty())
        viewText = trimmedPrompt.left(kViewFallbackLength);
    if (AiProfileService::instance().hasActiveProfile()) {
        startChat(viewText, trimmedPrompt);
        return;
    }
    // Kept until onProfileChanged finds a profile. There is one slot, so a later prompt replaces
    // an earlier one.
    m_pendingView = viewText;
    m_pendingPrompt = trimmedPrompt;
    emit openAiSettingsRequested();
}

// Sends at once or, while a request runs, parks the pair for onRequestFinished. The two lists
// differ from here on: the prompt goes to m_history and the view to m_transcript, one entry each,
// so that their indexes still match.
void AiChatPanel::startChat(const QString& view, const QString& prompt)
{
    if (AiService::instance().isBusy()) {
        m_pendingView = view;
        m_pendingPrompt = prompt;
        return;
    }
    addUserBubble(view);
    AiService::instance().chat(prompt, m_history, QString());
    m_history.append({kUserRole, prompt});
    m_transcript.append({kUserRole, view});
    commitSession();
    updateCopyButtons();
}

void AiChatPanel::sendPendingPair()
{
    // Emptied before startChat runs, because startChat stores the pair again if the service is
    // busy; clearing afterwards would lose it.
    const QString view = std::exchange(m_pendingView, QString());
    const QString prompt = std::exchange(m_pendingPrompt, QString());
    startChat(view, prompt);
}

void AiChatPanel::onRequestStarted()
{
    // Disabling the button alone would not stop Enter, which calls onSendClicked directly; the
    // isBusy check there does.
    m_sendButton->setEnabled(false);
    m_sendButton->setText(QStringLiteral("思考中…"));
    showThinkingBubble();
    updateCopyButtons();
}

void AiChatPanel::onRequestFinished()
{
    m_sendButton->setEnabled(true);
    m_sendButton->setText(kSendText);
    // Does nothing if a reply or a failure has already removed the row; it covers a request that
    // ends with neither.
    stopThinking();
    updateCopyButtons();
    // Comes last, after the button and the thinking row are reset, since startChat can begin the
    // next request right here and set them again.
    if (!m_pendingPrompt.trimmed().isEmpty() && AiProfileService::instance().hasActiveProfile())
        sendPendingPair();
}

// The thinking row goes first so that the answer takes its place. The answer is stored alike in
// both lists, as the model's context and the screen share it, and m_lastReply keeps it for the
// copy button.
void AiChatPanel::onChatReply(QString assistantText)
{
    stopThinking();
    addAssistantBubble(assistantText);
    m_history.append({QStringLiteral("assistant"), assistantText});
    m_transcript.append({QStringLiteral("assistant"), assistantText});
    m_lastReply = assistantText;
    commitSession();
    updateCopyButtons();
}

// The failure line goes to the message area and not to m_transcript, so it is neither saved nor
// shown again after a switch of conversation.
void AiChatPanel::onChatFailed(QString reason)
{
    stopThinking();
    addFailureLine(reason);
}

// ---- copying -------------------------------------------------------------------------------

void AiChatPanel::onCopyLastReplyClicked()
{
    const QString reply = m_lastReply.trimmed();
    if (reply.isEmpty())
        return;
    QApplication::clipboard()->setText(reply);
    addNote(QStringLiteral("已复制最近一条 AI 回复。"));
}

void AiChatPanel::onCopyConversationClicked()
{
    if (m_history.isEmpty())
        return;
    QStringList blocks;
    // Reads m_history, so an inspection is copied with the full prompt that was sent and not with
    // the short line on screen. Role and text go in through one arg call, which leaves a %1 inside
    // a message untouched; a second call would replace it.
    for (const ChatMessage& message : std::as_const(m_history))
        blocks.append(
            QStringLiteral("[%1]\n%2")
                .arg(message.role == QLatin1String("assistant") ? QStringLiteral("AI") : QStringLiteral("用户"),
                     message.content.trimmed()));
    QApplication::clipboard()->setText(blocks.join(QStringLiteral("\n\n")));
    addNote(QStringLiteral("已复制当前会话。"));
}

// Call it after a change to m_history, m_lastReply or the busy state; the buttons do not follow
// these by themselves.
void AiChatPanel::updateCopyButtons()
{
    const bool idle = !AiService::instance().isBusy();
    m_copyReplyButton->setEnabled(idle && !m_lastReply.trimmed().isEmpty());
    m_copyConversationButton->setEnabled(idle && !m_history.isEmpty());
}

// ---- sessions ------------------------------------------------------------------------------

void AiChatPanel::loadSessions()
{
    int nextId = 1;
    QString problem;
    const QList<ChatSession> stored = ChatSessionStore::load(nextId, &problem);
    m_sessions.clear();
    for (const ChatSession& session : stored) {
        // A stored turn is split into the two lists again, content for the model and view for the
        // screen; saveSessions joins them the same way.
        SessionEntry entry{session.id, session.title, session.updatedAt, {}, {}};
        for (const ChatTurn& turn : session.turns) {
            entry.history.append({turn.role, turn.content});
            entry.transcript.append({turn.role, turn.view});
        }
        m_sessions.append(entry);
    }
    // Ids have to be positive: 0 is what a list item without an id yields, and -1 means that no
    // stored conversation is open.
    m_nextSessionId = nextId > 0 ? nextId : 1;
    rebuildSessionList();
    // Said once: a damaged file has been moved aside and is not met again by the next load.
    if (!problem.isEmpty()) {
        addNote(problem);
        // addNote went through appendChatRow, which takes the hint away; the area holds no
        // conversation yet, so the hint comes back beneath the note.
        showHint();
    }
}

// Writes the open conversation into m_sessions and on to the store. A new conversation gets its
// entry with its first turn; one without turns adds none.
void AiChatPanel::commitSession()
{
    if (m_history.isEmpty())
        return;
    QString title;
    for (const ChatMessage& turn : std::as_const(m_transcript)) {
        if (turn.role == kUserRole) {
            // Taken from the text on screen, so an inspection is titled by its short line.
            // simplified turns line breaks and runs of spaces into single spaces, which gives a
            // title of one line.
            title = turn.content.simplified();
            break;
        }
    }
    if (title.isEmpty())
        title = kNewSessionTitle;

    // An id that is no longer in the list gives -1 as well, and the conversation then gets a new
    // entry.
    const int index = m_currentSessionId < 0 ? -1 : indexOfSession(m_currentSessionId);
    if (index < 0) {
        // The new entry stands at the front, so the trimming below takes others off the end and
        // leaves the open conversation: at 50 entries this makes 51, and the last one goes.
        m_sessions.prepend({m_nextSessionId++, title, QDateTime::currentDateTime(), m_history, m_transcript});
        m_currentSessionId = m_sessions.first().id;
        while (m_sessions.size() > kMaxSessions)
            m_sessions.removeLast();
    } else {
        // In place: the list keeps the order of creation, and a title once set (or renamed) stays.
        SessionEntry& session = m_sessions[index];
        session.history = m_history;
        session.transcript = m_transcript;
        session.updatedAt = QDateTime::currentDateTime();
        if (session.title.isEmpty())
            session.title = title;
    }
    rebuildSessionList();
    saveSessions();
}

void AiChatPanel::saveSessions()
{
    QList<ChatSession> stored;
    stored.reserve(m_sessions.size());
    for (const SessionEntry& entry : std::as_const(m_sessions)) {
        ChatSession session{entry.id, entry.title, entry.updatedAt, {}};
        // The shorter list sets the count, so no index runs past an end if the lists should differ
        // in length; turns beyond it are not stored.
        const qsizetype turns = std::min(entry.history.size(), entry.transcript.size());
        for (qsizetype i = 0; i < turns; ++i)
            session.turns.append(
                {entry.history.at(i).role, entry.history.at(i).content, entry.transcript.at(i).content});
        stored.append(session);
    }
    ChatSessionStore::save(stored);
}

// Gives -1 for an unknown id. An index holds only until the list next changes, so keep the id and
// look it up again.
int AiChatPanel::indexOfSession(int id) const
{
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions.at(i).id == id)
            return int(i);
    }
    return -1;
}

// Built without a parent: rebuildSessionList passes the row to setItemWidget, which hands it over
// to the list.
QWidget* AiChatPanel::newSessionRow(const SessionEntry& session) const
{
    auto* row = new QWidget;
    // The list paints hover and selection under the row; the panel's own background must not cover them.
    row->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(10, 7, 8, 7);
    layout->setSpacing(3);

    auto* title = new QLabel(row);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color:%1; font-size:12px; font-weight:400; background:transparent;")
                             .arg(color(themeColorText())));
    // The metrics below need the 12-pixel font of the style sheet, which is in force once the
    // label is polished.
    title->ensurePolished();
    const QString fullTitle = session.title.isEmpty() ? kNewSessionTitle : session.title;
    title->setText(title->fontMetrics().elidedText(fullTitle, Qt::ElideRight, kSessionTitleWidth));
    layout->addWidget(title);

    // A round is counted by its question, answered or not: three questions and two answers give 3.
    const auto userTurns = std::count_if(session.transcript.cbegin(), session.transcript.cend(),
                                         [](const ChatMessage& turn) { return turn.role == kUserRole; });
    auto* time =
        new QLabel(QStringLiteral("%1 · %2 轮")
                       .arg(session.updatedAt.toString(QStringLiteral("MM-dd HH:mm")), QString::number(userTurns)),
                   row);
    time->setStyleSheet(
        QStringLiteral("color:%1; font-size:11px; background:transparent;").arg(color(themeColorTextTertiary())));
    layout->addWidget(time);
    return row;
}

void AiChatPanel::rebuildSessionList()
{
    if (!m_sessionList)
        return;
    // Deletes the items with their row widgets, so item pointers taken before this call are dead
    // after it.
    m_sessionList->clear();
    if (m_sessions.isEmpty()) {
        auto* placeholder = new QListWidgetItem(QStringLiteral("历史会话会显示在这里"), m_sessionList);
        // Without flags it cannot be selected, and as it carries no id, onSessionActivated reads 0
        // from it and stops.
        placeholder->setFlags(Qt::NoItemFlags);
        placeholder->setForeground(QColor(QString::fromLatin1(themeColorTextTertiary())));
        return;
    }
    for (const SessionEntry& session : std::as_const(m_sessions)) {
        QWidget* row = newSessionRow(session);
        auto* item = new QListWidgetItem(m_sessionList);
        item->setData(Qt::UserRole, session.id);
        item->setToolTip(session.title.isEmpty() ? kNewSessionTitle : session.title);
        // The item has no text of its own, so its height has to come from the row widget laid over
        // it.
        item->setSizeHint(row->sizeHint());
        m_sessionList->setItemWidget(item, row);
        if (session.id == m_currentSessionId)
            m_sessionList->setCurrentItem(item);
    }
}

// Refused while a request runs, because onChatReply appends to whatever m_history holds by then
// and the answer would land in the new conversation. The old one needs no saving here:
// commitSession ran after its last turn.
void AiChatPanel::startNewSession()
{
    if (AiService::instance().isBusy())
        return;
    m_history.clear();
    m_transcript.clear();
    // Makes the next commitSession create an entry; until the first question nothing is stored.
    m_currentSessionId = -1;
    m_lastReply.clear();
    // A prompt that is still waiting belonged to the conversation being left.
    m_pendingView.clear();
    m_pendingPrompt.clear();
    clearChatArea();
    showHint();
    rebuildSessionList();
    updateCopyButtons();
    m_input->setFocus();
}

void AiChatPanel::onSessionActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    // Read before any rebuild, which deletes the item.
    const int id = item->data(Qt::UserRole).toInt();
    if (id <= 0)
        return;
    if (AiService::instance().isBusy()) {
        rebuildSessionList(); // the selection goes back to the conversation in flight
        return;
    }
    activateSession(id);
}

// Makes a stored conversation the open one. The caller must see to it that no request is running,
// since its answer would be appended to the lists loaded here. The id already open and an unknown
// id change nothing.
void AiChatPanel::activateSession(int id)
{
    const int index = indexOfSession(id);
    if (id == m_currentSessionId || index < 0)
        return;
    m_currentSessionId = id;
    m_history = m_sessions.at(index).history;
    m_transcript = m_sessions.at(index).transcript;
    m_lastReply.clear();
    // Searched from the end, so the first hit is the latest answer; with none, m_lastReply stays
    // empty and its copy button off.
    for (auto turn = m_transcript.crbegin(); turn != m_transcript.crend(); ++turn) {
        if (turn->role == QLatin1String("assistant")) {
            m_lastReply = turn->content;
            break;
        }
    }
    m_pendingView.clear();
    m_pendingPrompt.clear();
    rebuildChatArea();
    rebuildSessionList();
    updateCopyButtons();
}

// Draws from m_transcript alone, so earlier notes and failure lines do not come back. A role other
// than user is shown as an answer.
void AiChatPanel::rebuildChatArea()
{
    clearChatArea();
    for (const ChatMessage& turn : std::as_const(m_transcript)) {
        if (turn.role == kUserRole)
            addUserBubble(turn.content);
        else
            addAssistantBubble(turn.content);
    }
    if (m_transcript.isEmpty())
        showHint();
}

void AiChatPanel::onSessionContextMenu(QPoint pos)
{
    // The position is in viewport coordinates, as itemAt expects, so the viewport also does the
    // mapping to the screen below.
    QListWidgetItem* item = m_sessionList->itemAt(pos);
    const int id = item ? item->data(Qt::UserRole).toInt() : 0;
    if (id <= 0)
        return;
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("重命名…"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    // exec runs its own event loop and the list may be rebuilt meanwhile, so only the id is used
    // afterwards. Closing the menu without a choice gives null, which matches neither action.
    QAction* chosen = menu.exec(m_sessionList->viewport()->mapToGlobal(pos));
    if (chosen == rename)
        renameSession(id);
    else if (chosen == remove)
        deleteSession(id);
}

void AiChatPanel::renameSession(int id)
{
    if (indexOfSession(id) < 0)
        return;
    bool accepted = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("重命名会话"), QStringLiteral("新标题:"),
                                               QLineEdit::Normal, m_sessions.at(indexOfSession(id)).title, &accepted)
                             .trimmed();
    // The dialog ran its own event loop: the session may be gone by now.
    const int index = indexOfSession(id);
    if (!accepted || text.isEmpty() || index < 0)
        return;
    // commitSession fills only an empty title, so the new one survives later turns.
    m_sessions[index].title = text;
    rebuildSessionList();
    saveSessions();
}

void AiChatPanel::deleteSession(int id)
{
    const int index = indexOfSession(id);
    if (index < 0)
        return;
    m_sessions.removeAt(index);
    // The two lists and the chat area belong to the open conversation, so removing another one
    // leaves them as they are. With the id back at -1 the next commit makes a new entry.
    if (id == m_currentSessionId) {
        m_history.clear();
        m_transcript.clear();
        m_currentSessionId = -1;
        m_lastReply.clear();
        clearChatArea();
        showHint();
        updateCopyButtons();
    }
    rebuildSessionList();
    saveSessions();
}

// ---- inspection, presets and explain actions -----------------------------------------------

void AiChatPanel::runInspection()
{
    if (m_inspectionRunning)
        return;
    m_inspectionRunning = true;
    m_inspectionButton->setEnabled(false);
    m_inspectionButton->setText(QStringLiteral("采集中…"));
    // The counts are collected on a pool thread, so the window stays responsive, and the watcher
    // reports the end to onInspectionCollected. The flag set above stops a second start, which
    // would replace the watched future.
    m_inspectionWatcher.setFuture(QtConcurrent::run(collectHealthCheckCounts));
}

void AiChatPanel::onInspectionCollected()
{
    m_inspectionRunning = false;
    m_inspectionButton->setEnabled(true);
    m_inspectionButton->setText(kInspectionText);
    const InspectionExtras extras = m_inspectionWatcher.result();
    // The monitor's last sample is read here, after the counts are in, and not at the click.
    // sendPrompt may still hold the prompt back for a busy service or a missing profile.
    sendPrompt(kInspectionText, inspectionPrompt(inspectionSnapshotText(extras)));
}

QString AiChatPanel::systemSnapshotText()
{
    // The qualifier picks the free function: the member of the same name hides it, and an
    // unqualified call with this argument would not compile.
    return tamberlode::systemSnapshotText(MonitorService::instance().lastSample());
}

QString AiChatPanel::inspectionSnapshotText(const InspectionExtras& extras)
{
    return tamberlode::inspectionSnapshotText(MonitorService::instance().lastSample(), extras);
}

void AiChatPanel::fillInputWithPreset(const QString& prompt)
{
    // Replaces whatever is in the box and sends nothing, so the text can be edited first. Sending
    // then goes through onSendClicked, so the bubble shows the prompt and the snapshot in full.
    m_input->setPlainText(QStringLiteral("%1\n\n当前系统快照:\n%2").arg(prompt, systemSnapshotText()));
    m_input->setFocus();
}

// An empty request does nothing, so the caller need not test it first.
void AiChatPanel::explain(const std::optional<PromptRequest>& request)
{
    if (request)
        sendPrompt(request->view, request->prompt);
}

// ---- message area --------------------------------------------------------------------------

void AiChatPanel::appendChatRow(QWidget* row)
{
    if (!m_messageLayout || !row)
        return;
    removeHint();
    // Just before the closing stretch: with two rows the count is 3 and the new row goes to index
    // 2.
    m_messageLayout->insertWidget(std::max(m_messageLayout->count() - 1, 0), row);
}

void AiChatPanel::scrollToBottom()
{
    if (!m_messageArea || !m_messageArea->verticalScrollBar())
        return;
    // Follows new content even if the reader had scrolled up. The bar learns its new maximum only
    // when the layout has run, so the jump waits for the event loop; growth after that is caught
    // by the rangeChanged handler.
    m_stickToBottom = true;
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = m_messageArea->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

// Answers and the thinking row share this frame. The bubble comes back through the argument
// without a layout, which the caller has to add.
QWidget* AiChatPanel::newBubbleRow(QFrame** bubble)
{
    auto* row = new QWidget(m_messageContainer);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(newAvatarLabel(assistantAvatarPixmap(), row), 0, Qt::AlignTop);
    *bubble = new QFrame(row);
    (*bubble)->setObjectName(QStringLiteral("asst-bubble"));
    (*bubble)->setAttribute(Qt::WA_StyledBackground);
    (*bubble)->setStyleSheet(bubbleFrameStyle());
    layout->addWidget(*bubble, 0, Qt::AlignTop);
    // Keeps the bubble at the left; addUserBubble puts its stretch first and so sits at the right.
    layout->addStretch(1);
    return row;
}

void AiChatPanel::addUserBubble(const QString& text)
{
    if (!m_messageContainer)
        return;
    auto* row = new QWidget(m_messageContainer);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* bubble = new QLabel(row);
    // Typed text may look like markup; as plain text it is shown literally.
    bubble->setTextFormat(Qt::PlainText);
    bubble->setText(text);
    bubble->setWordWrap(true);
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bubble->setStyleSheet(QStringLiteral("background:%1; color:white; border-radius:10px; padding:8px 12px;")
                              .arg(color(themeColorAccent())));
    // 24 is the padding of 12 on either side, so the bubble is at most 380 + 24 = 404 wide.
    fitBubbleWidth(bubble, text, 24, 380);
    layout->addWidget(bubble, 0, Qt::AlignTop);
    layout->addWidget(newAvatarLabel(userAvatarPixmap(), row), 0, Qt::AlignTop);
    appendChatRow(row);
    scrollToBottom();
}

void AiChatPanel::addAssistantBubble(const QString& text)
{
    if (!m_messageContainer)
        return;
    QFrame* bubble = nullptr;
    QWidget* row = newBubbleRow(&bubble);
    auto* layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(12, 9, 14, 9);
    layout->setSpacing(0);
    auto* reply = new ReplyView(text, bubble);
    reply->setStyleSheet(
        QStringLiteral("border:none; background:transparent; color:%1; font-size:13px;").arg(color(themeColorText())));
    // Measured after the style sheet has set the 13-pixel font. 26 matches the bubble's margins of
    // 12 and 14, and the result is at most 486.
    reply->setContentWidth(fittedBubbleWidth(reply, text, 26, 460));
    layout->addWidget(reply);
    appendChatRow(row);
    // clearChatArea empties the feed again before it queues these views for deletion.
    m_replyFeed.add(reply);
    scrollToBottom();
}

// The line has no turn behind it in either list, so it is gone once the area is rebuilt.
void AiChatPanel::addStatusLine(const QString& text, const char* textColor, const char* padding)
{
    if (!m_messageContainer)
        return;
    auto* line = new QLabel(m_messageContainer);
    // A failure reason can carry the server's own message: never read as markup.
    line->setTextFormat(Qt::PlainText);
    line->setText(text);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(
        QStringLiteral("color:%1; font-size:12px; padding:%2;").arg(color(textColor), QLatin1String(padding)));
    appendChatRow(line);
    scrollToBottom();
}

void AiChatPanel::addFailureLine(const QString& reason)
{
    addStatusLine(QStringLiteral("⚠ %1").arg(reason), themeColorDanger(), "4px 8px");
}

void AiChatPanel::addNote(const QString& text)
{
    addStatusLine(text, themeColorTextTertiary(), "2px 8px");
}

void AiChatPanel::showThinkingBubble()
{
    // One row at a time: a second one would overwrite m_thinkingRow, and stopThinking could no
    // longer remove the first.
    if (!m_messageContainer || m_thinkingRow)
        return;
    QFrame* bubble = nullptr;
    QWidget* row = newBubbleRow(&bubble);
    auto* layout = new QHBoxLayout(bubble);
    layout->setContentsMargins(12, 8, 14, 8);
    auto* label = new QLabel(QStringLiteral("正在思考 ·"), bubble);
    label->setStyleSheet(QStringLiteral("border:none; background:transparent; color:%1; font-size:13px;")
                             .arg(color(themeColorTextSecondary())));
    layout->addWidget(label);
    appendChatRow(row);
    m_thinkingRow = row;
    m_thinkingLabel = label;
    // Made on first use and kept for later requests, so the tick is connected once.
    if (!m_thinkingTimer) {
        m_thinkingTimer = new QTimer(this);
        connect(m_thinkingTimer, &QTimer::timeout, this, &AiChatPanel::onThinkingTick);
    }
    m_thinkingDots = 1;
    m_thinkingTimer->start(400);
    scrollToBottom();
}

void AiChatPanel::onThinkingTick()
{
    if (!m_thinkingLabel)
        return;
    // Runs 1, 2, 3, 1: 1 % 3 + 1 = 2, 2 % 3 + 1 = 3, 3 % 3 + 1 = 1. The label starts with one dot
    // to match the initial 1.
    m_thinkingDots = m_thinkingDots % 3 + 1;
    m_thinkingLabel->setText(QStringLiteral("正在思考 %1").arg(QString(m_thinkingDots, QChar(0x00B7))));
}

// May be called again when nothing is shown; a reply, a failure, the end of a request and clearing
// the area all come through here.
void AiChatPanel::stopThinking()
{
    if (m_thinkingTimer)
        m_thinkingTimer->stop();
    m_thinkingDots = 0;
    // The label is a child of the row and goes with it; onThinkingTick checks this pointer before
    // it writes.
    m_thinkingLabel = nullptr;
    if (m_thinkingRow) {
        // Taken out of the layout at once, since deleteLater acts only when control is back in the
        // event loop and new rows are placed by the item count before that.
        m_messageLayout->removeWidget(m_thinkingRow);
        m_thinkingRow->deleteLater();
        m_thinkingRow = nullptr;
    }
}

void AiChatPanel::showHint()
{
    if (!m_messageLayout || m_hint)
        return;
    m_hint = new QLabel(QStringLiteral("从右侧选择快捷诊断,或在下方直接输入问题。"), m_messageContainer);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color:%1; font-size:13px; padding:48px 20px; background:transparent;")
                              .arg(color(themeColorTextTertiary())));
    // Not done through appendChatRow: that calls removeHint, which would take away the label just
    // stored in m_hint.
    m_messageLayout->insertWidget(std::max(m_messageLayout->count() - 1, 0), m_hint);
}

void AiChatPanel::removeHint()
{
    if (!m_hint)
        return;
    m_messageLayout->removeWidget(m_hint);
    m_hint->deleteLater();
    m_hint = nullptr;
}

void AiChatPanel::clearChatArea()
{
    if (!m_messageLayout)
        return;
    // Comes first, so that the thinking row and its pointers are gone before the loop empties the
    // layout.
    stopThinking();
    m_replyFeed.clear();
    // Only the pointer is reset; the label is still in the layout, and the loop deletes it with
    // the other rows.
    m_hint = nullptr;
    while (m_messageLayout->count() > 1) {
        // takeAt hands over the layout item, which is deleted here; the widget is separate from it
        // and needs its own deleteLater.
        QLayoutItem* item = m_messageLayout->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// ---- visibility ----------------------------------------------------------------------------

void AiChatPanel::shown()
{
    // Holds the monitor whose last sample the snapshots read; the release in hidden gives this
    // hold back, so the two calls have to come in pairs.
    MonitorService::instance().acquire();
}

void AiChatPanel::hidden()
{
    MonitorService::instance().release();
}

} // namespace tamberlode
