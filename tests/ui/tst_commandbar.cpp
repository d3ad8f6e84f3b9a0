/*
 * Drives the CommandBar palette by typing and pressing keys, and checks which rows it lists, in
 * what order, and what choosing one does. WindowPalette fills a palette with pages, registered
 * actions and one extra entry and notes what runs; smaller cases build a bare CommandBar. The
 * recently used ids live in QSettings, shared by all palettes, so init() clears them before each
 * test, and a test that needs a history writes it before opening the palette. The usual course is
 * open(), type(), press() and then a look at the rows, the result and the stored list.
 */
#include "gui/Theme.h"
#include "guiservices/ActionManager.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/CommandBar.h"
#include "ui/PageTable.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace tamberlode;

namespace {

// Settings key of the recently used ids, newest first.
const QString kKey = QStringLiteral("commandbar/mru");

// The pages the window's palette offers, in its order: (label, panel id).
QList<std::pair<QString, QString>> palettePages()
{
    // paletteNavigation() gives the panel id first; the pair is turned round here.
    QList<std::pair<QString, QString>> pages;
    for (const auto& [panelId, label] : PageTable::paletteNavigation())
        pages.append({label, panelId});
    return pages;
}

QStringList navIds()
{
    QStringList ids;
    for (const auto& page : palettePages())
        ids.append(QStringLiteral("nav.") + page.second);
    return ids;
}

// The palette as the main window fills it: pages, the registry's actions but itself, AI settings.
// Every run notes its id in `ran`, with whether the palette was still open then.
struct WindowPalette {
    // Declared before the palette, so it is destroyed after it. The callbacks below capture
    // `this`, so a WindowPalette has to stay where it was built.
    ActionManager registry{nullptr};
    std::unique_ptr<CommandBar> bar = std::make_unique<CommandBar>();
    QStringList ran;
    bool ranWhileOpen = false;
    QStringList ids; // in the order added

    WindowPalette()
    {
        // The order is the one the rows must follow. The palette's own action is among them to
        // show that it is left out.
        const ActionSpec actions[] = {
            {"app.toggle-window", "显示主窗口", {}, {}, QKeySequence("Ctrl+Alt+U"), "App"},
            {"app.open-settings", "设置...", {}, {}, QKeySequence("Ctrl+,"), "App"},
            {"app.command-bar", "命令面板...", {}, {}, QKeySequence("Ctrl+Shift+P"), "App"},
            {"app.quit", "退出 TamberLode", {}, {}, {}, "App"},
            {"app.toggle-topmost", "置顶/取消置顶当前窗口", {}, {}, QKeySequence("Ctrl+Alt+T"), "App"},
        };
        for (const ActionSpec& spec : actions) {
            QAction* action = registry.registerAction(spec);
            // Choosing the entry triggers the action, which is how the run gets noted. The id is
            // copied, because the array is gone when the constructor ends.
            QObject::connect(action, &QAction::triggered, action, [this, id = spec.id] { note(id); });
        }
        for (const auto& [label, panel] : palettePages()) {
            const QString id = QStringLiteral("nav.") + panel;
            bar->addEntry(
                {id, QStringLiteral("切换到: %1").arg(label), QStringLiteral("导航"), {}, [this, id] { note(id); }});
            ids.append(id);
        }
        // The second argument lists the ids to leave out.
        bar->addActionsFrom(&registry, {QStringLiteral("app.command-bar")});
        for (QAction* action : registry.actions()) {
            const QString id = action->property("tamberActionId").toString();
            if (id != QLatin1String("app.command-bar"))
                ids.append(id);
        }
        bar->addEntry({QStringLiteral("app.ai-config"), QStringLiteral("AI 配置"), QStringLiteral("App"), {}, [this] {
                           note(QStringLiteral("app.ai-config"));
                       }});
        ids.append(QStringLiteral("app.ai-config"));
    }

    void note(const QString& id)
    {
        ran.append(id);
        // Read at the moment the entry runs, so it shows whether closing came first.
        ranWhileOpen = bar->isVisible();
    }

    // Found by type alone, so the search field, list and label must each be the first of their
    // kind in the palette.
    QLineEdit* search() const { return bar->findChild<QLineEdit*>(); }
    QListWidget* list() const { return bar->findChild<QListWidget*>(); }
    QLabel* label() const { return bar->findChild<QLabel*>(); }

    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i)
            texts.append(list()->item(i)->text());
        return texts;
    }

    void open()
    {
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    }

    void type(const QString& query) { search()->setText(query); }
    void press(Qt::Key key) { QTest::keyClick(search(), key); }
};

// Spells a row as the palette shows it, for example "App  ›  设置...    [Ctrl+,]". Entries without a
// category show the bare title and are compared without this helper.
QString rowOf(const QString& category, const QString& title, const QString& shortcut = {})
{
    QString text = category + QStringLiteral("  \u203A  ") + title;
    if (!shortcut.isEmpty())
        text += QStringLiteral("    [%1]").arg(shortcut);
    return text;
}

// Leaves the last two fields empty, so choosing the entry runs nothing.
CommandBar::Entry plainEntry(const QString& id, const QString& title, const QString& category = {})
{
    return {id, title, category, {}, {}};
}

} // namespace

class TestCommandBar : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test function and each data row, so no history leaks from one to the
        // next.
        QSettings().remove(kKey);
        // The picture test leaves the dark theme set.
        test::WidgetShot::useTheme("light");
    }

    void emptyQueryListsEverythingInTheOrderAdded()
    {
        WindowPalette palette;
        QCOMPARE(palette.bar->windowTitle(), QStringLiteral("命令面板"));
        QVERIFY(palette.bar->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(palette.bar->isModal());
        palette.open();
        QCOMPARE(palette.bar->size(), QSize(560, 360));
        const QStringList rows = palette.rows();
        // 16 pages, 4 registered actions and the AI entry: rows 0 to 15, 16 to 19 and 20.
        QCOMPARE(rows.size(), 21);
        QCOMPARE(rows.first(), rowOf("导航", "切换到: 文件解锁"));
        QCOMPARE(rows.at(15), rowOf("导航", "切换到: MCP Server"));
        // The registry's actions in the order they were registered, the palette itself left out.
        QCOMPARE(rows.mid(16, 4),
                 (QStringList{rowOf("App", "显示主窗口", "Ctrl+Alt+U"), rowOf("App", "设置...", "Ctrl+,"),
                              rowOf("App", "退出 TamberLode"), rowOf("App", "置顶/取消置顶当前窗口", "Ctrl+Alt+T")}));
        QCOMPARE(rows.last(), rowOf("App", "AI 配置"));
        QCOMPARE(palette.list()->currentRow(), 0);
        QVERIFY(!palette.list()->isHidden());
        QVERIFY(palette.label()->isHidden());
        QVERIFY(palette.search()->hasFocus());
    }

    void registryActionsBecomeEntries()
    {
        ActionManager registry(nullptr);
        // Both kinds of ampersand are dropped, the mnemonic and the doubled one, which leaves two
        // blanks in "Open  Go".
        QAction* amp = registry.registerAction({"app.amp", "&Open && Go", {}, {}, {}, {}});
        // An action without an id is not listed.
        registry.registerAction({"", "无编号", {}, {}, {}, "App"});
        registry.registerAction({"app.hidden", "不列出", {}, {}, {}, "App"});
        CommandBar bar;
        // A null registry adds nothing.
        bar.addActionsFrom(nullptr, {});
        bar.addActionsFrom(&registry, {QStringLiteral("app.hidden")});
        bar.show();
        auto* list = bar.findChild<QListWidget*>();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Open  Go"));
        QSignalSpy triggered(amp, &QAction::triggered);
        QTest::keyClick(bar.findChild<QLineEdit*>(), Qt::Key_Return);
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"app.amp"}));
    }

    void activationRecordsClosesAndThenRuns()
    {
        WindowPalette palette;
        palette.open();
        palette.type(QStringLiteral("进程"));
        QCOMPARE(palette.rows().first(), rowOf("导航", "切换到: 进程管理"));
        palette.press(Qt::Key_Return);
        QCOMPARE(palette.ran, QStringList({"nav.processes"}));
        // The entry ran after the palette had closed.
        QVERIFY(!palette.ranWhileOpen);
        QCOMPARE(palette.bar->result(), int(QDialog::Accepted));
        QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"nav.processes"}));

        // The next opening starts empty with it on top; choosing it again keeps one copy.
        palette.type(QStringLiteral("stale"));
        palette.open();
        // The text typed while the palette was closed is gone.
        QCOMPARE(palette.search()->text(), QString());
        QCOMPARE(palette.rows().first(), rowOf("导航", "切换到: 进程管理"));
        // Still 21: the entry moves to the top and is not listed a second time.
        QCOMPARE(palette.rows().size(), 21);
        palette.press(Qt::Key_Return);
        QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"nav.processes"}));

        // The list survives a restart.
        WindowPalette restarted;
        // A second palette knows the choice only through QSettings.
        restarted.open();
        QCOMPARE(restarted.rows().first(), rowOf("导航", "切换到: 进程管理"));
    }

    void arrowKeysMoveTheCurrentRow()
    {
        WindowPalette palette;
        palette.open();
        palette.press(Qt::Key_Down);
        palette.press(Qt::Key_Down);
        // Row 0 is current after opening, so two Downs give 2 and one Up gives 1, the second page.
        QCOMPARE(palette.list()->currentRow(), 2);
        palette.press(Qt::Key_Up);
        QCOMPARE(palette.list()->currentRow(), 1);
        QVERIFY(palette.search()->hasFocus());
        // The keypad's Enter works like Return.
        palette.press(Qt::Key_Enter);
        QCOMPARE(palette.ran, QStringList({"nav.monitor"}));
    }

    // Where the list cannot move it leaves the key alone; the current row then stays put. Keys
    // pressed in the list itself come back to the palette the same way.
    void keysAtTheListsEdgesLeaveTheRow_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("inList");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row"); // -1: 'last row'; -2: none
        const int all = 21;
        const QList<int> pageKeys{Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        QTest::newRow("up right after opening") << QString() << false << QList<int>{Qt::Key_Up} << all << 0;
        QTest::newRow("down with no match")
            << QStringLiteral("zzzz") << false << QList<int>{Qt::Key_Down, Qt::Key_Up} << 0 << -2;
        QTest::newRow("down on the only match")
            << QStringLiteral("AI 配置") << false << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Down} << 1 << 0;
        // 24 Downs over 21 rows stop at row 20; the selection does not wrap round.
        QTest::newRow("down past the last row") << QString() << false << QList<int>(all + 3, Qt::Key_Down) << all << -1;
        QTest::newRow("up on the first row")
            << QString() << false << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up} << all << 0;
        // Pressed in the search field, these keys must not move the row.
        QTest::newRow("page keys in the search field") << QString() << false << pageKeys << all << 0;
        QTest::newRow("page keys with no match") << QStringLiteral("zzzz") << false << pageKeys << 0 << -2;
        QTest::newRow("up on the first row in the list")
            << QString() << true << QList<int>{Qt::Key_Up, Qt::Key_Up} << all << 0;
        QTest::newRow("end then down in the list")
            << QString() << true << QList<int>{Qt::Key_End, Qt::Key_Down, Qt::Key_PageDown} << all << -1;
        QTest::newRow("home then up in the list")
            << QString() << true << QList<int>{Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_PageUp} << all << 0;
        QTest::newRow("only match in the list")
            << QStringLiteral("AI 配置") << true << (QList<int>{Qt::Key_Down, Qt::Key_Up} + pageKeys) << 1 << 0;
    }

    void keysAtTheListsEdgesLeaveTheRow()
    {
        QFETCH(QString, query);
        QFETCH(bool, inList);
        QFETCH(QList<int>, keys);
        QFETCH(int, rows);
        QFETCH(int, row);
        WindowPalette palette;
        palette.open();
        palette.type(query);
        QCOMPARE(palette.list()->count(), rows);
        QWidget* target = palette.search();
        if (inList) {
            palette.list()->setFocus();
            target = palette.list();
        }
        for (int key : keys)
            QTest::keyClick(target, Qt::Key(key));
        // Turns the markers into rows: with 21 rows -1 becomes 20, and -2 becomes -1, which is
        // what currentRow() gives when no row is current.
        const int expected = row == -1 ? rows - 1 : row == -2 ? -1 : row;
        QCOMPARE(palette.list()->currentRow(), expected);
        QVERIFY(palette.bar->isVisible());
        QVERIFY(palette.ran.isEmpty());
    }

    void categoryMatchesRankInRecentOrder()
    {
        // app.quit is in a different category, so it does not match and the two pages around it
        // close up.
        QSettings().setValue(kKey, QStringList({"nav.mcp", "app.quit", "nav.ports"}));
        WindowPalette palette;
        palette.open();
        palette.type(QStringLiteral("导航"));
        QStringList expected = navIds();
        expected.removeAll(QStringLiteral("nav.mcp"));
        expected.removeAll(QStringLiteral("nav.ports"));
        // Prepended last to first, so nav.mcp ends up ahead of nav.ports.
        expected.prepend(QStringLiteral("nav.ports"));
        expected.prepend(QStringLiteral("nav.mcp"));
        QStringList titles;
        for (const QString& id : expected) {
            const QString panel = id.mid(4);
            for (const auto& page : palettePages()) {
                if (page.second == panel)
                    titles.append(rowOf("导航", QStringLiteral("切换到: %1").arg(page.first)));
            }
        }
        QCOMPARE(palette.rows(), titles);
    }

    // Scores: 110 - position for a title, capped at 9; 55 - position for a category; the
    // recently-used position, then the order of adding, break ties.
    void titleMatchesOutrankAndTie()
    {
        QSettings().setValue(kKey, QStringList({"at9"}));
        CommandBar bar;
        // For "-x" the title positions are 12, 9, 8 and 16, giving 101, 101, 102 and 101. at8
        // leads; at9 wins the tie by being recent, and at12 comes before later because it was
        // added first. "X-category" holds no "-x" and drops out. The lower-case query finds the
        // upper-case X as well.
        bar.setEntries({plainEntry("at12", "abcdefghijkl-X"), plainEntry("at9", "abcdefghi-X"),
                        plainEntry("cat", "none", "X-category"), plainEntry("at8", "abcdefgh-X"),
                        plainEntry("later", "abcdefghijklmnop-x")});
        bar.show();
        bar.findChild<QLineEdit*>()->setText(QStringLiteral("-x"));
        auto* list = bar.findChild<QListWidget*>();
        QStringList order;
        for (int i = 0; i < list->count(); ++i)
            order.append(list->item(i)->text());
        QCOMPARE(order, QStringList({"abcdefgh-X", "abcdefghi-X", "abcdefghijkl-X", "abcdefghijklmnop-x"}));

        // Now the category matches at 0 for 55, below the 101 that the titles get, so it comes
        // last.
        bar.findChild<QLineEdit*>()->setText(QStringLiteral("x"));
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->item(4)->text(), rowOf("X-category", "none"));
    }

    // A query of blanks still filters, as typed, but orders as if there were no query.
    void blanksFilterButDoNotRank()
    {
        WindowPalette palette;
        palette.open();
        palette.type(QStringLiteral(" "));
        // Ranked by position, "AI 配置" and "退出 TamberLode" with the blank at 2 would score 108 and
        // pass the pages, whose blank at 4 gives 106.
        QStringList expected;
        for (const auto& page : palettePages())
            expected.append(rowOf("导航", QStringLiteral("切换到: %1").arg(page.first)));
        QCOMPARE(palette.rows().mid(0, 16), expected);
        // The other three actions have no blank in title or category; the blanks around the
        // separator in the row text do not count.
        QCOMPARE(palette.rows().mid(16), QStringList({rowOf("App", "退出 TamberLode"), rowOf("App", "AI 配置")}));
    }

    void noMatchExplainsItself_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        const QString none =
            QStringLiteral("<b>没有匹配命令: %1</b><br>试试输入功能名、面板名、操作关键词或快捷键提示。");
        // The search uses the query with its blank and finds nothing, but the message shows it
        // trimmed.
        QTest::newRow("leading blank kept while searching") << QStringLiteral(" 监控") << none.arg("监控");
        // The label takes rich text, so the query must not be read as markup.
        QTest::newRow("markup escaped") << QStringLiteral("<b>") << none.arg("&lt;b&gt;");
        // Trimmed, nothing is left to quote, so the label asks for a keyword instead.
        QTest::newRow("blanks only") << QStringLiteral(
            "   ") << QStringLiteral("<b>输入关键词执行命令</b><br>面板导航、全局操作和快捷入口会在这里匹配显示。");
    }

    void noMatchExplainsItself()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        WindowPalette palette;
        palette.open();
        palette.type(query);
        QCOMPARE(palette.list()->count(), 0);
        // List and label take turns: with no rows the label stands in for the list.
        QVERIFY(palette.list()->isHidden());
        QVERIFY(!palette.label()->isHidden());
        QCOMPARE(palette.label()->text(), text);

        // With no row to choose, Return must leave everything as it is.
        palette.press(Qt::Key_Return);
        QVERIFY(palette.bar->isVisible());
        QVERIFY(palette.ran.isEmpty());
        QVERIFY(!QSettings().contains(kKey));
    }

    // A query far wider than the palette, with no place to break it, leaves the palette as wide
    // as it opened, then and at the next opening.
    void longQueryKeepsTheWidth()
    {
        WindowPalette palette;
        palette.open();
        const int width = palette.bar->width();
        palette.type(QString(300, QLatin1Char('x')));
        // Lets a pending layout change take effect before the width is read.
        QCoreApplication::processEvents();
        QCOMPARE(palette.bar->width(), width);
        palette.bar->hide();
        palette.open();
        QCOMPARE(palette.bar->width(), width);
    }

    void escapeClosesWithoutRecording()
    {
        WindowPalette palette;
        palette.open();
        // Moves off the first row, so Escape has a changed choice to discard.
        palette.press(Qt::Key_Down);
        palette.press(Qt::Key_Escape);
        QVERIFY(!palette.bar->isVisible());
        QCOMPARE(palette.bar->result(), int(QDialog::Rejected));
        QVERIFY(palette.ran.isEmpty());
        QVERIFY(!QSettings().contains(kKey));
    }

    void entriesWithoutRunOrIdStillClose()
    {
        CommandBar bar;
        // Neither entry has anything to run. The first has an id and is recorded all the same; the
        // second has none, so the stored list stays as it was.
        bar.setEntries({plainEntry("still-recorded", "无动作"), plainEntry("", "无编号")});
        bar.show();
        QTest::keyClick(bar.findChild<QLineEdit*>(), Qt::Key_Return);
        QCOMPARE(bar.result(), int(QDialog::Accepted));
        QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"still-recorded"}));

        bar.show();
        bar.findChild<QLineEdit*>()->setText(QStringLiteral("无编号"));
        QTest::keyClick(bar.findChild<QLineEdit*>(), Qt::Key_Return);
        QVERIFY(!bar.isVisible());
        QCOMPARE(QSettings().value(kKey).toStringList(), QStringList({"still-recorded"}));
    }

    void recentListKeepsFifty()
    {
        QStringList old;
        // These ids belong to no entry, so they do not change the row order and the first page is
        // still on top.
        for (int i = 1; i <= 50; ++i)
            old.append(QStringLiteral("old.%1").arg(i));
        QSettings().setValue(kKey, old);
        WindowPalette palette;
        palette.open();
        palette.press(Qt::Key_Return);
        const QStringList stored = QSettings().value(kKey).toStringList();
        // The new id goes in front of the 50 old ones and the 51st, old.50, falls off.
        QCOMPARE(stored.size(), 50);
        QCOMPARE(stored.first(), QStringLiteral("nav.unlocker"));
        QCOMPARE(stored.at(1), QStringLiteral("old.1"));
        QVERIFY(!stored.contains(QStringLiteral("old.50")));
    }

    void opensCentredAThirdDownThePrimaryScreen()
    {
        WindowPalette palette;
        palette.open();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect's centre is (left + right) / 2 in whole numbers, with right = left + width - 1. On
        // a 1920 x 1080 area at 0,0 that gives x 959 - 280 = 679 and y 720 / 3 = 240.
        const QPoint expected((available.left() + available.left() + available.width() - 1) / 2 - 560 / 2,
                              available.top() + (available.height() - 360) / 3);
        QCOMPARE(palette.bar->pos(), expected);
    }

    // Drawn under Xvfb for a person to look at; the palette keeps the theme it was built in.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            // Set before the palette is built, since it takes its colours then.
            test::WidgetShot::useTheme(mode);
            WindowPalette palette;
            palette.open();
            QVERIFY(!test::WidgetShot::save(palette.bar.get(), QStringLiteral("commandbar-%1").arg(mode)).isEmpty());
            palette.type(QStringLiteral("网络"));
            palette.press(Qt::Key_Down);
            QVERIFY(
                !test::WidgetShot::save(palette.bar.get(), QStringLiteral("commandbar-query-%1").arg(mode)).isEmpty());
            palette.type(QStringLiteral("<b>无"));
            QVERIFY(
                !test::WidgetShot::save(palette.bar.get(), QStringLiteral("commandbar-none-%1").arg(mode)).isEmpty());
            const QImage picture = palette.bar->grab().toImage();
            // A point 20 px above the bottom edge, where the theme's background shows.
            QCOMPARE(test::WidgetShot::colorAt(picture, QPoint(280, 340)),
                     QString::fromLatin1(themeColorBackground()).toUpper());
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestCommandBar)
#include "tst_commandbar.moc"
