#pragma once

#include <QString>
#include <QVariant>

namespace tamberlode {

enum class TweakKind : qint32 {
    DwordValue = 0,  // a 32-bit number value
    StringValue = 1, // a text value
    Special = 2,     // switched through the platform back-end, not a registry value
};

// One on/off shell tweak.
struct TweakDef {
    QString id;
    QString name;
    QString description;
    QString category;
    TweakKind kind = TweakKind::DwordValue;
    QString registryPath; // hive first; empty for Special
    QString valueName;    // empty for Special
    QVariant onValue;
    QVariant offValue; // also what a missing value counts as
    bool needsExplorerRestart = false;
};

} // namespace tamberlode
