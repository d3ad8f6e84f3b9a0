#include "core/AtomicFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tamberlode {

namespace {

// Qt reports a short write as a plain count and leaves the error text at "Unknown error".
// Writing the rest is no fault in itself; when the disk is full or a size limit is reached,
// the system then refuses outright, and Qt keeps the system's own reason.
bool writeWhole(QSaveFile& file, const QByteArray& content)
{
    for (qint64 done = 0; done < content.size();) {
        const qint64 written = file.write(content.constData() + done, content.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    // The explicit flush matters: write() may only fill Qt's buffer, and on a full disk
    // commit() may still rename a short temporary file over the old one and report success.
    // A flush that wrote part of the buffer keeps the rest; the second one writes it or says why not.
    return file.flush() || file.flush();
}

} // namespace

bool AtomicFileWriter::write(const QString& path, const QByteArray& content, QString* error, bool ownerOnly,
                             bool* notOpened)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    auto fail = [error, &file] {
        if (error)
            *error = file.errorString();
        file.cancelWriting(); // keeps the old file; does nothing once the file is closed
        return false;
    };
    const bool opened = file.open(QIODevice::WriteOnly);
    if (notOpened)
        *notOpened = !opened;
    if (!opened)
        return fail();
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!writeWhole(file, content))
        return fail();
    return file.commit() || fail();
}

} // namespace tamberlode
