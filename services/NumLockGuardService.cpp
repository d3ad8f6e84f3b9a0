#include "services/NumLockGuardService.h"

#include "platform/Platform.h"

#include <QSettings>

namespace tamberlode {

NumLockGuardService::NumLockGuardService()
{
    m_enabled = QSettings().value(kSettingsKey, false).toBool();
    if (m_enabled && isSupported()) {
        ensureGuardInstalled();
        enforce();
    }
}

bool NumLockGuardService::isSupported()
{
    return platform::canGuardNumLock();
}

void NumLockGuardService::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    QSettings().setValue(kSettingsKey, on);
    if (on && isSupported()) {
        ensureGuardInstalled();
        enforce();
    }
    emit enabledChanged(on);
}

void NumLockGuardService::ensureGuardInstalled()
{
    if (m_hookInstalled)
        return;
    // The platform may call back from a hook thread of its own; enforce() reads the flag
    // without a lock, so it always runs on this object's thread. The hook is never removed,
    // which is sound because the service lives until the process ends.
    platform::installNumLockHook(
        [this] { QMetaObject::invokeMethod(this, &NumLockGuardService::enforce, Qt::AutoConnection); });
    m_hookInstalled = true;
}

void NumLockGuardService::enforce()
{
    if (m_enabled && isSupported())
        platform::setNumLock(true);
}

} // namespace tamberlode
