#include "gui/ConsentDialog.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The lines below the headline start under it: 54 px is the icon width plus the header
// spacing. `extra` adds the line's own spacing.
QString indented(const QString& labelSheet, const QString& extra = {})
{
    return labelSheet + QStringLiteral(" padding-left: 54px;") + extra;
}

// Summary, detail and reason come from the AI and from process and file names: they are
// shown as they are, never interpreted as markup.
QLabel* textLabel(const QString& text, const QString& styleSheet)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(styleSheet);
    return label;
}

} // namespace

ConsentDialog::ConsentDialog(const ConsentRequest& request, QWidget* parent)
    : QDialog(parent)
{
    // The window system's title bar adds " — TamberLode" (the application's display name) to
    // every title of the GUI, so the name is not written here a second time.
    setWindowTitle(request.title.isEmpty() ? QStringLiteral("写操作授权") : request.title);
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);
    addHeader(layout, request.summary);

    if (!request.detail.isEmpty())
        layout->addWidget(textLabel(request.detail, indented(stylesheet::label(themeColorTextSecondary(), 12))));
    if (!request.reason.isEmpty()) {
        layout->addWidget(textLabel(
            QStringLiteral("AI 给出的理由:"),
            indented(stylesheet::label(themeColorTextSecondary(), 11, 400), QStringLiteral(" margin-top: 4px;"))));
        layout->addWidget(textLabel(
            request.reason, indented(stylesheet::label(themeColorText(), 12), QStringLiteral(" padding-right: 8px;"))));
    }
    layout->addWidget(
        textLabel(QStringLiteral("仅在你了解并信任此操作时点「允许」。"),
                  indented(stylesheet::label(themeColorDanger(), 11), QStringLiteral(" margin-top: 8px;"))));
    layout->addStretch(1);
    addButtons(layout);
}

void ConsentDialog::addHeader(QBoxLayout* layout, const QString& summary)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40, QIcon::Normal, QIcon::Off));
    header->addWidget(icon, 0, Qt::AlignTop);
    header->addWidget(textLabel(summary.isEmpty() ? QStringLiteral("AI 请求执行一项系统写操作") : summary,
                                stylesheet::label(themeColorText(), 13, 400)),
                      1);
    layout->addLayout(header);
}

void ConsentDialog::addButtons(QBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox;
    QPushButton* refuse = buttons->addButton(QStringLiteral("拒绝"), QDialogButtonBox::RejectRole);
    QPushButton* allow = buttons->addButton(QStringLiteral("允许"), QDialogButtonBox::AcceptRole);
    // Enter must refuse: only "拒绝" may become the default button.
    refuse->setDefault(true);
    refuse->setAutoDefault(true);
    allow->setAutoDefault(false);
    connect(refuse, &QPushButton::clicked, this, [this] {
        m_granted = false;
        reject();
    });
    connect(allow, &QPushButton::clicked, this, [this] {
        m_granted = true;
        accept();
    });
    layout->addWidget(buttons);
}

void ConsentDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->availableGeometry().center();
        const QSize size = geometry().isValid() ? this->size() : sizeHint();
        move(centre - QPoint(size.width() / 2, size.height() / 2));
    }
    // Comes to the front also when the GUI sits in the background or in the tray.
    raise();
    activateWindow();
}

} // namespace tamberlode
