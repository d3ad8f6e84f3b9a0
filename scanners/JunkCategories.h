#pragma once

#include "scanners/JunkCategory.h"

#include <QList>

namespace tamberlode {

// The junk table as it resolves from the current environment: every call reads the base
// folders (LOCALAPPDATA, APPDATA, SystemRoot or windir, ProgramData, home, temp) and the file
// system anew and leaves out the rows none of whose folders exist.
QList<JunkCategory> junkCategories();

// Appends a row to `table` with those of `candidates` that are non-empty and exist, cleaned
// and in their order; appends nothing when none does.
void addJunkCategory(QList<JunkCategory>& table, const QString& id, const QString& name, const QString& description,
                     qint32 group, qint32 safety, const QStringList& candidates, const QStringList& patterns = {},
                     const QStringList& blockingProcesses = {});

// The existing "cache2" folders of the Firefox profiles below `localAppData`, in listing order.
QStringList junkFirefoxCacheDirs(const QString& localAppData);

// The names of `processNames` whose program runs now, in argument order and spelling
// (compared without regard to letter case).
QStringList junkRunningBlockers(const QStringList& processNames);

} // namespace tamberlode
