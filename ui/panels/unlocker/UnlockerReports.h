#pragma once

#include "services/FileUnlockService.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The file unlocker's plain-text report, built from the texts the page shows.
namespace tamberlode::unlockerreports {

// What the page held when the report was made.
struct PageState {
    QStringList targetPaths;
    QStringList removedPaths;
    QList<ProcessInfo> processes; // in the table's order
    QList<quint32> checkedPids;
    QString logText; // the page's operation log, one entry a line
    QDateTime time;
};

// The targets, the recently removed paths, the holding processes with their check marks and the
// page's log, each list with a line of its own when it is empty.
QString report(const PageState& page);

} // namespace tamberlode::unlockerreports
