#include "gui/HoverIconButton.h"

namespace tamberlode {

HoverIconButton::HoverIconButton(QWidget* parent)
    : QPushButton(parent)
{
}

void HoverIconButton::setIcons(const QIcon& normal, const QIcon& hover)
{
    m_normalIcon = normal;
    m_hoverIcon = hover;
    setIcon(m_normalIcon);
}

void HoverIconButton::enterEvent(QEnterEvent* event)
{
    // A disabled button keeps its normal icon: it takes no hover look.
    if (isEnabled() && !m_hoverIcon.isNull())
        setIcon(m_hoverIcon);
    QPushButton::enterEvent(event);
}

void HoverIconButton::leaveEvent(QEvent* event)
{
    if (!m_normalIcon.isNull())
        setIcon(m_normalIcon);
    QPushButton::leaveEvent(event);
}

} // namespace tamberlode
