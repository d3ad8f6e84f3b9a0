#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tamberlode {

// One file of one group of files with identical content.
struct DuplicateFileItem {
    QString path; // absolute, with forward slashes
    qint64 sizeBytes = 0;
    QDateTime modified; // local time
    qint32 groupId = 0; // 1 for the first group reported
    QString sha256Hex;  // 64 lower-case hex digits, the same across the group
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::DuplicateFileItem)
