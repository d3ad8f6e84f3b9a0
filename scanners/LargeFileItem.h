#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tamberlode {

// One file the large-file scan kept.
struct LargeFileItem {
    QString path; // as the walk produced it, with forward slashes
    qint64 sizeBytes = 0;
    QDateTime modified; // local time
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::LargeFileItem)
