/*
 * Builds a band of fixed height, with a title above a row of subtitle and chips, and turns mouse
 * presses on it into window moves and maximising. The texts are labels that ignore the mouse, so a
 * press on them lands on the header's own handlers, which pass the work to WindowChrome for the
 * top-level window. Chips can be added at any time after construction, because the row keeps its
 * stretch as the last item.
 */
#include "ui/widgets/PanelHeader.h"

#include "gui/Theme.h"
#include "gui/WindowChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// Presses on the texts must reach the header, which moves the window.
QLabel* makePassThroughLabel(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(styleSheet);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

PanelHeader::PanelHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::SizeAllCursor);
    setFixedHeight(96);

    auto* layout = new QVBoxLayout(this);
    // The 40 above and 6 below leave 50 of the 96 px for the title, the row and their spacing.
    layout->setContentsMargins(0, 40, 0, 6);
    layout->setSpacing(4);

    m_title = makePassThroughLabel(
        title,
        QStringLiteral("font-size: 20px; color: %1; background: transparent;").arg(QLatin1String(themeColorText())),
        this);
    layout->addWidget(m_title);

    m_row = new QWidget(this);
    m_row->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* rowLayout = new QHBoxLayout(m_row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    m_subtitle = makePassThroughLabel(subtitle,
                                      QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                                          .arg(QLatin1String(themeColorTextSecondary())),
                                      m_row);
    rowLayout->addWidget(m_subtitle);
    // Must stay the last item: it pushes the texts to the left, and addChip() counts back from it.
    rowLayout->addStretch(0);

    layout->addWidget(m_row);
    layout->addStretch(1);
}

void PanelHeader::setSubtitle(const QString& text)
{
    m_subtitle->setText(text);
}

void PanelHeader::addChip(const QString& text)
{
    auto* rowLayout = m_row ? qobject_cast<QHBoxLayout*>(m_row->layout()) : nullptr;
    if (!rowLayout)
        return;
    QLabel* chip = makePassThroughLabel(
        text,
        QStringLiteral("color: %1; font-family: 'Consolas','Cascadia Code','Courier New',monospace; "
                       "font-size: 11px; background: %2; border: 1px solid %3; border-radius: 3px; "
                       "padding: 1px 5px;")
            .arg(QLatin1String(themeColorTextSoft()), QLatin1String(themeColorHover()),
                 QLatin1String(themeColorBorder())),
        m_row);
    // Subtitle and stretch make a count of 2, so the first chip goes in at 1; the next finds a
    // count of 3 and goes in at 2, still ahead of the stretch.
    rowLayout->insertWidget(rowLayout->count() - 1, chip);
}

void PanelHeader::mousePressEvent(QMouseEvent* event)
{
    // A refused system move (no native window yet, or a platform without one) leaves the
    // press to the default handling, which passes it on to the parent.
    if (event->button() == Qt::LeftButton && WindowChrome::beginDrag(window())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PanelHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The left button must not reach the base handler, which by default calls mousePressEvent()
    // and would so start a window move on top of the toggle.
    WindowChrome::toggleMaximize(window());
    event->accept();
}

} // namespace tamberlode
