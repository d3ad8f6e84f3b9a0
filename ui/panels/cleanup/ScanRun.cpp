/*
 * Cancels the current run's worker and, for teardown, also waits for its thread.
 */
#include "ui/panels/cleanup/ScanRun.h"

namespace tamberlode {

void ScanRun::cancel()
{
    if (m_worker)
        m_worker->cancel();
}

void ScanRun::stop(const char* component)
{
    cancel();
    if (m_thread)
        stopWorkerThread(m_thread, component);
}

} // namespace tamberlode
