#pragma once

#include "core/Manager.h"

#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;

namespace tamberlode {

// One window command as the main window registers it.
struct ActionSpec {
    QString id; // "app." and a lower-case word
    QString text;
    QString description; // tooltip; the text when empty
    QIcon icon;
    QKeySequence shortcut; // empty: none
    QString category;      // groups the command palette's entries
};

// The registry of window commands: each exists once, as a QAction that the shortcuts, the
// tray menu and the command palette all trigger. The actions are children of the registry.
class ActionManager : public Manager {
    Q_OBJECT
public:
    explicit ActionManager(QObject* parent);

    // An id registered before keeps its first action; the returned action is never null.
    QAction* registerAction(const ActionSpec& command);
    QAction* action(const QString& id) const;
    // In the order of registration, so every listing (the command palette's) is the same on
    // every start; a hash's order changes with its per-process seed.
    QList<QAction*> actions() const;
    // Sets the shortcut and returns the other actions already using it; it does not resolve
    // the conflict, the caller decides what to tell the user.
    QStringList setShortcut(const QString& id, const QKeySequence& seq);
    QStringList findConflicts(const QString& id, const QKeySequence& seq) const;

signals:
    void actionRegistered(QString id);
    void shortcutChanged(QString id, QKeySequence seq);

private:
    QHash<QString, QAction*> m_actions;
    QStringList m_registrationOrder; // the ids of m_actions
};

} // namespace tamberlode
