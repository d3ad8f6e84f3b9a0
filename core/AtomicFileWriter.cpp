#include "core/AtomicFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tamberlode {

bool AtomicFileWriter::write(const QString& path, const QByteArray& content, QString* error, bool ownerOnly)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    auto fail = [error, &file] {
        if (error)
            *error = file.errorString();
        file.cancelWriting(); // keeps the old file; does nothing once the file is closed
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The explicit flush matters: write() only fills Qt's buffer, and on a full disk commit()
    // may still rename a short temporary file over the old one and report success.
    if (file.write(content) != content.size() || !file.flush())
        return fail();
    return file.commit() || fail();
}

} // namespace tamberlode
