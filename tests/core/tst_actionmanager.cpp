/*
 * Checks how ActionManager turns command descriptions into QAction objects, keeps them by id and
 * handles changes of their shortcuts. Specs from command() are registered, then the returned
 * actions, the manager's lookups and its signals are compared with what was asked for. Signal
 * spies and message recorders are set up just before the call they watch, so their counts cover
 * that step alone. Each check builds a manager of its own, and no registered id carries over to
 * the next.
 */
#include "guiservices/ActionManager.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QAction>
#include <QHashSeed>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// Shortcut and description may be left out; the category is the same for all specs made here.
ActionSpec command(const QString& id, const QString& text, const QKeySequence& shortcut = {},
                   const QString& description = {})
{
    ActionSpec c;
    c.id = id;
    c.text = text;
    c.description = description;
    c.shortcut = shortcut;
    c.category = QStringLiteral("窗口");
    return c;
}

} // namespace

class TestActionManager : public QObject {
    Q_OBJECT

private slots:
    void registrationDescribesTheAction()
    {
        QObject window;
        // The window is the parent and deletes the manager at the end of the check; the actions
        // are in turn children of the manager.
        auto* manager = new ActionManager(&window);
        QSignalSpy registered(manager, &ActionManager::actionRegistered);
        QAction* quit = manager->registerAction(command("app.quit", "退出", QKeySequence("Ctrl+Q"), "退出程序"));
        QAction* settings = manager->registerAction(command("app.open-settings", "设置"));
        QVERIFY(quit && settings);
        QCOMPARE(quit->parent(), manager);
        QCOMPARE(quit->toolTip(), QStringLiteral("退出程序"));
        QCOMPARE(settings->toolTip(), QStringLiteral("设置")); // no description: the text
        QCOMPARE(quit->shortcut(), QKeySequence("Ctrl+Q"));
        QVERIFY(settings->shortcut().isEmpty());
        QCOMPARE(quit->property("tamberActionId").toString(), QStringLiteral("app.quit"));
        QCOMPARE(quit->property("tamberCategory").toString(), QStringLiteral("窗口"));
        QCOMPARE(manager->action("app.quit"), quit);
        QCOMPARE(manager->action("app.none"), nullptr);
        QCOMPARE(manager->actions().size(), 2);
        QCOMPARE(registered.size(), 2);
        QCOMPARE(registered[0][0].toString(), QStringLiteral("app.quit"));
    }

    // The second spec is dropped as a whole: neither its text nor its shortcut reaches the
    // existing action, and the caller gets that action back with a warning in the log.
    void duplicateIdKeepsTheFirstAction()
    {
        ActionManager manager(nullptr);
        QAction* first = manager.registerAction(command("app.quit", "退出", QKeySequence("Ctrl+Q")));
        // Created after the first registration, so a count of 0 speaks for the repeated one.
        QSignalSpy registered(&manager, &ActionManager::actionRegistered);
        test::MessageRecorder recorder;
        QAction* second = manager.registerAction(command("app.quit", "离开", QKeySequence("Ctrl+W")));
        QCOMPARE(second, first);
        QCOMPARE(first->text(), QStringLiteral("退出"));
        QCOMPARE(first->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(registered.size(), 0);
        QCOMPARE(recorder.count(QtWarningMsg, "ActionManager: id \"app.quit\" 已注册,返回已有 QAction"), 1);
        QCOMPARE(manager.actions().size(), 1);
    }

    void setShortcutReportsOtherUsers()
    {
        ActionManager manager(nullptr);
        manager.registerAction(command("app.quit", "退出", QKeySequence("Ctrl+Q")));
        // Registration accepts a sequence already in use; the clash is reported later, by
        // setShortcut().
        manager.registerAction(command("app.toggle-window", "显示/隐藏", QKeySequence("Ctrl+Q")));
        manager.registerAction(command("app.command-bar", "命令", QKeySequence("Ctrl+K")));
        QSignalSpy changed(&manager, &ActionManager::shortcutChanged);

        // Its own sequence again: not a conflict with itself, but with the other user.
        QCOMPARE(manager.setShortcut("app.quit", QKeySequence("Ctrl+Q")), QStringList{"app.toggle-window"});
        // The signal is sent although the sequence is the same as before.
        QCOMPARE(changed.size(), 1);

        // Conflicts are reported, in the order of registration, not resolved.
        QCOMPARE(manager.setShortcut("app.command-bar", QKeySequence("Ctrl+Q")),
                 (QStringList{"app.quit", "app.toggle-window"}));
        QCOMPARE(manager.action("app.command-bar")->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(manager.action("app.quit")->shortcut(), QKeySequence("Ctrl+Q"));
        // Entry 1 is the second emission, carrying the id and the new sequence.
        QCOMPARE(changed[1][0].toString(), QStringLiteral("app.command-bar"));
        QCOMPARE(changed[1][1].value<QKeySequence>(), QKeySequence("Ctrl+Q"));

        // An empty sequence removes the shortcut and still sends the signal, which makes three
        // emissions for three calls.
        QCOMPARE(manager.setShortcut("app.quit", QKeySequence()), QStringList());
        QVERIFY(manager.action("app.quit")->shortcut().isEmpty());
        QCOMPARE(changed.size(), 3);
        // "app.quit" has no shortcut by now, yet an empty sequence does not conflict with it:
        // actions without a shortcut do not clash with each other.
        QVERIFY(manager.findConflicts("app.none", QKeySequence()).isEmpty());
    }

    // Under three hash seeds, as in three starts of the program: the registry lists its
    // actions in the order they were registered, a repeated registration keeping its place.
    void actionsAreListedInTheOrderOfRegistration()
    {
        // Not in alphabetical order, so a registry sorted by id would fail as well as one listed
        // in hash order.
        const QStringList ids{"app.toggle-window", "app.open-settings", "app.command-bar", "app.quit",
                              "app.toggle-topmost"};
        for (int start = 0; start < 3; ++start) {
            // The seed is set before the manager exists, because a QHash takes its seed when its
            // storage is created. Round 0 uses the fixed seed, rounds 1 and 2 a new random one
            // each.
            if (start == 0)
                QHashSeed::setDeterministicGlobalSeed();
            else
                QHashSeed::resetRandomGlobalSeed();
            ActionManager manager(nullptr);
            for (const QString& id : ids)
                manager.registerAction(command(id, id));
            // Repeats the first id after all five are in: it must neither move to the end nor
            // appear a sixth time.
            manager.registerAction(command(ids.first(), QStringLiteral("again")));
            QStringList listed;
            for (const QAction* action : manager.actions())
                listed.append(action->property("tamberActionId").toString());
            QCOMPARE(listed, ids);
        }
        // The seed belongs to the whole process, so the checks that follow run with a random one
        // again.
        QHashSeed::resetRandomGlobalSeed();
    }

    void setShortcutOfUnknownIdChangesNothing()
    {
        ActionManager manager(nullptr);
        manager.registerAction(command("app.quit", "退出", QKeySequence("Ctrl+Q")));
        QSignalSpy changed(&manager, &ActionManager::shortcutChanged);
        test::MessageRecorder recorder;
        // Ctrl+Q is in use by "app.quit", yet the list is empty: an unknown id is turned away with
        // a warning, and no conflicts are reported for it.
        QCOMPARE(manager.setShortcut("app.none", QKeySequence("Ctrl+Q")), QStringList());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(recorder.count(QtWarningMsg, "ActionManager::setShortcut: 未注册的 id \"app.none\""), 1);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestActionManager)
#include "tst_actionmanager.moc"
