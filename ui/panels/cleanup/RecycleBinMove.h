#pragma once

#include "core/records/ToolResult.h"
#include "scanners/ListedFile.h"

#include <QList>
#include <QString>

class QWidget;

// How the cleanup pages hand files to the recycle bin and open it.
namespace tamberlode {

// Moves the files to the recycle bin in one platform call, but only when every one of
// them is still what the scan listed (isStillListed). Otherwise nothing is moved and the
// failure names the files that changed.
ToolResult moveListedFilesToRecycleBin(const QList<ListedFile>& files);

// Opens the desktop's recycle-bin folder; false when the file manager could not be started.
bool openRecycleBinFolder();

// The "删除失败" warning with the reason as plain text: it may name files.
void warnDeleteFailed(QWidget* parent, const QString& message);

} // namespace tamberlode
