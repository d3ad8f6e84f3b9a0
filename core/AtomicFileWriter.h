#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace tamberlode {

// Writes a file whole through save-and-rename, so a reader sees the old or the new content,
// never a torn one. The folder is created when missing.
class AtomicFileWriter {
public:
    // ownerOnly: the new file is readable and writable by its owner alone. notOpened, when
    // given, tells a file that could not be created or opened (no right to the folder or the
    // file) from content that did not reach the disk (a full disk, a size limit).
    static bool write(const QString& path, const QByteArray& content, QString* error = nullptr, bool ownerOnly = false,
                      bool* notOpened = nullptr);
};

} // namespace tamberlode
