#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace tamberlode {

// One detection Defender reported.
struct VirusThreatItem {
    QString file; // the affected resources, joined by "; "
    QString name;
    QString severity;
    QString action; // what Defender did
    QString time;   // first detection, "yyyy-MM-dd HH:mm:ss"
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::VirusThreatItem)
