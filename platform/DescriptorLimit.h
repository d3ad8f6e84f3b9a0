#pragma once

namespace tamberlode::platform {

// Raises this process's soft limit of open descriptors to its hard limit. The servers of the
// GUI and the HTTP mode hold one descriptor per connection; at the usual soft limit of 1024 a
// burst of idle local connections would exhaust it and make accepting fail.
void raiseDescriptorLimit();

} // namespace tamberlode::platform
