#pragma once

#include "core/records/ToolResult.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// How the cleanup pages hand files to the recycle bin and open it.
namespace tamberlode {

// A file as a scan listed it. The size is compared only when it is given.
struct ListedFile {
    QString path;
    std::optional<qint64> sizeBytes;
};

// Moves the files to the recycle bin in one platform call, but only when every one of
// them is still what the scan listed: a regular file, not a symbolic link, of the listed
// size. Otherwise nothing is moved and the failure names the files that changed.
ToolResult moveListedFilesToRecycleBin(const QList<ListedFile>& files);

// Opens the desktop's recycle-bin folder; false when the file manager could not be started.
bool openRecycleBinFolder();

// The "删除失败" warning with the reason as plain text: it may name files.
void warnDeleteFailed(QWidget* parent, const QString& message);

} // namespace tamberlode
