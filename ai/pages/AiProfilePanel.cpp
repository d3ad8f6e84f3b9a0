/*
 * Shows the stored AI profiles as a column of cards under a header and lets the user activate,
 * test, share, edit, delete or import them. The data lives in AiProfileService: the actions change
 * it there, and its profileChanged signal makes the page throw away its cards and build new ones,
 * so no action patches a card by hand. A connection test is the exception, since it writes its
 * result into the card that started it. The m_testing flag therefore holds back rebuilds from
 * before the tested profile is stored until the reply arrives, and it also keeps a second test
 * from starting.
 */
#include "ai/pages/AiProfilePanel.h"

#include "ai/AiProfileService.h"
#include "ai/AiService.h"
#include "ai/pages/ProfileConnectionTest.h"
#include "ai/pages/ProfileEditDialog.h"
#include "gui/ButtonSheets.h"
#include "gui/GuardedMessageBox.h"
#include "gui/IconHelper.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// How long the success line of a test stays readable before the rebuild replaces its card.
constexpr int kRefreshAfterSuccessMs = 1500;
const QString kPasteTitle = QStringLiteral("粘贴导入");
const QString kShareTitle = QStringLiteral("分享配置");

// Windows leaves content carrying this format out of clipboard monitors and its history.
const QString kExcludeFromMonitors = QStringLiteral("ExcludeClipboardContentFromMonitorProcessing");
// Linux clipboard managers (and this program's history) skip content marked as a secret.
const QString kPasswordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

// Both pointers refer to string literals, which live as long as the program, so the struct can be
// copied freely and owns nothing.
struct BadgeColors {
    const char* background;
    const char* foreground;
};

// Picks the pair for the theme in force at the time of the call. A card keeps the colours it was
// built with until the next rebuild.
BadgeColors providerBadgeColors(AiProvider provider)
{
    const bool dark = themeIsDark();
    if (provider == AiProvider::Anthropic)
        return dark ? BadgeColors{"#3B2A5C", "#C4B5FD"} : BadgeColors{"#F3E8FF", "#7C3AED"};
    return dark ? BadgeColors{"#173A54", "#7DD3FC"} : BadgeColors{"#E0F2FE", "#0284C7"};
}

// Stands in as the card's title when a profile's name is blank.
QString providerWord(AiProvider provider)
{
    return provider == AiProvider::OpenAiCompatible ? QStringLiteral("openai_compatible") : QStringLiteral("anthropic");
}

QPushButton* makeButton(const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Profile values are shown as they are: an imported share text may hold markup.
QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// The explicit direction controls (embeddings, overrides, isolates) would turn the rest of a name
// round, so that a card shows another name than the one stored; each is shown as a mark.
QString withVisibleDirectionMarks(const QString& text)
{
    QString shown;
    // Only a starting size; each replaced control makes the text seven characters longer.
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
            shown += QStringLiteral("<U+%1>").arg(int(code), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

// A blank model is still shown, as a placeholder, while a blank base URL drops its whole part.
// Model " m1 " without a base gives "model: m1".
QString infoLine(const AiProfile& profile)
{
    const QString model = profile.model.trimmed();
    QString line = QStringLiteral("model: %1").arg(model.isEmpty() ? QStringLiteral("(未设)") : model);
    const QString base = profile.baseUrl.trimmed();
    if (!base.isEmpty())
        line += QStringLiteral("  ·  base: %1").arg(base);
    return line;
}

// The condition for both testing and sharing. Values of only whitespace count as missing, and the
// base URL is not required.
bool isComplete(const AiProfile& profile)
{
    return !profile.apiKey.trimmed().isEmpty() && !profile.model.trimmed().isEmpty();
}

} // namespace

QLabel* makeBadge(const QString& text, const char* background, const char* foreground, QWidget* parent)
{
    auto* badge = new QLabel(text, parent);
    // The arguments swap places here: this function takes the background first, stylesheet::chip
    // the foreground first. The weight is appended as one more declaration to the chip's style.
    badge->setStyleSheet(stylesheet::chip(foreground, background) + QStringLiteral(" font-weight: 500;"));
    return badge;
}

AiProfilePanel::AiProfilePanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aiProfilePanel"));
    // The id selector limits the rule to this widget; without it, the transparent background would
    // also reach the child widgets. It must match the object name set above.
    setStyleSheet(QStringLiteral("#aiProfilePanel { background: transparent; }"));
    buildUi();
    // Has to follow buildUi, which creates the layout the cards go into; before that, refreshCards
    // returns without doing anything.
    refreshCards();
    connect(&AiProfileService::instance(), &AiProfileService::profileChanged, this, [this] {
        // A card test stores its profile first; its card must outlive that change.
        if (!m_testing)
            refreshCards();
    });
}

// The AiService instance is shared, so a request is cancelled only when this page has a test
// waiting. Cancelling unconditionally could stop a request started elsewhere.
AiProfilePanel::~AiProfilePanel()
{
    if (m_testing)
        AiService::instance().cancel();
}

void AiProfilePanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("hdr-card"));
    header->setStyleSheet(stylesheet::card(QStringLiteral("hdr-card")));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(18, 15, 18, 15);
    headerLayout->setSpacing(14);

    auto* text = new QVBoxLayout;
    text->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* icon = new QLabel(header);
    icon->setPixmap(IconHelper::pixmap(QStringLiteral("app/sparkles.svg"), QColor(0x7C, 0x3A, 0xED), 18));
    icon->setFixedSize(18, 18);
    icon->setScaledContents(true);
    titleRow->addWidget(icon, 0, Qt::AlignVCenter);
    auto* title = new QLabel(QStringLiteral("AI 模型配置"), header);
    title->setStyleSheet(stylesheet::label(themeColorText(), 15, 600));
    titleRow->addWidget(title);
    titleRow->addStretch();
    text->addLayout(titleRow);
    auto* subtitle = new QLabel(
        QStringLiteral("支持 Anthropic + OpenAI 兼容 (DeepSeek / Groq / 月之暗面 / 智谱 / 本地 vLLM …); "
                       "选择预设自动预填端点与模型。API Key 经 Windows DPAPI 加密绑当前用户帐号,明文绝不入库。"),
        header);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 11));
    text->addWidget(subtitle);
    // The stretch of 1 gives the spare width to the wrapping text, and the buttons keep their
    // natural size.
    headerLayout->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* paste = makeButton(QStringLiteral("粘贴导入"), outlineButtonStyle(), header);
    paste->setToolTip(
        QStringLiteral("从剪贴板导入 ai.profile 分享文本 (同系列工具导出的 ai.profile v1 分享文本也可直接粘贴)"));
    connect(paste, &QPushButton::clicked, this, &AiProfilePanel::pasteImport);
    buttons->addWidget(paste);
    QPushButton* create = makeButton(QStringLiteral("＋ 新建配置"), primaryButtonStyle(), header);
    connect(create, &QPushButton::clicked, this, [this] { openEditor(QString()); });
    buttons->addWidget(create);
    headerLayout->addLayout(buttons);
    layout->addWidget(header);

    // The cards get a layout of their own so that refreshCards can empty it without touching the
    // header.
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(10);
    layout->addLayout(m_cardsLayout);
}

// Rebuilds the whole column from the store: remove every old entry, then add a card per profile,
// or the hint when there are none. Any result line shown on an old card is lost.
void AiProfilePanel::refreshCards()
{
    if (!m_cardsLayout)
        return;
    while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
        // Deletion is deferred because a rebuild can be triggered from the click handler of a
        // button on that very card, which must survive until the handler returns. The layout item
        // is a separate object that takeAt hands over, so it is deleted on its own.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const AiProfileService& store = AiProfileService::instance();
    const QList<AiProfile> profiles = store.profiles();
    const QString activeId = store.activeProfileId();
    for (const AiProfile& profile : profiles)
        m_cardsLayout->addWidget(buildCard(profile, profile.id == activeId));
    if (profiles.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("还没有配置。点右上角「＋ 新建配置」添加一个 AI 模型 —— 国产厂商 "
                                                "(DeepSeek / Kimi / 智谱) 选预设后只需填 API Key。"),
                                 this);
        empty->setObjectName(QStringLiteral("emptyState"));
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; padding: 32px 20px; background: transparent;")
                                 .arg(QLatin1String(themeColorTextTertiary())));
        m_cardsLayout->addWidget(empty);
    }
}

// Builds one card from a snapshot of the profile. The card does not follow later changes by
// itself; it is replaced at the next refresh.
QWidget* AiProfilePanel::buildCard(const AiProfile& profile, bool isActive)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("profile-card"));
    card->setStyleSheet(stylesheet::card(QStringLiteral("profile-card")));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    // The trimmed name decides whether there is one to show, so a name of spaces falls back to the
    // provider word.
    const QString name = profile.name.trimmed();
    // Nothing caps a name's length: a long one is cut to the room beside the badges and buttons,
    // whole in its tool tip.
    QLabel* nameLabel =
        stylesheet::elidedLabel(name.isEmpty() ? providerWord(profile.provider) : withVisibleDirectionMarks(name),
                                stylesheet::label(themeColorText(), 14, 600), card);
    nameLabel->setObjectName(QStringLiteral("profileName"));
    top->addWidget(nameLabel, 0, Qt::AlignVCenter);
    const BadgeColors colors = providerBadgeColors(profile.provider);
    top->addWidget(makeBadge(profile.provider == AiProvider::Anthropic ? QStringLiteral("Anthropic")
                                                                       : QStringLiteral("OpenAI 兼容"),
                             colors.background, colors.foreground, card),
                   0, Qt::AlignVCenter);
    if (isActive)
        top->addWidget(makeBadge(QStringLiteral("☆ 使用中"), themeColorSuccessSoft(), themeColorSuccess(), card), 0,
                       Qt::AlignVCenter);
    // The stretch pushes the buttons added after it to the right edge.
    top->addStretch(1);

    // The handlers outlive this call, while `profile` is only a reference into the caller's list,
    // so they capture copies. Activate, edit and delete need just the id and let the store look up
    // the rest; share and test take the whole profile as the card shows it.
    const QString id = profile.id;
    if (!isActive) {
        QPushButton* activate = makeButton(QStringLiteral("激活"), stylesheet::linkButton(themeColorAccent()), card);
        connect(activate, &QPushButton::clicked, this, [this, id] { activateProfile(id); });
        top->addWidget(activate);
    }
    QPushButton* test = makeButton(QStringLiteral("测试"), stylesheet::linkButton(themeColorTextSecondary()), card);
    top->addWidget(test);
    QPushButton* share = makeButton(QStringLiteral("分享"), stylesheet::linkButton(themeColorTextSecondary()), card);
    connect(share, &QPushButton::clicked, this, [this, profile] { shareProfile(profile); });
    top->addWidget(share);
    QPushButton* edit = makeButton(QStringLiteral("编辑"), stylesheet::linkButton(themeColorTextSecondary()), card);
    connect(edit, &QPushButton::clicked, this, [this, id] { openEditor(id); });
    top->addWidget(edit);
    QPushButton* remove = makeButton(QStringLiteral("删除"), stylesheet::linkButton(themeColorDanger()), card);
    connect(remove, &QPushButton::clicked, this, [this, id] { deleteProfile(id); });
    top->addWidget(remove);
    layout->addLayout(top);

    QLabel* info = plainLabel(infoLine(profile),
                              stylesheet::label(themeColorTextSecondary(), 12)
                                  + QStringLiteral(" font-family: Consolas, 'Cascadia Code', monospace;"),
                              card);
    info->setObjectName(QStringLiteral("profileInfo"));
    info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(info);

    auto* resultLabel = new QLabel(card);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    resultLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    // Unlike the info line above, this label interprets markup, so whatever is passed to it must
    // already be fit for rich text.
    resultLabel->setTextFormat(Qt::RichText);
    resultLabel->setWordWrap(true);
    resultLabel->hide();
    layout->addWidget(resultLabel);
    // Connected last because the handler needs the result label, which is created after the
    // button.
    connect(test, &QPushButton::clicked, this,
            [this, profile, resultLabel, test] { testProfile(profile, resultLabel, test); });
    return card;
}

// Nothing is redrawn here; the badge moves when the store's profileChanged leads to a rebuild.
void AiProfilePanel::activateProfile(const QString& id)
{
    AiProfileService::instance().setActiveProfile(id);
}

// Stores the profile as the active one and then sends a request, so testing a card also switches
// the profile in use, even if the connection then fails. Incomplete profiles are turned away
// before anything is stored.
void AiProfilePanel::testProfile(const AiProfile& profile, QLabel* resultLabel, QPushButton* testButton)
{
    // Only the clicked card's button is disabled during a test. The other cards' buttons stay
    // clickable, and this check makes them do nothing.
    if (m_testing)
        return;
    // Captures the label pointer by value, since the reply callback still uses this helper after
    // the function has returned.
    auto showLine = [resultLabel](const QString& line) {
        resultLabel->setText(line);
        resultLabel->show();
    };
    if (!isComplete(profile)) {
        showLine(ProfileConnectionTest::failureLine(QStringLiteral("配置不完整 (缺 API Key 或 Model)")));
        return;
    }
    // Must be set before the save: the resulting profileChanged would otherwise rebuild the cards
    // and delete the label and button used below. A failed save clears it again, or no further
    // test could start.
    m_testing = true;
    if (!AiProfileService::instance().saveActiveProfile(profile)) {
        m_testing = false;
        showLine(ProfileConnectionTest::failureLine(QStringLiteral("保存测试配置失败 (DPAPI 加密?)")));
        return;
    }
    showLine(ProfileConnectionTest::callingLine(profile));
    testButton->setEnabled(false);
    // No refresh runs while the test waits, so the card and its widgets are still there.
    ProfileConnectionTest::send(this, [this, showLine, testButton](bool succeeded, const QString& line) {
        // From here on, store changes rebuild the cards again and other cards can be tested.
        m_testing = false;
        showLine(line);
        if (!succeeded) {
            testButton->setEnabled(true);
            return;
        }
        // The badge moves to the tested profile at this refresh; until then the button stays
        // disabled, so the card that is about to go cannot start another test.
        QTimer::singleShot(kRefreshAfterSuccessMs, this, [this] {
            if (!m_testing)
                refreshCards();
        });
    });
}

// Asks for confirmation before putting the key on the clipboard in readable form; declining leaves
// the clipboard as it was.
void AiProfilePanel::shareProfile(const AiProfile& profile)
{
    if (!isComplete(profile)) {
        GuardedMessageBox::exec(this, QMessageBox::Information, kShareTitle,
                                QStringLiteral("该配置不完整 (缺 Model 或 API Key), 无法分享。"));
        return;
    }
    const QString warning =
        QStringLiteral("分享文本包含<b>明文 API Key</b>。\n\n只发给你信任的人 — 泄露等于泄露你的 AI 账号额度 / "
                       "扣费权限。\n\n确定复制到剪贴板?");
    // Rich text ignores line breaks; these are meant to be seen.
    QString shown = warning;
    // Each newline becomes one break, so a blank line in the text turns into two.
    shown.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!GuardedMessageBox::confirm(this, QMessageBox::Warning, kShareTitle, shown, Qt::RichText))
        return;
    // Text and both markers are put in one object before it is handed over, so clipboard watchers
    // never see the text without them. setMimeData takes ownership, so the object is neither
    // deleted nor changed afterwards.
    auto* content = new QMimeData;
    content->setText(QString::fromUtf8(AiProfileService::exportEnvelope(profile)));
    content->setData(kExcludeFromMonitors, QByteArray());
    content->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(content, QClipboard::Clipboard);
    GuardedMessageBox::exec(this, QMessageBox::Information, kShareTitle,
                            QStringLiteral("ai.profile 分享文本已复制到剪贴板。"));
}

// Serves both new and existing profiles: the header button passes an empty id, the cards pass
// their own.
void AiProfilePanel::openEditor(const QString& profileId)
{
    const QPointer<AiProfilePanel> self(this);
    // The dialog is a child of the page, so destroying the page destroys the dialog as well. The
    // guarded pointers turn null in that case, which prevents a second delete.
    const QPointer<ProfileEditDialog> dialog = new ProfileEditDialog(profileId, this);
    dialog->exec();
    // A theme change during exec rebuilds the settings page: this page, and the dialog with
    // it, may be gone. The store's profileChanged has told the cards what the dialog stored.
    if (self)
        delete dialog.data();
}

void AiProfilePanel::deleteProfile(const QString& id)
{
    if (GuardedMessageBox::confirm(this, QMessageBox::Question, QStringLiteral("删除配置"),
                                   QStringLiteral("确定删除这个 AI 配置吗?此操作不可撤销。")))
        AiProfileService::instance().removeProfile(id);
}

// Reads the clipboard, lets the store parse and save the text, and reports the outcome. Whitespace
// alone counts as an empty clipboard and never reaches the store.
void AiProfilePanel::pasteImport()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.trimmed().isEmpty()) {
        GuardedMessageBox::exec(this, QMessageBox::Information, kPasteTitle,
                                QStringLiteral("剪贴板为空, 请先复制 ai.profile 分享文本。"));
        return;
    }
    // Receives the store's reason and is read only when the import fails.
    QString message;
    if (AiProfileService::instance().importFromEnvelope(text.toUtf8(), &message))
        GuardedMessageBox::exec(this, QMessageBox::Information, kPasteTitle,
                                QStringLiteral("已导入并设为使用中, 可在卡片上核对后再测试连通。"));
    else
        GuardedMessageBox::exec(this, QMessageBox::Warning, kPasteTitle, QStringLiteral("导入失败: %1").arg(message));
}

} // namespace tamberlode
