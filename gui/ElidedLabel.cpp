#include "gui/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tamberlode {

namespace {
// What a cut text keeps at the least: enough to tell one status from another.
constexpr int kCharactersKept = 2;
} // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QRect ElidedLabel::textRect() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins frame = contentsMargins();
    const int around = frame.left() + frame.right() + 2 * margin();
    const int start = fontMetrics().horizontalAdvance(text().left(kCharactersKept) + QStringLiteral("…"));
    return {std::min(whole.width(), around + start), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    updateToolTip();
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    // The frame and the style sheet's background as QLabel draws them, then the cut text.
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void ElidedLabel::updateToolTip()
{
    const QString wanted = isElided() ? text() : m_ownToolTip;
    if (toolTip() == wanted)
        return;
    m_settingToolTip = true;
    setToolTip(wanted);
    m_settingToolTip = false;
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTipChange && !m_settingToolTip)
        m_ownToolTip = toolTip();
    // The text may have changed since the last paint: the tip that is about to show is the
    // one that matches what is drawn.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ToolTip)
        updateToolTip();
    return QLabel::event(event);
}

} // namespace tamberlode
