/*
 * Builds the about section of the settings from three cards: the version, the authors with their
 * contact rows, and banners for other apps. The text comes from two fixed lists, contactEntries()
 * and promoEntries(), and the builders turn each entry into widgets that their Qt parents own.
 * Clicking a banner hands its entry to showPromoDetail(), which opens a dialog and leaves out the
 * parts the entry does not have. Colours are read from the theme while a widget is being built, so
 * a new theme needs newly built widgets.
 */
#include "ui/AboutSection.h"

#include "gui/ButtonSheets.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "ui/ClickableCard.h"
#include "ui/SettingsCard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// How long a copy button shows its confirmation before the old caption returns.
constexpr int kCopiedShownMs = 1200;

// Everything the author card and the banners link to lies under a reserved example domain.
const QString kSite = QStringLiteral("https://tamberlode.example");

// The flag decides what the button of a row does with the last string: true copies it, false opens
// it as a link. For the links the text shown is shorter than the address opened; for the mail
// entry the two are the same.
QList<ContactEntry> contactEntries()
{
    return {
        {QStringLiteral("主页"), QStringLiteral("tamberlode.example"), false, kSite + QStringLiteral("/")},
        {QStringLiteral("反馈"), QStringLiteral("问题与建议"), false, kSite + QStringLiteral("/feedback")},
        {QStringLiteral("邮箱"), QStringLiteral("hello@tamberlode.example"), true,
         QStringLiteral("hello@tamberlode.example")},
    };
}

// Plain container for the content of a card, without a background of its own. Its sheet goes
// through setToolTipStyledSheet(), as those of the section and the banners do.
QWidget* transparentBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    setToolTipStyledSheet(block, QStringLiteral("background: transparent;"));
    return block;
}

QLabel* textLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QLabel* wrappedLabel(const QString& text, const QString& style, QWidget* parent)
{
    QLabel* label = textLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// Lays out each figure above its caption, one column per entry. The stretches at both ends keep
// the group centred however many columns there are.
void addStatsRow(QVBoxLayout* layout, const PromoEntry& entry, QWidget* dialog)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 6, 0, 2);
    row->setSpacing(28);
    row->addStretch();
    for (const auto& [value, caption] : entry.stats) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QLabel* figure = textLabel(value, stylesheet::label(themeColorAccent(), 17, 400), dialog);
        figure->setAlignment(Qt::AlignCenter);
        column->addWidget(figure);
        QLabel* under = textLabel(caption, stylesheet::label(themeColorTextSecondary(), 11), dialog);
        under->setAlignment(Qt::AlignCenter);
        column->addWidget(under);
        // The column layout was made without a parent and gets its owner here. Its labels already
        // belong to the dialog.
        row->addLayout(column);
    }
    row->addStretch();
    layout->addLayout(row);
}

// Centres the tags as chips in a single line. A horizontal layout does not wrap, so a long list of
// tags makes the dialog wider.
void addTagsRow(QVBoxLayout* layout, const PromoEntry& entry, QWidget* dialog)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    row->addStretch();
    for (const QString& tag : entry.tags)
        row->addWidget(AboutSection::makeChip(tag, dialog));
    row->addStretch();
    layout->addLayout(row);
}

void addFeatureCard(QVBoxLayout* layout, const QString& title, const QString& text, QWidget* dialog)
{
    auto* card = new QFrame(dialog);
    card->setObjectName(QStringLiteral("feat-card"));
    // The rule names the object because QLabel derives from QFrame: a bare QFrame rule would also
    // draw a border around the two labels inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#feat-card { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(tokenText(themeColorBackground()), tokenText(themeColorBorder())));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 8, 12, 9);
    cardLayout->setSpacing(3);
    // This is appended to what stylesheet::label() returns, which therefore has to stay a plain
    // run of declarations and not become a rule with braces.
    const QString transparent = QStringLiteral(" background: transparent;");
    cardLayout->addWidget(textLabel(title, stylesheet::label(themeColorText(), 13, 400) + transparent, card));
    cardLayout->addWidget(wrappedLabel(text, stylesheet::label(themeColorTextSecondary(), 12) + transparent, card));
    layout->addWidget(card);
}

// Shared by the dialog and, through makeSmallButton(), by the contact rows, so both kinds of
// button get the same hand cursor.
QPushButton* dialogButton(const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

// Adds the buttons at the right edge. Without an address there is only the close button, and
// following the link leaves the dialog open.
void addDialogButtons(QVBoxLayout* layout, const PromoEntry& entry, QDialog* dialog)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 6, 0, 0);
    row->addStretch();
    if (!entry.url.isEmpty()) {
        QPushButton* visit = dialogButton(QStringLiteral("访问官网"), stylesheet::primaryButton("7px 18px"), dialog);
        const QUrl url(entry.url);
        // The address is captured by value, since the click comes long after this function and its
        // reference to the entry have ended.
        QObject::connect(visit, &QPushButton::clicked, dialog, [url] { QDesktopServices::openUrl(url); });
        row->addWidget(visit);
    }
    QPushButton* close = dialogButton(QStringLiteral("关闭"), stylesheet::ghostButton(), dialog);
    // accept() also ends the life of the dialog, because showPromoDetail() sets WA_DeleteOnClose
    // on it.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
}

} // namespace

// Makes the list afresh on every call. The second entry sets neither stats nor a description, and
// the fields left empty are the ones showPromoDetail() skips.
QList<PromoEntry> promoEntries()
{
    PromoEntry notes;
    notes.iconPath = QStringLiteral(":/icons/app/logo.svg");
    notes.title = QStringLiteral("Lode 便签");
    notes.tagline = QStringLiteral("随手记下命令、路径与排查笔记");
    notes.subtitle = QStringLiteral("TamberLode 同系列的轻量便签 (示例)");
    notes.description = QStringLiteral("本地保存、全文搜索, 适合记录排查过程中的命令和发现。");
    notes.stats = {{QStringLiteral("2 MB"), QStringLiteral("安装包")},
                   {QStringLiteral("0"), QStringLiteral("联网需求")}};
    notes.tags = {QStringLiteral("笔记"), QStringLiteral("离线")};
    notes.features = {{QStringLiteral("全文搜索"), QStringLiteral("输入即搜, 标题与内容一起匹配。")},
                      {QStringLiteral("纯本地"), QStringLiteral("数据只存在本机, 不上传。")}};
    notes.url = kSite + QStringLiteral("/apps/notes");

    PromoEntry capture;
    capture.iconPath = QStringLiteral(":/icons/app/logo.svg");
    capture.title = QStringLiteral("Lode 截图");
    capture.tagline = QStringLiteral("截图、标注, 一键贴进 AI 对话");
    capture.subtitle = QStringLiteral("TamberLode 同系列的截图工具 (示例)");
    capture.tags = {QStringLiteral("截图"), QStringLiteral("标注")};
    capture.features = {{QStringLiteral("区域截图"), QStringLiteral("框选任意区域, 自动吸附窗口边缘。")}};
    capture.url = kSite + QStringLiteral("/apps/capture");

    return {notes, capture};
}

AboutSection::AboutSection(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
}

void AboutSection::setupUi()
{
    setObjectName(QStringLiteral("aboutSection"));
    // The selector ties the rule to the object name set above, so the widgets inside the section
    // are not matched by it.
    setToolTipStyledSheet(this, QStringLiteral("#aboutSection { background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // makeCard() puts a titled card into the layout and returns what the content is added to, so
    // the order of these three calls is the order on the page.
    makeCard(this, layout, QStringLiteral("关于 TamberLode"))->addWidget(buildVersionBlock(this));
    makeCard(this, layout, QStringLiteral("作者 & 社区"))->addWidget(buildAuthorBlock(this));
    makeCard(this, layout, QStringLiteral("推荐应用"))->addWidget(buildPromoList(this, promoEntries()));
}

// Renders the icon for the screen's pixel ratio and fixes the label at the logical size: 48 at a
// ratio of 2 asks for 96 device pixels and still takes up 48. Scaled contents make the pixmap fill
// the label if the icon delivers another size.
void AboutSection::setIconPixmap(QLabel* label, const QString& iconPath, int size)
{
    label->setPixmap(QIcon(iconPath).pixmap(QSize(size, size), label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setScaledContents(true);
}

// Used for the roles in the author card and for the tags in the detail dialog, so a change to the
// chip style shows in both.
QLabel* AboutSection::makeChip(const QString& text, QWidget* parent)
{
    return textLabel(text, stylesheet::chip(), parent);
}

QPushButton* AboutSection::makeSmallButton(const QString& text, QWidget* parent)
{
    return dialogButton(text, stylesheet::smallGhostButton(), parent);
}

// Sets the logo at the top left and the text beside it. The text column has the stretch, so it
// takes the remaining width and the long line wraps inside it.
QWidget* AboutSection::buildVersionBlock(QWidget* parent)
{
    QWidget* block = transparentBlock(parent);
    auto* layout = new QHBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* logo = new QLabel(block);
    setIconPixmap(logo, QStringLiteral(":/icons/app/logo.svg"), 48);
    layout->addWidget(logo, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(3);
    text->addWidget(textLabel(QStringLiteral("TamberLode"), stylesheet::label(themeColorText(), 16, 400), block));
    const QString secondary = stylesheet::label(themeColorTextSecondary(), 12);
    QLabel* version =
        textLabel(QStringLiteral("版本 v%1").arg(QCoreApplication::applicationVersion()), secondary, block);
    version->setObjectName(QStringLiteral("versionLine"));
    text->addWidget(version);
    text->addWidget(wrappedLabel(QStringLiteral("Windows 系统诊断与优化工具 —— 进程 · 启动项 · 端口 · 服务 · 垃圾清理,"
                                                "AI 辅助排查,内置 MCP Server。"),
                                 secondary, block));
    layout->addLayout(text, 1);
    return block;
}

// Stacks a name line with role chips, an introduction and one row per contact entry.
QWidget* AboutSection::buildAuthorBlock(QWidget* parent)
{
    QWidget* block = transparentBlock(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(
        textLabel(QStringLiteral("TamberLode 开发组"), stylesheet::label(themeColorText(), 14, 400), block));
    for (const QString& role : {QStringLiteral("独立开发"), QStringLiteral("开源爱好者")})
        header->addWidget(makeChip(role, block));
    header->addStretch();
    layout->addLayout(header);

    layout->addWidget(wrappedLabel(QStringLiteral("我们在业余时间打磨 TamberLode, 希望它让排查电脑问题少走弯路。"
                                                  "遇到问题或有想法, 欢迎通过下面的方式告诉我们。"),
                                   stylesheet::label(themeColorTextSecondary(), 12), block));

    for (const ContactEntry& entry : contactEntries()) {
        auto* row = new QWidget(block);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        QLabel* label = textLabel(entry.label, stylesheet::label(themeColorTextSecondary(), 12), row);
        // Every row has a layout of its own, so nothing lines up between rows by itself. The fixed
        // width makes all values start at the same place.
        label->setFixedWidth(64);
        rowLayout->addWidget(label, 0, Qt::AlignTop);
        QLabel* value = wrappedLabel(entry.value, stylesheet::label(themeColorText(), 12), row);
        // Lets the value be marked with the mouse, also in the rows that have no copy button.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rowLayout->addWidget(value, 1);
        QPushButton* button = makeSmallButton(entry.copyable ? QStringLiteral("复制") : QStringLiteral("访问"), row);
        // The list being looped over is a temporary that is gone after the loop, while the click
        // handlers run later. They hold this copy instead of a reference to the entry.
        const QString payload = entry.payload;
        if (entry.copyable) {
            QObject::connect(button, &QPushButton::clicked, button, [button, payload] {
                QGuiApplication::clipboard()->setText(payload);
                button->setText(QStringLiteral("已复制"));
                // The button is the context of the timer, so if it is destroyed within the delay,
                // for example with its page, the callback is dropped instead of touching a dead
                // widget.
                QTimer::singleShot(kCopiedShownMs, button, [button] { button->setText(QStringLiteral("复制")); });
            });
        } else {
            QObject::connect(button, &QPushButton::clicked, button,
                             [payload] { QDesktopServices::openUrl(QUrl(payload)); });
        }
        rowLayout->addWidget(button, 0, Qt::AlignTop);
        layout->addWidget(row);
    }
    return block;
}

// Makes one clickable banner per entry. The section is the parent of the list and also of the
// dialogs opened from it.
QWidget* AboutSection::buildPromoList(QWidget* section, const QList<PromoEntry>& entries)
{
    QWidget* list = transparentBlock(section);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Built once and used for every banner. It matches by object name, so the name given in the
    // loop has to stay the same as in these selectors; the hover rule changes only the border
    // colour.
    const QString bannerStyle =
        QStringLiteral("QFrame#promo-banner { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QFrame#promo-banner:hover { border-color: %3; }")
            .arg(tokenText(themeColorBackground()), tokenText(themeColorBorder()), tokenText(themeColorAccent()));
    const QString transparent = QStringLiteral(" background: transparent;");
    for (const PromoEntry& entry : entries) {
        auto* banner = new ClickableCard(list);
        banner->setObjectName(QStringLiteral("promo-banner"));
        setToolTipStyledSheet(banner, bannerStyle);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        auto* icon = new QLabel(banner);
        setIconPixmap(icon, entry.iconPath, 22);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(1);
        QLabel* title = textLabel(entry.title, stylesheet::label(themeColorText(), 13, 400) + transparent, banner);
        QLabel* tagline =
            textLabel(entry.tagline, stylesheet::label(themeColorTextSecondary(), 11) + transparent, banner);
        text->addWidget(title);
        text->addWidget(tagline);
        row->addLayout(text, 1);
        QLabel* mark =
            textLabel(QStringLiteral("›"), stylesheet::label(themeColorTextTertiary(), 16) + transparent, banner);
        row->addWidget(mark, 0, Qt::AlignVCenter);
        // A press anywhere on the banner belongs to the card.
        for (QLabel* label : {icon, title, tagline, mark})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The lambda stores its own copy of the entry, because the list passed in may be gone by
        // the time of a click, as the temporary from setupUi() is.
        QObject::connect(banner, &ClickableCard::clicked, section,
                         [section, entry] { showPromoDetail(section, entry); });
        layout->addWidget(banner);
    }
    return list;
}

// Builds the dialog from top to bottom and returns while it is still open. It deletes itself on
// closing, so a caller may use the returned pointer only until then and must not delete it
// afterwards.
QDialog* AboutSection::showPromoDetail(QWidget* parent, const PromoEntry& entry)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(entry.title);
    dialog->setMinimumWidth(460);
    // The sheet also reaches the children, which is why the labels here need no transparent
    // background of their own, unlike those in the banners.
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { background: transparent; }")
                              .arg(tokenText(themeColorBackgroundAlt())));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(12);

    auto* icon = new QLabel(dialog);
    setIconPixmap(icon, entry.iconPath, 44);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = textLabel(entry.title, stylesheet::label(themeColorText(), 16, 400), dialog);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* subtitle = wrappedLabel(entry.subtitle, stylesheet::label(themeColorTextSecondary(), 12), dialog);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);
    // Each optional part is added only when it has content, so no empty row takes up spacing. The
    // second of the promoEntries() goes from the subtitle to its tags, then to one feature card
    // and the buttons.
    if (!entry.stats.isEmpty())
        addStatsRow(layout, entry, dialog);
    if (!entry.tags.isEmpty())
        addTagsRow(layout, entry, dialog);
    if (!entry.description.isEmpty()) {
        QLabel* description = wrappedLabel(entry.description, stylesheet::label(themeColorTextSecondary(), 12), dialog);
        description->setAlignment(Qt::AlignCenter);
        layout->addWidget(description);
    }
    for (const auto& [featureTitle, featureText] : entry.features)
        addFeatureCard(layout, featureTitle, featureText, dialog);
    addDialogButtons(layout, entry, dialog);
    // open() makes the dialog modal to its window without blocking, so control returns here at
    // once; exec() would hold the caller until the dialog closed.
    dialog->open();
    return dialog;
}

} // namespace tamberlode
