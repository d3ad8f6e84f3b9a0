#include "services/ProcessService.h"

#include "platform/PlatformBackend.h"

#include <QMutexLocker>

namespace tamberlode {

QList<ProcessSnapshot> ProcessService::listProcesses()
{
    QMutexLocker lock(&m_samplingMutex);
    QString error;
    QList<ProcessSnapshot> processes = platformListProcesses(&error);
    m_lastError.set(error);
    return processes;
}

QString ProcessService::lastError() const
{
    return m_lastError.text();
}

bool ProcessService::hasCpuBaseline() const
{
    QMutexLocker lock(&m_samplingMutex);
    return !m_cpuBaseline.cpuTimes.isEmpty();
}

// The operating-system work, done by the back-end in use.

// The caller holds the sampling mutex: the back-end updates the baseline in place.
QList<ProcessSnapshot> ProcessService::platformListProcesses(QString* error)
{
    return platform::backend().listProcesses(m_cpuBaseline, error);
}

} // namespace tamberlode
