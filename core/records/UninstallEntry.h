/*
 * Describes one installed program as a value record that Qt can carry in a QVariant.
 */
#pragma once

#include <QMetaType>
#include <QString>

namespace tamberlode {

enum UninstallSource : qint32 {
    UninstallMachine64 = 0,
    UninstallMachine32 = 1,
    UninstallUser = 2,
};

// One installed program from the Uninstall registry keys.
struct UninstallEntry {
    // Holds an UninstallSource; an entry whose source is not set reads as UninstallMachine64.
    qint32 source = UninstallMachine64;
    QString keyName;
    QString displayName;
    QString displayVersion;
    QString publisher;
    QString installLocation;
    QString uninstallString;
    qint64 sizeKb = 0;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::UninstallEntry)
