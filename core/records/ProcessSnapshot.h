#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tamberlode {

// One running process as the platform back-end enumerates it.
struct ProcessSnapshot {
    quint32 pid = 0;
    quint32 parentPid = 0;
    QString name;
    QString exePath; // empty when the process cannot be opened
    qint64 workingSetBytes = 0;
    qint64 privateBytes = 0;
    double cpuPercent = -1.0; // -1 until the process has been sampled twice
    quint32 platformTag = 0;  // reserved for the platform implementation
};

// What a process enumeration keeps from one call to the next to turn CPU times into
// percentages: each process's CPU time at the previous call, and that call's tick.
struct ProcessCpuBaseline {
    QHash<quint32, quint64> cpuTimes;
    quint32 sampleTick = 0;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::ProcessSnapshot)
