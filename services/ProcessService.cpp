#include "services/ProcessService.h"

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
    return !m_cpuTimes.isEmpty();
}

} // namespace tamberlode
