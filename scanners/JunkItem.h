#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tamberlode {

// One measured junk category.
struct JunkItem {
    QString id;
    QString name;
    QString description;
    qint32 group = 0;
    qint32 safety = 0;
    qint64 sizeBytes = 0;
    qint32 fileCount = 0;
    // What a clean of the category removes: every direct entry of each category folder, or
    // every matching file when the category has patterns. Forward slashes throughout.
    QStringList samplePaths;
    QStringList blockingProcesses;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::JunkItem)
Q_DECLARE_METATYPE(QList<tamberlode::JunkItem>)
