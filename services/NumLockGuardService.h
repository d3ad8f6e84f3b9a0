#pragma once

#include "core/Singleton.h"

#include <QObject>
#include <QString>

namespace tamberlode {

// Keeps NumLock switched on while the user wants it: the platform reports every moment the
// key may have been switched off, and the guard switches it on again. The choice is stored
// even where the platform cannot act on it, so the toolbox switch keeps it.
class NumLockGuardService : public QObject, public Singleton<NumLockGuardService> {
    Q_OBJECT
public:
    static inline const QString kSettingsKey = QStringLiteral("tweaks/numLockGuardEnabled");

    NumLockGuardService();

    static bool isSupported();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    void ensureGuardInstalled();
    void enforce();

signals:
    void enabledChanged(bool on);

private:
    bool m_enabled = false;
    bool m_hookInstalled = false;
};

} // namespace tamberlode
