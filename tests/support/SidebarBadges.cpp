/*
 * Finds a badge by its "panelId" property and checks its look by painting it and a freshly built
 * badge, then comparing the pixels.
 */
#include "support/SidebarBadges.h"

#include "support/WidgetShot.h"
#include "ui/BadgeLabel.h"
#include "ui/Sidebar.h"

#include <QList>

namespace tamberlode::test {

BadgeLabel* SidebarBadges::find(const Sidebar& sidebar, const QString& panelId)
{
    const QList<BadgeLabel*> badges = sidebar.findChildren<BadgeLabel*>();
    for (BadgeLabel* badge : badges) {
        if (badge->property("panelId") == panelId)
            return badge;
    }
    return nullptr;
}

bool SidebarBadges::shows(BadgeLabel* badge, const QString& text, const QString& role)
{
    const BadgeColors colors = badgeColorsForRole(role);
    BadgeLabel expected(text, colors.background, colors.foreground);
    // Images of different formats do not compare as equal, so both are converted to one first.
    return WidgetShot::paintedAlone(badge).convertToFormat(QImage::Format_ARGB32)
        == WidgetShot::paintedAlone(&expected).convertToFormat(QImage::Format_ARGB32);
}

} // namespace tamberlode::test
