/*
 * Keeps the actions in a hash for lookup by id and the ids in a list for order. Only
 * registerAction writes to them, always to both, so every listed id has an action and the loops
 * use the looked-up pointer unchecked. Later shortcut changes go through setShortcut.
 */
#include "guiservices/ActionManager.h"

#include <QAction>
#include <QDebug>

namespace tamberlode {

ActionManager::ActionManager(QObject* parent)
    : Manager(parent)
{
}

QAction* ActionManager::registerAction(const ActionSpec& command)
{
    if (QAction* existing = m_actions.value(command.id)) {
        qWarning() << "ActionManager: id" << command.id << "已注册,返回已有 QAction";
        return existing;
    }
    auto* created = new QAction(command.icon, command.text, this);
    created->setToolTip(command.description.isEmpty() ? command.text : command.description);
    if (!command.shortcut.isEmpty())
        created->setShortcut(command.shortcut);
    created->setProperty("tamberCategory", command.category);
    created->setProperty("tamberActionId", command.id);
    m_actions.insert(command.id, created);
    m_registrationOrder.append(command.id);
    // Emitted after both containers are filled, so a directly connected slot already finds the
    // action.
    emit actionRegistered(command.id);
    return created;
}

QAction* ActionManager::action(const QString& id) const
{
    return m_actions.value(id);
}

QList<QAction*> ActionManager::actions() const
{
    QList<QAction*> ordered;
    ordered.reserve(m_registrationOrder.size());
    for (const QString& id : m_registrationOrder)
        ordered.append(m_actions.value(id));
    return ordered;
}

QStringList ActionManager::setShortcut(const QString& id, const QKeySequence& seq)
{
    QAction* target = m_actions.value(id);
    if (!target) {
        qWarning() << "ActionManager::setShortcut: 未注册的 id" << id;
        return {};
    }
    // If one action holds Ctrl+K and another is given it, the first one's id is returned and both
    // keep Ctrl+K.
    const QStringList conflicts = findConflicts(id, seq);
    target->setShortcut(seq);
    emit shortcutChanged(id, seq);
    return conflicts;
}

QStringList ActionManager::findConflicts(const QString& id, const QKeySequence& seq) const
{
    // Empty sequences compare equal, so clearing a shortcut would otherwise report every action
    // without one.
    if (seq.isEmpty())
        return {};
    QStringList conflicts;
    for (const QString& other : m_registrationOrder) {
        if (other != id && m_actions.value(other)->shortcut() == seq)
            conflicts.append(other);
    }
    return conflicts;
}

} // namespace tamberlode
