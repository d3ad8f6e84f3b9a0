#pragma once

#include <QString>

namespace tamberlode {
class BadgeLabel;
class Sidebar;
} // namespace tamberlode

namespace tamberlode::test {

// The sidebar's badges as a user sees them.
class SidebarBadges {
public:
    // The badge of a panel's row; null when the row has none.
    static BadgeLabel* find(const Sidebar& sidebar, const QString& panelId);
    // Whether the badge paints exactly as one built with this text in the colours of this role.
    static bool shows(BadgeLabel* badge, const QString& text, const QString& role);
};

} // namespace tamberlode::test
