#include "core/AtomicFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tamberlode {

bool AtomicFileWriter::write(const QString& path, const QByteArray& content, QString* error, bool ownerOnly)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    // commit() closes without looking at the final flush: on a full disk it reports success
    // and leaves a cut-short file in place of the old one. An explicit flush sees the failure.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace tamberlode
