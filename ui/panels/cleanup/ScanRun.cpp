#include "ui/panels/cleanup/ScanRun.h"

namespace tamberlode {

void ScanRun::cancel()
{
    if (m_worker)
        m_worker->cancel();
}

void ScanRun::stop(int waitMs)
{
    cancel();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait(waitMs);
    }
}

} // namespace tamberlode
