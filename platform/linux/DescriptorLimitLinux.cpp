/*
 * Raises this process's soft limit on open descriptors to its hard limit.
 */
#include "platform/DescriptorLimit.h"

#include <sys/resource.h>

namespace tamberlode::platform {

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    // Going this far needs no privilege; on failure the old limit stays.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace tamberlode::platform
