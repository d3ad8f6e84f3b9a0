#pragma once

#include "scanners/JunkCategory.h"
#include "scanners/JunkCleanTarget.h"
#include "scanners/JunkItem.h"

#include <QList>

#include <atomic>

namespace tamberlode {

// Measures one category and lists what a clean of it removes. `cancel` may be null; once it is
// set the measurement stops at the next entry and returns what it counted so far.
//
// Nothing leaves the category's folders: links (symbolic links, junctions) are entered, counted
// or listed only when their target lies inside the folder they were found in, and a folder
// that resolves to the root of a file system is never measured.
JunkItem measureJunkCategory(const JunkCategory& category, const std::atomic_bool* cancel = nullptr);

// Whether `path` may be removed as junk of `category`: an absolute, clean path of an existing
// entry that, with every link among its parent folders resolved, lies strictly below one of the
// category's folders and, when it is a link itself, points inside that folder too. A clean
// calls it for each path right before the path is moved, because the disk may have changed
// since the measurement.
bool isInsideJunkBase(const QString& path, const JunkCategory& category);

// The real folders that the category's folders name now, one per folder in order, empty for a
// folder that is gone or resolves to a file-system root. A clean takes them before it measures
// and compares them right before the move: a category folder that was swapped for a link
// meanwhile leads somewhere else, and nothing of the category is moved.
QStringList junkBaseFolders(const JunkCategory& category);

// What may still be moved of each target, one per target in order, checked right before the
// move because the disk may have changed while the user decided: a target whose folders are no
// longer the measured ones keeps no path, and each other path must still pass isInsideJunkBase.
// A path that an earlier target kept is not repeated. The figures are the measured ones while
// every path is kept, else what the kept paths hold now: an answer counts only what it moves.
QList<JunkCleanTarget> confirmedJunk(const QList<JunkCleanTarget>& targets);

// The answer when a clean finds, right before the move, nothing left that it may move.
QString junkFoldersChangedText();

} // namespace tamberlode
