/*
 * Keeps one QAction per id in m_actions, the map that registration fills and the lookups read. A
 * shortcut change reports the ids that already hold the sequence but is applied all the same, so
 * two actions can end up sharing one. Registration does not look for such clashes.
 */
#include "core/ActionManager.h"

#include <QAction>
#include <QDebug>

namespace tamberlode {

ActionManager::ActionManager(QObject* parent)
    : Manager(parent)
{
}

QAction* ActionManager::registerAction(const ActionSpec& spec)
{
    // A second registration under a known id changes nothing: its text, icon and shortcut are
    // ignored and no signal goes out.
    if (QAction* existing = m_actions.value(spec.id)) {
        qWarning() << "ActionManager: id" << spec.id << "已注册,返回已有 QAction";
        return existing;
    }
    auto* created = new QAction(spec.icon, spec.text, this);
    created->setToolTip(spec.description.isEmpty() ? spec.text : spec.description);
    if (!spec.shortcut.isEmpty())
        created->setShortcut(spec.shortcut);
    created->setProperty("tamberCategory", spec.category);
    created->setProperty("tamberActionId", spec.id);
    m_actions.insert(spec.id, created);
    emit actionRegistered(spec.id);
    return created;
}

QAction* ActionManager::action(const QString& id) const
{
    return m_actions.value(id);
}

QList<QAction*> ActionManager::actions() const
{
    return m_actions.values();
}

QStringList ActionManager::setShortcut(const QString& id, const QKeySequence& seq)
{
    QAction* target = m_actions.value(id);
    if (!target) {
        qWarning() << "ActionManager::setShortcut: 未注册的 id" << id;
        return {};
    }
    const QStringList conflicts = findConflicts(id, seq);
    target->setShortcut(seq);
    emit shortcutChanged(id, seq);
    return conflicts;
}

QStringList ActionManager::findConflicts(const QString& id, const QKeySequence& seq) const
{
    // Actions without a shortcut hold an empty sequence, so without this return, clearing one
    // shortcut would report them all as conflicts.
    if (seq.isEmpty())
        return {};
    QStringList conflicts;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.key() != id && it.value()->shortcut() == seq)
            conflicts.append(it.key());
    }
    return conflicts;
}

} // namespace tamberlode
