/*
 * Checks the sidebar from the outside: through its widget tree, its signal, the stored setting and
 * its rendered pixels. The helpers find groups, header buttons, rows and badges by object name or
 * by the role and panelId properties, so the tests depend on those names. Which groups are open
 * lives in one QSettings key; init() removes it, and a second Sidebar built within a test plays
 * the restarted program. Tests that grab a picture of the sidebar or its search field first show
 * the window and wait until it is exposed.
 */
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/SidebarBadges.h"
#include "support/WidgetShot.h"
#include "ui/BadgeLabel.h"
#include "ui/Sidebar.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

using namespace tamberlode;

namespace {

// Holds the ids of the open groups. A missing key and an empty list mean different things: the
// first opens the default groups, the second none.
const QString kKey = QStringLiteral("sidebar/expandedGroups");

// findChildren() follows the order the children were added in, so the index is the group's place
// in the column: 0 is 诊断 · AI, 1 文件, 4 网络, 5 实用工具. The tests pick groups by these numbers.
QList<QWidget*> groupFrames(const Sidebar& sidebar)
{
    return sidebar.findChildren<QWidget*>(QStringLiteral("menu-group"));
}

// Both buttons of a group's heading have the role group-header; the chevron is the one without
// text. Pass true for the chevron and false for the titled button.
QToolButton* headingButton(QWidget* frame, bool chevron)
{
    const QList<QToolButton*> buttons = frame->findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        if (button->property("role").toString() == QLatin1String("group-header") && button->text().isEmpty() == chevron)
            return button;
    }
    return nullptr;
}

// Cuts the two leading blanks of the button's text, so "  文件" gives 文件.
QString titleOf(QWidget* frame)
{
    return headingButton(frame, false)->text().mid(2);
}

// Item 1 of the group's layout holds the rows, so an item added before it would break every test
// that asks what is open.
QWidget* bodyOf(QWidget* frame)
{
    return frame->layout()->itemAt(1)->widget();
}

// isHidden() looks at the widget's own flag, so it works on a sidebar that has not been shown,
// where isVisible() would be false throughout.
bool isOpen(QWidget* frame)
{
    return !bodyOf(frame)->isHidden();
}

// Searches the whole sidebar, so the settings row, which belongs to no group, is found too. Null
// when no row has the id.
QToolButton* rowButton(const Sidebar& sidebar, const QString& panelId)
{
    const QList<QToolButton*> buttons = sidebar.findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        if (button->property("role").toString() == QLatin1String("item") && button->property("panelId") == panelId)
            return button;
    }
    return nullptr;
}

// A row with a badge is a menu-row widget around the button; a plain row is the button itself.
// Whether a row is hidden and how high it is must be asked of this outer widget.
QWidget* rowWidget(QToolButton* button)
{
    QWidget* parent = button->parentWidget();
    return parent->objectName() == QLatin1String("menu-row") ? parent : button;
}

// visibleOnly drops rows that are hidden themselves, as a search does. A closed group still lists
// its rows, because there it is the body that is hidden.
QStringList rowIds(QWidget* frame, bool visibleOnly)
{
    QStringList ids;
    const QList<QToolButton*> buttons = bodyOf(frame)->findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        if (!visibleOnly || !rowWidget(button)->isHidden())
            ids.append(button->property("panelId").toString());
    }
    return ids;
}

QStringList openTitles(const Sidebar& sidebar)
{
    QStringList titles;
    for (QWidget* frame : groupFrames(sidebar)) {
        if (!frame->isHidden() && isOpen(frame))
            titles.append(titleOf(frame));
    }
    return titles;
}

// What the search leaves on screen: "title: row ids" of every visible group.
QStringList visibleGroups(const Sidebar& sidebar)
{
    QStringList shown;
    for (QWidget* frame : groupFrames(sidebar)) {
        if (!frame->isHidden())
            shown.append(titleOf(frame) + QStringLiteral(": ") + rowIds(frame, true).join(QLatin1Char(',')));
    }
    return shown;
}

// The first label found under a frame shows how many rows the group has.
QStringList counts(const Sidebar& sidebar)
{
    QStringList numbers;
    for (QWidget* frame : groupFrames(sidebar))
        numbers.append(frame->findChild<QLabel*>()->text());
    return numbers;
}

// QImage::operator== sees images of different formats as unequal, so both are brought to one
// format first.
bool sameImage(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// A QIcon does not tell which file or colour it was made from, so the expected icon is drawn
// afresh at 16 px and the pixels are compared.
bool showsIcon(const QToolButton* button, const QString& path, const char* color)
{
    return sameImage(button->icon().pixmap(16).toImage(), IconHelper::pixmap(path, QColor(color), 16).toImage());
}

// A row is taken as active when its icon is drawn in the accent colour. The colour is that of the
// current theme, so after a theme switch the sidebar must be refreshed before this is asked.
bool isActive(const QToolButton* button)
{
    return showsIcon(button, button->property("iconPath").toString(), themeColorAccent());
}

constexpr auto badgeOf = &test::SidebarBadges::find;
constexpr auto badgeShows = &test::SidebarBadges::shows;

QPoint middleLeftOf(QWidget* row, const Sidebar& sidebar)
{
    // Inside the 8 px side margin of the row sheets and left of the icon.
    return row->mapTo(&sidebar, QPoint(12, row->height() / 2));
}

// How many pixels of the column just inside a row's left end carry the active row's tint.
int activeTintHeight(const QImage& picture, QWidget* row, const Sidebar& sidebar)
{
    const QColor tint(themeColorAccentSubtle());
    const QPoint probe = middleLeftOf(row, sidebar);
    int height = 0;
    // The scan goes a full row height up and down from the middle. For a row 30 px high that is 61
    // pixels, so a highlight that reaches past its row shows up as a larger number instead of
    // being cut off.
    for (int y = probe.y() - row->height(); y <= probe.y() + row->height(); ++y)
        height += picture.pixelColor(probe.x(), y) == tint ? 1 : 0;
    return height;
}

// The most frequent colour of the area apart from `ground`.
QColor mostFrequentColour(const QImage& image, const QRect& area, const QColor& ground)
{
    // Counts exact colours. Smoothed glyph edges scatter over many shades, so a flat fill comes
    // out on top. An area that holds nothing but ground gives black, from the starting value of
    // best.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != ground)
                ++counts[image.pixel(x, y)];
        }
    }
    QRgb best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount)
            std::tie(best, bestCount) = std::pair(it.key(), it.value());
    }
    return QColor::fromRgb(best);
}

// The smallest rectangle around the area's pixels of this colour.
QRect boundsOf(const QImage& image, const QRect& area, const QColor& color)
{
    // Starts as a null rectangle, which |= replaces by the other operand, so without a match the
    // result stays null.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class TestSidebar : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Without the key each test begins like a first start. The theme is set back because an
        // earlier test may have left the dark one behind.
        QSettings().remove(kKey);
        test::WidgetShot::useTheme("light");
    }

    void firstStartOpensTheDefaultGroups()
    {
        const Sidebar sidebar;
        const QList<QWidget*> frames = groupFrames(sidebar);
        QCOMPARE(frames.size(), 6);
        QStringList titles;
        for (QWidget* frame : frames)
            titles.append(headingButton(frame, false)->text());
        QCOMPARE(titles, QStringList({"  诊断 · AI", "  文件", "  软件 · 进程", "  安全", "  网络", "  实用工具"}));
        QCOMPARE(counts(sidebar), QStringList({"4", "3", "4", "2", "3", "4"}));
        QCOMPARE(openTitles(sidebar), QStringList({"诊断 · AI", "文件"}));
        for (QWidget* frame : frames) {
            const char* chevron = isOpen(frame) ? "nav/chevron-down.svg" : "nav/chevron-right.svg";
            QVERIFY2(showsIcon(headingButton(frame, true), QString::fromLatin1(chevron), themeColorTextSecondary()),
                     qPrintable(titleOf(frame)));
        }
        QVERIFY(isActive(rowButton(sidebar, QStringLiteral("unlocker"))));
        QCOMPARE(rowButton(sidebar, QStringLiteral("unlocker"))->text(), QStringLiteral("  文件解锁"));
        QVERIFY(!isActive(rowButton(sidebar, QStringLiteral("monitor"))));
        QVERIFY(!QSettings().contains(kKey));
    }

    // The rows the main window's panel table answers to, group by group.
    void rowsOpenTheirPanels()
    {
        const Sidebar sidebar;
        QStringList layout;
        for (QWidget* frame : groupFrames(sidebar))
            layout.append(rowIds(frame, false).join(QLatin1Char(',')));
        QCOMPARE(layout,
                 QStringList({"monitor,ai-chat,mcp,alerts", "unlocker,file-cleanup,junk-clean",
                              "uninstaller,processes,services,startup", "virus-scan,oplog", "network,ports,nettools",
                              "tweaks,toolbox,clipboard,env-editor"}));
        QToolButton* settings = rowButton(sidebar, QStringLiteral("settings"));
        QVERIFY(settings);
        QCOMPARE(settings->text(), QStringLiteral("  设置"));
        QCOMPARE(settings->property("iconPath").toString(), QStringLiteral("app/settings.svg"));
        QVERIFY(!settings->icon().isNull());
        for (QToolButton* button : sidebar.findChildren<QToolButton*>()) {
            if (button->property("role") == QLatin1String("item"))
                QVERIFY2(!button->icon().isNull(), qPrintable(button->property("iconPath").toString()));
        }
    }

    void storedGroupsAreRestored_data()
    {
        // A QVariant column, because the setting can be a list or plain text: an ini file gives
        // back a list with a single entry as text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("empty list closes all") << QVariant(QStringList()) << QStringList();
        QTest::newRow("single text") << QVariant(QStringLiteral("network")) << QStringList({"网络"});
        // gone belongs to no group and opens nothing. The open groups come out in the sidebar's
        // order, not the stored one.
        QTest::newRow("unknown ids kept")
            << QVariant(QStringList({"gone", "tools", "security"})) << QStringList({"安全", "实用工具"});
    }

    void storedGroupsAreRestored()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, open);
        QSettings().setValue(kKey, stored);
        const Sidebar sidebar;
        QCOMPARE(openTitles(sidebar), open);
        // Building reads the key and leaves it as it was.
        QCOMPARE(QSettings().value(kKey), stored);
    }

    void toggleIsStoredAndSurvivesARestart()
    {
        // gone stands for an id that the sidebar does not know. It has to survive each write, and
        // the written list comes out sorted: closing diag turns gone, diag, file into file, gone.
        QSettings().setValue(kKey, QStringList({"gone", "diag", "file"}));
        {
            Sidebar sidebar;
            QWidget* diag = groupFrames(sidebar).at(0);
            headingButton(diag, false)->click();
            QVERIFY(!isOpen(diag));
            QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"file", "gone"}));

            QWidget* network = groupFrames(sidebar).at(4);
            // The titled button closed the first group; here the chevron opens one, so both ways
            // to toggle are covered.
            headingButton(network, true)->click();
            QVERIFY(isOpen(network));
            QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"file", "gone", "network"}));
        }
        // The first sidebar is destroyed by now, so the state can come from the setting alone.
        const Sidebar restarted;
        QCOMPARE(openTitles(restarted), QStringList({"文件", "网络"}));
    }

    void headerTogglesFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    // The header is the group's one Tab stop: the keys a person presses on it open and close the
    // group, and the chevron beside it takes no focus of its own.
    void headerTogglesFromTheKeyboard()
    {
        QFETCH(int, key);
        Sidebar sidebar;
        QWidget* network = groupFrames(sidebar).at(4);
        QVERIFY(!isOpen(network));
        QCOMPARE(headingButton(network, true)->focusPolicy(), Qt::NoFocus);
        QToolButton* header = headingButton(network, false);
        QVERIFY(header->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(header, Qt::Key(key));
        QVERIFY(isOpen(network));
        QTest::keyClick(header, Qt::Key(key));
        QVERIFY(!isOpen(network));
    }

    // Every Tab stop shows where the focus is: from the search field the next one is the first
    // header, and Shift+Tab comes back.
    void tabGoesFromTheSearchToTheFirstHeaderAndBack()
    {
        Sidebar sidebar;
        sidebar.show();
        // Without an active window there is no focus widget, and the comparisons below would see
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&sidebar));
        auto* search = sidebar.findChild<QLineEdit*>(QStringLiteral("sidebar-search"));
        search->setFocus();
        QToolButton* firstHeader = headingButton(groupFrames(sidebar).at(0), false);
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), firstHeader);
        QTest::keyClick(firstHeader, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), search);
    }

    // In a short column the area scrolls to each stop Tab reaches, down to the last and back.
    void tabKeepsTheFocusInView()
    {
        Sidebar sidebar;
        sidebar.resize(220, 320);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowActive(&sidebar));
        auto* area = sidebar.findChild<QScrollArea*>();
        auto* search = sidebar.findChild<QLineEdit*>(QStringLiteral("sidebar-search"));
        search->setFocus();
        int scrolledStops = 0;
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Six headers, 20 rows, the settings row and the search field make at most 28 stops
            // between them, so 40 presses in each direction are enough to pass them all.
            for (int press = 0; press < 40; ++press) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* focused = QApplication::focusWidget();
                if (!area->widget()->isAncestorOf(focused))
                    continue;
                // In viewport coordinates, so contains() demands that the whole button is in view
                // and not merely part of it.
                const QRect inView(focused->mapTo(area->viewport(), QPoint(0, 0)), focused->size());
                QVERIFY2(area->viewport()->rect().contains(inView),
                         qPrintable(static_cast<QToolButton*>(focused)->text()));
                scrolledStops += area->verticalScrollBar()->value() > 0 ? 1 : 0;
            }
        }
        QVERIFY(scrolledStops > 0); // the column was short enough to need scrolling
    }

    void closingEveryGroupIsRemembered()
    {
        {
            Sidebar sidebar;
            headingButton(groupFrames(sidebar).at(0), false)->click();
            headingButton(groupFrames(sidebar).at(1), true)->click();
        }
        // An empty list has to be stored as such: without the key the restarted sidebar would open
        // the default groups again.
        QVERIFY(QSettings().contains(kKey));
        QCOMPARE(QSettings().value(kKey).toStringList(), QStringList());
        const Sidebar restarted;
        QCOMPARE(openTitles(restarted), QStringList());
    }

    void searchFiltersRowsByLabel_data()
    {
        // Queries match row labels after trimming and without regard to case. 安全 is the title of a
        // group but part of no row label, so it finds nothing.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("process") << QStringLiteral("进程") << QStringList({"软件 · 进程: processes"});
        QTest::newRow("lower-case ai") << QStringLiteral("ai") << QStringList({"诊断 · AI: ai-chat"});
        QTest::newRow("lower-case mcp") << QStringLiteral("mcp") << QStringList({"诊断 · AI: mcp"});
        QTest::newRow("trimmed") << QStringLiteral("  文件 ") << QStringList({"文件: unlocker,file-cleanup"});
        QTest::newRow("several groups") << QStringLiteral("管理")
                                        << QStringList({"软件 · 进程: uninstaller,processes,services,startup"});
        QTest::newRow("network rows") << QStringLiteral("网络") << QStringList({"网络: network,nettools"});
        QTest::newRow("group title only") << QStringLiteral("安全") << QStringList();
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList();
    }

    void searchFiltersRowsByLabel()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        const Sidebar sidebar;
        auto* search = sidebar.findChild<QLineEdit*>(QStringLiteral("sidebar-search"));
        search->setText(query);
        QCOMPARE(visibleGroups(sidebar), shown);
        // The groups left on screen are opened even where the default state has them closed.
        for (QWidget* frame : groupFrames(sidebar)) {
            if (!frame->isHidden())
                QVERIFY(isOpen(frame));
        }
        // The number on a header is the group's total, not the number of hits, and the settings
        // row stays out of the search.
        QCOMPARE(counts(sidebar), QStringList({"4", "3", "4", "2", "3", "4"}));
        QVERIFY(!rowWidget(rowButton(sidebar, QStringLiteral("settings")))->isHidden());
        // Groups opened by a search are not the user's choice and are not stored.
        QVERIFY(!QSettings().contains(kKey));
    }

    void clearingTheSearchRestoresTheStoredGroups_data()
    {
        QTest::addColumn<QString>("cleared");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
    }

    void clearingTheSearchRestoresTheStoredGroups()
    {
        QFETCH(QString, cleared);
        const Sidebar sidebar;
        auto* search = sidebar.findChild<QLineEdit*>(QStringLiteral("sidebar-search"));
        QCOMPARE(search->placeholderText(), QStringLiteral("搜索功能…"));
        QVERIFY(search->isClearButtonEnabled());
        // Opens 网络 and 实用工具, both closed by default, and hides the two default groups, so the way
        // back has to close some groups and bring others back.
        search->setText(QStringLiteral("工具"));
        QCOMPARE(openTitles(sidebar), QStringList({"网络", "实用工具"}));
        search->setText(cleared);
        QCOMPARE(openTitles(sidebar), QStringList({"诊断 · AI", "文件"}));
        QCOMPARE(visibleGroups(sidebar).size(), 6);
        // Equal lists mean that no row is still hidden, in closed groups too.
        for (QWidget* frame : groupFrames(sidebar))
            QCOMPARE(rowIds(frame, true), rowIds(frame, false));
        QVERIFY(showsIcon(headingButton(groupFrames(sidebar).at(5), true), QStringLiteral("nav/chevron-right.svg"),
                          themeColorTextSecondary()));
        QVERIFY(!QSettings().contains(kKey));
    }

    void clickRequestsThePanelWithTheRowActive_data()
    {
        QTest::addColumn<QString>("panelId");
        QTest::newRow("other row") << QStringLiteral("processes");
        QTest::newRow("row already active") << QStringLiteral("unlocker");
        QTest::newRow("badge row") << QStringLiteral("ai-chat");
        QTest::newRow("settings row") << QStringLiteral("settings");
    }

    void clickRequestsThePanelWithTheRowActive()
    {
        QFETCH(QString, panelId);
        // sysproc is opened so that the processes row is on screen and can take the click.
        QSettings().setValue(kKey, QStringList({"diag", "file", "sysproc"}));
        Sidebar sidebar;
        sidebar.resize(200, 900);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QToolButton* button = rowButton(sidebar, panelId);
        // Filled in while the signal is being sent, so it tells whether the row was highlighted
        // before the request went out. Asking afterwards could not tell the order.
        bool activeWhenAsked = false;
        connect(&sidebar, &Sidebar::panelRequested, this, [&] { activeWhenAsked = isActive(button); });
        QSignalSpy requests(&sidebar, &Sidebar::panelRequested);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), panelId);
        QVERIFY(activeWhenAsked);
        // A row other than the clicked one. Where possible it is unlocker, which starts out active
        // and so must have lost its highlight.
        const QString other =
            panelId == QLatin1String("unlocker") ? QStringLiteral("processes") : QStringLiteral("unlocker");
        QVERIFY(!isActive(rowButton(sidebar, other)));
    }

    void unknownActivePanelLeavesEveryRowPlain()
    {
        Sidebar sidebar;
        // Takes the highlight from unlocker without giving it to another row. The style sheets of
        // the button and of the widget around it must both be empty, as a leftover on either could
        // still mark the row.
        sidebar.setActivePanel(QStringLiteral("no-such-panel"));
        for (QToolButton* button : sidebar.findChildren<QToolButton*>()) {
            if (button->property("role") == QLatin1String("item")) {
                QVERIFY(showsIcon(button, button->property("iconPath").toString(), themeColorTextSoft()));
                QVERIFY(button->styleSheet().isEmpty());
                QVERIFY(rowWidget(button)->styleSheet().isEmpty());
            }
        }
    }

    void badgesStartAsTheTableSays()
    {
        const Sidebar sidebar;
        // Rows that may get a badge later have one from the start, hidden; setBadge() fills it.
        QCOMPARE(sidebar.findChildren<BadgeLabel*>().size(), 5);
        QVERIFY(
            badgeShows(badgeOf(sidebar, QStringLiteral("ai-chat")), QStringLiteral("AI"), QStringLiteral("badge-ai")));
        QVERIFY(badgeShows(badgeOf(sidebar, QStringLiteral("mcp")), QStringLiteral("AI"), QStringLiteral("badge-mcp")));
        QVERIFY(!badgeOf(sidebar, QStringLiteral("ai-chat"))->isHidden());
        QVERIFY(!badgeOf(sidebar, QStringLiteral("mcp"))->isHidden());
        for (const char* hidden : {"alerts", "uninstaller", "startup"})
            QVERIFY(badgeOf(sidebar, QString::fromLatin1(hidden))->isHidden());
        QCOMPARE(badgeOf(sidebar, QStringLiteral("alerts"))->property("badgeRole").toString(), QStringLiteral("badge"));
        QCOMPARE(badgeOf(sidebar, QStringLiteral("startup"))->property("badgeRole").toString(),
                 QStringLiteral("badge-count"));
    }

    void setBadgeShowsHidesAndSwitchesTheRole()
    {
        Sidebar sidebar;
        BadgeLabel* alerts = badgeOf(sidebar, QStringLiteral("alerts"));
        // The third argument picks the role: true gives badge, false badge-count. Empty text hides
        // the badge, yet the role is still changed, as the next call shows.
        sidebar.setBadge(QStringLiteral("alerts"), QStringLiteral("3"), true);
        QVERIFY(!alerts->isHidden());
        QCOMPARE(alerts->property("badgeRole").toString(), QStringLiteral("badge"));
        QVERIFY(badgeShows(alerts, QStringLiteral("3"), QStringLiteral("badge")));

        sidebar.setBadge(QStringLiteral("alerts"), QString(), false);
        QVERIFY(alerts->isHidden());
        QCOMPARE(alerts->property("badgeRole").toString(), QStringLiteral("badge-count"));

        // The two-argument form keeps the role it finds.
        sidebar.setBadge(QStringLiteral("alerts"), QStringLiteral("12"));
        QVERIFY(!alerts->isHidden());
        QVERIFY(badgeShows(alerts, QStringLiteral("12"), QStringLiteral("badge-count")));

        sidebar.setBadge(QStringLiteral("uninstaller"), QStringLiteral("5"));
        QVERIFY(badgeShows(badgeOf(sidebar, QStringLiteral("uninstaller")), QStringLiteral("5"),
                           QStringLiteral("badge-count")));
    }

    void setBadgeOnARowWithoutBadgeChangesNothing()
    {
        Sidebar sidebar;
        // monitor has no badge in its row. Both forms of the call must be ignored and must not
        // create one.
        sidebar.setBadge(QStringLiteral("monitor"), QStringLiteral("1"));
        sidebar.setBadge(QStringLiteral("monitor"), QStringLiteral("1"), true);
        QCOMPARE(sidebar.findChildren<BadgeLabel*>().size(), 5);
        QCOMPARE(rowWidget(rowButton(sidebar, QStringLiteral("monitor"))),
                 rowButton(sidebar, QStringLiteral("monitor")));
        for (BadgeLabel* badge : sidebar.findChildren<BadgeLabel*>()) {
            const QString id = badge->property("panelId").toString();
            const bool tagged = id == QLatin1String("ai-chat") || id == QLatin1String("mcp");
            QCOMPARE(badge->isHidden(), !tagged);
        }
    }

    // With every group open the list is longer than the column: the bar's handle must show it.
    void scrollHandleShowsWhenTheListScrolls_data() { test::WidgetShot::addThemeRows(); }
    void scrollHandleShowsWhenTheListScrolls()
    {
        // The theme comes before the sidebar is built, so no refresh is needed to get its colours.
        test::WidgetShot::useThemeOfRow();
        QSettings().setValue(kKey, QStringList({"diag", "file", "sysproc", "security", "network", "tools"}));
        Sidebar sidebar;
        sidebar.resize(200, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QScrollBar* bar = sidebar.findChild<QScrollArea*>()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 0);

        // At the top the handle fills the bar's upper end; its lower end shows only the groove.
        const QImage picture = sidebar.grab().toImage();
        const QRect area(bar->mapTo(&sidebar, QPoint()), bar->size());
        // 12 px below the top lies on the handle, 4 px above the bottom on the groove. The number
        // of columns where these two pixel rows differ is the visible width of the handle.
        const int handleRow = area.top() + 12;
        const int grooveRow = area.bottom() - 4;
        int handleWidth = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            handleWidth += picture.pixel(x, handleRow) != picture.pixel(x, grooveRow) ? 1 : 0;
        QVERIFY2(handleWidth >= 3, qPrintable(QStringLiteral("handle %1 px wide").arg(handleWidth)));
    }

    // Selected search text stays readable on the selection in both themes.
    void searchSelectionIsReadable_data() { test::WidgetShot::addThemeRows(); }
    void searchSelectionIsReadable()
    {
        test::WidgetShot::useThemeOfRow();
        const test::WidgetShot::ProgramFont font;
        Sidebar sidebar;
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        auto* search = sidebar.findChild<QLineEdit*>(QStringLiteral("sidebar-search"));
        search->setFocus();
        search->setText(QStringLiteral("进程管理"));
        search->selectAll();
        QCoreApplication::processEvents();

        const QImage field = search->grab().toImage();
        // Leaves out the field's border, so its colour cannot win the count.
        const QRect inside = field.rect().adjusted(3, 3, -3, -3);
        // Near the right end, past the four selected characters, the field shows its bare
        // background.
        const QColor ground = field.pixelColor(field.width() - 40, field.height() / 2);
        const QColor selection = mostFrequentColour(field, inside, ground);
        // The selected text is what the selection's box holds besides the selection itself.
        const QRect box = boundsOf(field, inside, selection).adjusted(1, 1, -1, -1);
        // Guards against a box made of a few stray pixels, which would leave no text to measure.
        QVERIFY(box.width() > 20);
        // 1 is the ratio of a colour to itself. The highest ratio counts, because smoothed edges
        // lie closer to the selection than the strokes' full colour does.
        double best = 1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                best = std::max(best, test::contrastRatio(field.pixelColor(x, y), selection));
        }
        QVERIFY2(
            best >= 3.0,
            qPrintable(QStringLiteral("selected text contrast %1:1 on %2").arg(best, 0, 'f', 2).arg(selection.name())));
    }

    // A row with a badge looks like any other row: same height, same highlight, text in the same place.
    // With every group open in a short column the list scrolls, and the rows give up their spare height.
    void badgeRowsLineUpWithPlainRows_data()
    {
        QTest::addColumn<QStringList>("openGroups");
        QTest::addColumn<int>("height");
        QTest::newRow("room for all") << QStringList({"sysproc"}) << 760;
        QTest::newRow("list scrolls") << QStringList({"diag", "file", "sysproc", "security", "network", "tools"})
                                      << 600;
    }
    void badgeRowsLineUpWithPlainRows()
    {
        QFETCH(QStringList, openGroups);
        QFETCH(int, height);
        QSettings().setValue(kKey, openGroups);
        const test::WidgetShot::ProgramFont font;
        Sidebar sidebar;
        sidebar.resize(200, height);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QToolButton* badged = rowButton(sidebar, QStringLiteral("uninstaller"));
        QToolButton* plain = rowButton(sidebar, QStringLiteral("processes"));
        // The same text and icon on both, so their pictures differ only by where the rows put them.
        plain->setText(badged->text());
        plain->setProperty("iconPath", badged->property("iconPath"));
        QCOMPARE(rowWidget(badged)->height(), rowWidget(plain)->height());

        QList<int> tints;
        QList<int> textStarts;
        for (QToolButton* button : {badged, plain}) {
            sidebar.setActivePanel(button->property("panelId").toString());
            QCoreApplication::processEvents();
            const QImage picture = sidebar.grab().toImage();
            QWidget* row = rowWidget(button);
            tints << activeTintHeight(picture, row, sidebar);
            // The first 140 px of the row, without the 4 px at the top and the bottom where the
            // highlight has its edges.
            const QRect band(row->mapTo(&sidebar, QPoint(0, 4)), QSize(140, row->height() - 8));
            const QColor tint(themeColorAccentSubtle());
            // Whatever is not the tint counts as ink, the sidebar's ground at the row's left end
            // included, so the search begins 20 px in. The text search then begins 20 px after the
            // icon's first column: with the icon at 22 it starts at 42, clear of a 16 px icon that
            // ends at 37.
            const int icon = test::firstInkColumn(picture, band.adjusted(20, 0, 0, 0), tint);
            textStarts << test::firstInkColumn(picture, band.adjusted(icon - band.left() + 20, 0, 0, 0), tint);
        }
        QCOMPARE(tints.at(0), tints.at(1));
        // Two rows without any highlight would agree as well, at 0.
        QVERIFY(tints.at(0) > 0);
        QCOMPARE(textStarts.at(0), textStarts.at(1));
    }

    // Drawn under Xvfb for a person to look at; the checks hold in both themes and after a switch.
    void picturesInBothThemes()
    {
        QSettings().setValue(kKey, QStringList({"diag", "file", "sysproc"}));
        const test::WidgetShot::ProgramFont font;
        Sidebar sidebar;
        sidebar.resize(200, 760);
        sidebar.setActivePanel(QStringLiteral("processes"));
        sidebar.setBadge(QStringLiteral("alerts"), QStringLiteral("3"), true);
        sidebar.setBadge(QStringLiteral("uninstaller"), QStringLiteral("12"), false);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        for (const char* mode : {"light", "dark"}) {
            // init() has already set the light theme. For dark the same sidebar is recoloured in
            // place, which tests refreshTheme() and not a new build.
            if (QLatin1String(mode) == QLatin1String("dark")) {
                test::WidgetShot::useTheme(mode);
                sidebar.refreshTheme();
            }
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&sidebar, QStringLiteral("sidebar-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;

            const QImage picture = sidebar.grab().toImage();
            const QString subtle = QString::fromLatin1(themeColorAccentSubtle()).toUpper();
            QWidget* active = rowWidget(rowButton(sidebar, QStringLiteral("processes")));
            QCOMPARE(test::WidgetShot::colorAt(picture, middleLeftOf(active, sidebar)), subtle);
            // services is in the same group but not active, so it has to show the sidebar's plain
            // ground.
            QWidget* plain = rowWidget(rowButton(sidebar, QStringLiteral("services")));
            QCOMPARE(test::WidgetShot::colorAt(picture, middleLeftOf(plain, sidebar)),
                     QString::fromLatin1(themeColorBackgroundAlt()).toUpper());
            QVERIFY(isActive(rowButton(sidebar, QStringLiteral("processes"))));

            // Typed text stays readable on the search field in both themes.
            auto* search = sidebar.findChild<QLineEdit*>(QStringLiteral("sidebar-search"));
            search->setText(QStringLiteral("进程"));
            QCoreApplication::processEvents();
            QVERIFY(!test::WidgetShot::save(search->parentWidget(), QStringLiteral("sidebar-search-%1").arg(mode))
                         .isEmpty());
            const QImage field = search->grab().toImage();
            QCOMPARE(test::WidgetShot::colorAt(field, QPoint(field.width() - 40, field.height() / 2)),
                     QString::fromLatin1(themeColorBackground()).toUpper());
            search->clear();
            // Clearing brings the rows back; their places are laid out again before anything is drawn.
            QCoreApplication::processEvents();

            BadgeLabel* alerts = badgeOf(sidebar, QStringLiteral("alerts"));
            // The badge's place is asked now, but the pixel comes from the picture taken before
            // the search, so the rows must be back where they were then. (4, 8) lies in the
            // badge's fill, off its text.
            const QPoint insideAlerts = alerts->mapTo(&sidebar, QPoint(4, 8));
            QCOMPARE(test::WidgetShot::colorAt(picture, insideAlerts),
                     QString::fromLatin1(themeColorWarning()).toUpper());
            BadgeLabel* ai = badgeOf(sidebar, QStringLiteral("ai-chat"));
            QCOMPARE(test::WidgetShot::colorAt(picture, ai->mapTo(&sidebar, QPoint(4, 8))),
                     QString::fromLatin1(themeColorAccentSoft()).toUpper());
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
