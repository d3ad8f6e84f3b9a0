#pragma once

#include <QMetaType>
#include <QString>

namespace tamberlode {

// Defender's state as its status probe reads it.
struct DefenderStatus {
    bool available = false; // Defender answered
    bool realtime = false;  // real-time protection is on
    QString engine;
    QString sigver;
    QString sigdate; // last signature update, "yyyy-MM-dd HH:mm", or empty
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::DefenderStatus)
