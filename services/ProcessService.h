#pragma once

#include "core/LastError.h"
#include "core/Singleton.h"
#include "core/records/ProcessSnapshot.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

namespace tamberlode {

// Running processes. Called on the main thread and from the junk scanner's worker thread.
class ProcessService : public QObject, public Singleton<ProcessService> {
    Q_OBJECT
public:
    ProcessService() = default;

    QList<ProcessSnapshot> listProcesses();
    QString lastError() const;
    // True once an enumeration has left CPU times to compare the next one against.
    bool hasCpuBaseline() const;

private:
    QList<ProcessSnapshot> platformListProcesses(QString* error);

    LastError m_lastError;
    // Held across the whole platform call, which hands the baseline to the back-end to
    // update in place.
    mutable QMutex m_samplingMutex;
    // Kept here between enumerations; the back-end reads and updates it.
    ProcessCpuBaseline m_cpuBaseline;
};

} // namespace tamberlode
