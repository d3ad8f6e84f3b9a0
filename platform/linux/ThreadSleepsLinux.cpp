/*
 * Counts the calling thread's sleeps as its voluntary context switches.
 */
#include "platform/ThreadSleeps.h"

#include <sys/resource.h>

namespace tamberlode::platform {

long threadSleepCount()
{
    rusage usage{};
    // A failure reads as no sleeps.
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return usage.ru_nvcsw;
}

} // namespace tamberlode::platform
