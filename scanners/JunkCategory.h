#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tamberlode {

// Values of the `group` field of a junk category or item.
enum JunkGroup : qint32 {
    JunkGroupSystem = 0,
    JunkGroupBrowser = 1,
    JunkGroupDevtools = 2,
};

// Values of the `safety` field of a junk category or item.
enum JunkSafety : qint32 {
    JunkSafetySafe = 0,
    JunkSafetyCaution = 1,
};

// One row of the built-in junk table, as it resolves on this machine now.
struct JunkCategory {
    QString id;
    QString name;
    QString description;
    qint32 group = JunkGroupSystem;
    qint32 safety = JunkSafetySafe;
    QStringList paths;             // existing category folders, cleaned; never empty in a table row
    QStringList patterns;          // file-name wildcards; empty means every file counts
    QStringList blockingProcesses; // executables that hold these files while they run
};

} // namespace tamberlode
