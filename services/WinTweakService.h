#pragma once

#include "core/OperationRecord.h"
#include "core/Singleton.h"
#include "services/TweakDef.h"

#include <QList>
#include <QObject>

#include <optional>

namespace tamberlode {

// The fixed table of shell tweaks: reads and switches them in the current user's registry
// (one through the platform back-end), records every change as undoable, and restarts the
// shell on request. Declines everything where there is no registry.
class WinTweakService : public QObject, public Singleton<WinTweakService> {
    Q_OBJECT
public:
    static const QString kExplorerKey;
    static const QString kKeyboardKey;

    WinTweakService();

    static bool isSupported();
    const QList<TweakDef>& tweaks() const { return m_tweaks; }
    std::optional<TweakDef> findTweak(const QString& id) const;
    bool isEnabled(const QString& id) const;
    // True when the tweak is in the wanted state afterwards.
    bool setEnabled(const QString& id, bool on);
    bool restartExplorer();

    // Whether a value read from the registry (the off value when missing) means on.
    static bool isOnValue(const TweakDef& tweak, const QVariant& stored);
    // The undoable operation-log entry for switching `tweak` to `on`.
    static OperationRecord changeRecord(const TweakDef& tweak, bool on);

signals:
    void tweakChanged(QString id, bool enabled);

private:
    static bool readState(const TweakDef& tweak);
    static bool writeState(const TweakDef& tweak, bool on);

    QList<TweakDef> m_tweaks;
};

} // namespace tamberlode
