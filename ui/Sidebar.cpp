#include "ui/Sidebar.h"

#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "ui/BadgeLabel.h"
#include "ui/PageTable.h"

#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tamberlode {

namespace {

const QString kExpandedGroupsKey = QStringLiteral("sidebar/expandedGroups");
const QString kItemRole = QStringLiteral("item");
const QString kGroupHeaderRole = QStringLiteral("group-header");
const QString kMenuRowName = QStringLiteral("menu-row");
constexpr int kIconSize = 16;

// Buttons show their label after two blanks, which keep it clear of the icon.
QString buttonText(const QString& label)
{
    return QStringLiteral("  ") + label;
}

void setRowSizing(QWidget* widget)
{
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace

const QStringList Sidebar::defaultExpandedGroups = {QStringLiteral("diag"), QStringLiteral("file")};

Sidebar::Sidebar(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(200);
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    applyStyleSheet();
    buildUi();
}

Sidebar::~Sidebar()
{
    qDeleteAll(m_groups);
}

void Sidebar::applyStyleSheet()
{
    // The keyboard focus draws a 1 px accent border in the place of a pixel of padding, so the
    // row keeps its size and text place; without the focus there is no border, which would stand
    // outside the row's tint.
    static const QString sheet = QStringLiteral(
        "QWidget#sidebar { background: %1; border-right: 1px solid %2; }"
        "QToolButton[role=\"item\"] { background: transparent; border: none; color: %3; margin: 1px 8px;"
        " padding: 6px 10px; text-align: left; font-size: 14px; border-radius: 8px; }"
        "QToolButton[role=\"item\"]:hover { background: %4; }"
        "QToolButton[role=\"item\"]:focus { border: 1px solid %8; padding: 5px 9px; }"
        "QToolButton[role=\"group-header\"] { background: transparent; border: none; color: %7; padding: 6px 2px;"
        " text-align: left; font-size: 13px; font-weight: 700; border-radius: 6px; }"
        "QToolButton[role=\"group-header\"]:focus { border: 1px solid %8; padding: 5px 1px; }"
        "QWidget#group-header { margin: 1px 8px; border-radius: 8px; }"
        "QWidget#group-header:hover { background: %4; }"
        "QWidget#group-header QToolButton, QWidget#group-header QToolButton:hover { margin: 0;"
        " background: transparent; }"
        "QWidget#menu-row { margin: 1px 8px; border-radius: 8px; }"
        "QWidget#menu-row:hover { background: %4; }"
        "QWidget#menu-row QToolButton[role=\"item\"] { margin: 0; }"
        "QWidget#menu-row QToolButton[role=\"item\"]:hover { background: transparent; }"
        "QWidget#sidebar-sep { background: %2; margin: 0 8px; }"
        "QWidget#sidebar-logo { background: %1; }"
        "QLineEdit#sidebar-search { background: %6; border: 1px solid %2; border-radius: 8px; padding: 5px 9px;"
        " font-size: 13px; color: %5; selection-background-color: %5; selection-color: %6; }"
        "QLineEdit#sidebar-search:focus { border: 1px solid %5; }");
    // The search field sits on the page background: white in the light theme, and dark in the
    // dark one, where its light text would vanish on white. Selected text takes that background
    // too, as the selection is the text colour: the palette's white would vanish on the dark
    // theme's light selection.
    setToolTipStyledSheet(this,
                          sheet.arg(themeColorBackgroundAlt(), themeColorBorder(), themeColorTextSoft(),
                                    themeColorHover(), themeColorTextEmphasis(), themeColorBackground(),
                                    themeColorTextHeading(), themeColorAccent()));
}

void Sidebar::buildUi()
{
    auto* root = new QVBoxLayout(this);
    // The right border is the sidebar's own: its strips, which paint their own background, stop
    // short of it so that it runs the whole height.
    root->setContentsMargins(0, 0, 1, 0);
    root->setSpacing(0);
    root->addWidget(buildLogoStrip());
    root->addWidget(buildSearchStrip());
    root->addWidget(buildScrollArea(), 1);

    loadExpandedGroups();
    refreshGroupStyles();
    applyExpandedState();

    root->addSpacing(6);
    auto* separator = new QWidget(this);
    separator->setObjectName(QStringLiteral("sidebar-sep"));
    separator->setAttribute(Qt::WA_StyledBackground);
    separator->setFixedHeight(1);
    root->addWidget(separator);
    root->addSpacing(3);
    // Outside every group, so neither the search nor collapsing ever hides them.
    for (const PageRow* row : PageTable::sidebarRows(QString()))
        root->addWidget(makeRowButton(row->id, row->sidebar.label, row->sidebar.iconPath));
    auto* bottomGap = new QWidget(this);
    bottomGap->setFixedHeight(8);
    root->addWidget(bottomGap);

    setActivePanel(kStartPanelId);
}

QWidget* Sidebar::buildLogoStrip()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("sidebar-logo"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(40);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(9);

    auto* logo = new QLabel(strip);
    logo->setFixedSize(26, 26);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(IconHelper::pixmap(QStringLiteral("app/logo.svg"), QColor(), 26));
    layout->addWidget(logo);

    m_logoTitle = new QLabel(strip);
    m_logoTitle->setTextFormat(Qt::RichText);
    m_logoTitle->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; background: transparent;"));
    layout->addWidget(m_logoTitle);
    layout->addStretch();
    return strip;
}

QWidget* Sidebar::buildSearchStrip()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("sidebar-logo"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(10, 2, 10, 6);

    m_searchEdit = new QLineEdit(strip);
    m_searchEdit->setObjectName(QStringLiteral("sidebar-search"));
    m_searchEdit->setPlaceholderText(QStringLiteral("搜索功能…"));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchIcon = m_searchEdit->addAction(QIcon(), QLineEdit::LeadingPosition);
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this](const QString& text) { applyFilter(text); });
    layout->addWidget(m_searchEdit);
    refreshBrandColors();
    return strip;
}

QWidget* Sidebar::buildScrollArea()
{
    auto* scroll = new QScrollArea(this);
    m_scrollArea = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own, where the focus would vanish from sight between the search and
    // the first header: the headers and rows are the stops, and the area scrolls to the one
    // Tab or Shift+Tab reaches (eventFilter).
    scroll->setFocusPolicy(Qt::NoFocus);
    // The handle sets its margin: the light application sheet's 2 px would leave none of this thin bar.
    setToolTipStyledSheet(
        scroll,
        QStringLiteral(
            "QScrollArea { background: transparent; border: none; }"
            "QScrollBar:vertical { width: 6px; margin: 2px 1px; background: transparent; }"
            "QScrollBar::handle:vertical { background: rgba(148,163,184,0.45); border-radius: 3px; min-height: 28px;"
            " margin: 0; }"
            "QScrollBar::handle:vertical:hover { background: rgba(148,163,184,0.75); }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));

    auto* inner = new QWidget;
    setToolTipStyledSheet(inner, QStringLiteral("background: transparent;"));
    // Always as tall as its rows want: a shorter column scrolls them instead of squeezing the
    // rows down to their 28 px minimum, where the icons shrink and the texts move left.
    inner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_groupsLayout = new QVBoxLayout(inner);
    m_groupsLayout->setContentsMargins(0, 4, 0, 4);
    m_groupsLayout->setSpacing(0);

    for (const SidebarGroup& entry : PageTable::sidebarGroups()) {
        Group* group = addGroup(entry.id, entry.title, entry.iconPath);
        for (const PageRow* row : PageTable::sidebarRows(entry.id)) {
            const SidebarPlace& place = row->sidebar;
            addItem(group, row->id, place.label, place.iconPath, place.badgeText, place.badgeRole);
        }
        // Counted once: the search hides rows but the number keeps telling what the group holds.
        group->countLabel->setText(QString::number(group->rows.size()));
    }
    m_groupsLayout->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

Sidebar::Group* Sidebar::addGroup(const QString& id, const QString& title, const QString& iconPath)
{
    auto* group = new Group;
    group->id = id;
    group->iconPath = iconPath;

    group->container = new QWidget(this);
    group->container->setObjectName(QStringLiteral("menu-group"));
    auto* containerLayout = new QVBoxLayout(group->container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);

    auto* heading = new QWidget(group->container);
    heading->setObjectName(QStringLiteral("group-header"));
    heading->setAttribute(Qt::WA_StyledBackground);
    setRowSizing(heading);
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(8, 0, 8, 0);
    headingLayout->setSpacing(4);

    group->headerButton = new QToolButton(heading);
    group->headerButton->setProperty("role", kGroupHeaderRole);
    group->headerButton->setText(buttonText(title));
    group->headerButton->setIconSize(QSize(kIconSize, kIconSize));
    group->headerButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setRowSizing(group->headerButton);
    group->headerButton->setMinimumHeight(30);
    group->headerButton->setCursor(Qt::PointingHandCursor);
    headingLayout->addWidget(group->headerButton, 1);

    group->countLabel = new QLabel(heading);
    group->countLabel->setAlignment(Qt::AlignCenter);
    headingLayout->addWidget(group->countLabel, 0, Qt::AlignVCenter);

    group->chevronButton = new QToolButton(heading);
    group->chevronButton->setProperty("role", kGroupHeaderRole);
    group->chevronButton->setIconSize(QSize(kIconSize, kIconSize));
    group->chevronButton->setCursor(Qt::PointingHandCursor);
    // The header is the group's one Tab stop; the chevron only repeats its click.
    group->chevronButton->setFocusPolicy(Qt::NoFocus);
    headingLayout->addWidget(group->chevronButton, 0, Qt::AlignVCenter);

    containerLayout->addWidget(heading);
    group->body = new QWidget(group->container);
    group->bodyLayout = new QVBoxLayout(group->body);
    group->bodyLayout->setContentsMargins(8, 0, 0, 2);
    group->bodyLayout->setSpacing(0);
    containerLayout->addWidget(group->body);

    group->headerButton->installEventFilter(this);
    connect(group->headerButton, &QToolButton::clicked, this, [this, group] { toggleGroup(group); });
    connect(group->chevronButton, &QToolButton::clicked, this, [this, group] { toggleGroup(group); });

    m_groupsLayout->addWidget(group->container);
    m_groups.append(group);
    return group;
}

QToolButton* Sidebar::makeRowButton(const QString& panelId, const QString& label, const QString& iconPath)
{
    auto* button = new QToolButton(this);
    button->setProperty("role", kItemRole);
    button->setProperty("panelId", panelId);
    button->setProperty("iconPath", iconPath);
    button->setText(buttonText(label));
    button->setIcon(IconHelper::icon(iconPath, QColor(themeColorTextSoft()), kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setRowSizing(button);
    button->setMinimumHeight(28);
    button->setCursor(Qt::PointingHandCursor);
    button->installEventFilter(this);
    // Active first, so whoever answers the request already sees the row marked.
    connect(button, &QToolButton::clicked, this, [this, panelId] {
        setActivePanel(panelId);
        emit panelRequested(panelId);
    });
    return button;
}

QToolButton* Sidebar::addItem(Group* group, const QString& panelId, const QString& label, const QString& iconPath,
                              const QString& badgeText, const QString& badgeRole)
{
    QToolButton* button = makeRowButton(panelId, label, iconPath);
    QWidget* row = button;
    if (!badgeText.isEmpty() || !badgeRole.isEmpty()) {
        row = new QWidget(this);
        row->setObjectName(kMenuRowName);
        row->setAttribute(Qt::WA_StyledBackground);
        setRowSizing(row);
        auto* rowLayout = new QHBoxLayout(row);
        // The button inside has no margin of its own; 1 px above and below gives the row the
        // height and highlight of a plain row, whose button has that margin.
        rowLayout->setContentsMargins(8, 1, 14, 1);
        rowLayout->setSpacing(4);
        rowLayout->addWidget(button, 1);
        const BadgeColors colors = badgeColorsForRole(badgeRole);
        auto* badge = new BadgeLabel(badgeText, colors.background, colors.foreground, row);
        badge->setProperty("badgeRole", badgeRole);
        badge->setProperty("panelId", panelId);
        badge->setVisible(!badgeText.isEmpty());
        rowLayout->addWidget(badge, 0, Qt::AlignVCenter);
    }
    group->bodyLayout->addWidget(row);
    group->rows.append(row);
    group->labels.append(label);
    return button;
}

void Sidebar::setGroupExpanded(Group* group, bool expanded)
{
    group->body->setVisible(expanded);
    const QString chevron = expanded ? QStringLiteral("nav/chevron-down.svg") : QStringLiteral("nav/chevron-right.svg");
    group->chevronButton->setIcon(IconHelper::icon(chevron, QColor(themeColorTextSecondary()), kIconSize));
}

void Sidebar::applyExpandedState()
{
    for (Group* group : std::as_const(m_groups))
        setGroupExpanded(group, m_expandedGroups.contains(group->id));
}

void Sidebar::refreshGroupStyles()
{
    const QString countStyle =
        QStringLiteral("QLabel { color: %1; font-size: 11px; background: transparent; }").arg(themeColorTextTertiary());
    for (Group* group : std::as_const(m_groups)) {
        group->headerButton->setIcon(IconHelper::icon(group->iconPath, QColor(themeColorAccent()), kIconSize));
        group->countLabel->setStyleSheet(countStyle);
    }
}

// The logo title and the search icon are tinted too, so they stay readable after a theme switch.
void Sidebar::refreshBrandColors()
{
    m_logoTitle->setText(QStringLiteral("<span style='color:%1;'>Tamber</span><span style='color:%2;'>Lode</span>")
                             .arg(themeColorTextHeading(), themeColorAccent()));
    m_searchIcon->setIcon(
        IconHelper::icon(QStringLiteral("nav/file-search.svg"), QColor(themeColorTextSecondary()), 14));
}

void Sidebar::toggleGroup(Group* group)
{
    const bool expanded = !m_expandedGroups.contains(group->id);
    if (expanded)
        m_expandedGroups.insert(group->id);
    else
        m_expandedGroups.remove(group->id);
    setGroupExpanded(group, expanded);
    saveExpandedGroups();
}

void Sidebar::applyFilter(const QString& text)
{
    const QString needle = text.trimmed();
    if (needle.isEmpty()) {
        for (Group* group : std::as_const(m_groups)) {
            group->container->setVisible(true);
            for (QWidget* row : std::as_const(group->rows))
                row->setVisible(true);
        }
        applyExpandedState();
        return;
    }
    // The search opens what it found without touching the stored state, so clearing it
    // brings back exactly the groups the user had open.
    for (Group* group : std::as_const(m_groups)) {
        bool anyMatch = false;
        for (qsizetype i = 0; i < group->rows.size(); ++i) {
            const bool match = group->labels.at(i).contains(needle, Qt::CaseInsensitive);
            group->rows.at(i)->setVisible(match);
            anyMatch = anyMatch || match;
        }
        group->container->setVisible(anyMatch);
        if (anyMatch)
            setGroupExpanded(group, true);
    }
}

void Sidebar::loadExpandedGroups()
{
    const QSettings settings;
    // An empty list is stored as an invalid value, which still counts as present and
    // converts to an empty list: the user closed every group.
    const QStringList stored = settings.contains(kExpandedGroupsKey) ? settings.value(kExpandedGroupsKey).toStringList()
                                                                     : defaultExpandedGroups;
    m_expandedGroups = QSet<QString>(stored.cbegin(), stored.cend());
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    // Also when the focus comes from outside the area (the search field, the settings row, a
    // wrap at the end of the window), which the area's own Tab handling does not see.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_scrollArea->ensureWidgetVisible(static_cast<QWidget*>(watched));
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (Group* group : std::as_const(m_groups)) {
                if (group->headerButton == watched) {
                    toggleGroup(group);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::saveExpandedGroups()
{
    QStringList ids(m_expandedGroups.cbegin(), m_expandedGroups.cend());
    std::sort(ids.begin(), ids.end());
    QSettings().setValue(kExpandedGroupsKey, ids);
}

void Sidebar::setActivePanel(const QString& panelId)
{
    m_activePanelId = panelId;
    const QString buttonSheet =
        QStringLiteral("QToolButton { background-color: %1; color: %2; border: none; border-radius: 8px;"
                       " margin: 1px 8px; padding: 6px 10px; text-align: left; }"
                       "QToolButton:focus { border: 1px solid %3; padding: 5px 9px; }")
            .arg(themeColorAccentSubtle(), themeColorTextEmphasis(), themeColorAccent());
    const QString rowSheet =
        QStringLiteral("QWidget#menu-row { background: %1; border-radius: 8px; margin: 1px 8px; }"
                       "QWidget#menu-row:hover { background: %1; }"
                       "QWidget#menu-row QToolButton[role=\"item\"] { margin: 0; background: transparent; color: %2; }")
            .arg(themeColorAccentSubtle(), themeColorTextEmphasis());

    const QList<QToolButton*> buttons = findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        if (button->property("role").toString() != kItemRole)
            continue;
        const bool active = button->property("panelId").toString() == m_activePanelId;
        const QString iconPath = button->property("iconPath").toString();
        if (!iconPath.isEmpty()) {
            const char* color = active ? themeColorAccent() : themeColorTextSoft();
            button->setIcon(IconHelper::icon(iconPath, QColor(color), kIconSize));
        }
        QWidget* parent = button->parentWidget();
        if (parent && parent->objectName() == kMenuRowName) {
            parent->setStyleSheet(active ? rowSheet : QString());
            button->setStyleSheet(QString());
        } else {
            button->setStyleSheet(active ? buttonSheet : QString());
        }
    }
}

BadgeLabel* Sidebar::badgeFor(const QString& panelId) const
{
    const QList<BadgeLabel*> badges = findChildren<BadgeLabel*>();
    for (BadgeLabel* badge : badges) {
        if (badge->property("panelId").toString() == panelId)
            return badge;
    }
    return nullptr;
}

void Sidebar::setBadge(const QString& panelId, const QString& text)
{
    BadgeLabel* badge = badgeFor(panelId);
    if (!badge)
        return;
    badge->setText(text);
    badge->setVisible(!text.isEmpty());
    if (QWidget* row = badge->parentWidget())
        row->updateGeometry();
}

void Sidebar::setBadge(const QString& panelId, const QString& text, bool alert)
{
    BadgeLabel* badge = badgeFor(panelId);
    if (!badge)
        return;
    const QString role = alert ? QStringLiteral("badge") : QStringLiteral("badge-count");
    badge->setProperty("badgeRole", role);
    const BadgeColors colors = badgeColorsForRole(role);
    badge->setColors(colors.background, colors.foreground);
    setBadge(panelId, text);
}

void Sidebar::refreshTheme()
{
    applyStyleSheet();
    refreshGroupStyles();
    applyExpandedState();
    setActivePanel(m_activePanelId);
    const QList<BadgeLabel*> badges = findChildren<BadgeLabel*>();
    for (BadgeLabel* badge : badges) {
        const BadgeColors colors = badgeColorsForRole(badge->property("badgeRole").toString());
        badge->setColors(colors.background, colors.foreground);
    }
    refreshBrandColors();
}

} // namespace tamberlode
