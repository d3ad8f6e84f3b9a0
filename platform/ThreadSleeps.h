#pragma once

namespace tamberlode::platform {

// How often the calling thread has so far given up the processor by itself, which in the
// scans means it waited for the disk; being preempted does not count. Two readings around a
// piece of work tell whether it waited. Always 0 where the platform cannot tell.
long threadSleepCount();

} // namespace tamberlode::platform
