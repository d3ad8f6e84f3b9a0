#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace tamberlode {

enum StartupScope : qint32 {
    StartupScopeSystem = 0, // machine Run key ("hklm")
    StartupScopeUser = 1,   // current user's Run key ("hkcu")
};

enum StartupSource : qint32 {
    StartupSourceRunKey = 0,
    StartupSourceAutoService = 1,
    StartupSourceScheduledTask = 2,
    StartupSourceShellExtension = 3,
};

struct StartupItem {
    qint32 scope = StartupScopeUser;
    qint32 source = StartupSourceRunKey;
    QString name;
    QString command;
    QString exePath; // executable extracted from the command
    bool enabled = true;
};

// One background enumeration of a startup source: the items, the failure text and the source
// (StartupSource) it was made for, so a result that arrives after a category switch is told apart.
struct StartupEnumResult {
    QList<StartupItem> items;
    QString error;
    qint32 source = StartupSourceRunKey;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::StartupItem)
Q_DECLARE_METATYPE(tamberlode::StartupEnumResult)
