/*
 * Raises the stop flag; relaxed order publishes no other data.
 */
#include "core/CancellableWorker.h"

namespace tamberlode {

void CancellableWorker::cancel()
{
    m_cancelled.store(true, std::memory_order_relaxed);
}

} // namespace tamberlode
