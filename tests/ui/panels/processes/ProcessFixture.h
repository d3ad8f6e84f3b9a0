#pragma once

#include "core/records/ProcessSnapshot.h"

#include <QString>

namespace tamberlode::test {

// One row of a process list as the platform would enumerate it.
inline ProcessSnapshot process(quint32 pid, const QString& name, const QString& exePath, qint64 workingSetBytes = 0,
                               qint64 privateBytes = 0, double cpuPercent = -1, quint32 parentPid = 0)
{
    ProcessSnapshot snapshot;
    snapshot.pid = pid;
    snapshot.parentPid = parentPid;
    snapshot.name = name;
    snapshot.exePath = exePath;
    snapshot.workingSetBytes = workingSetBytes;
    snapshot.privateBytes = privateBytes;
    snapshot.cpuPercent = cpuPercent;
    return snapshot;
}

// The signature cache lives for the whole test program: each case takes paths of its own.
inline QString freshPath(const QString& fileName)
{
    static int serial = 0;
    return QStringLiteral("C:\\Case%1\\%2").arg(++serial).arg(fileName);
}

} // namespace tamberlode::test
