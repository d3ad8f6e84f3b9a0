/*
 * Picks the back-end for each call: the installed replacement if there is one, otherwise a
 * LinuxBackend built on first need.
 */
#include "platform/PlatformBackend.h"

#include "platform/linux/LinuxBackend.h"

#include <atomic>

namespace tamberlode::platform {

namespace {

std::atomic<Backend*> replacementBackend{nullptr};

Backend& builtInBackend()
{
    static LinuxBackend linuxBackend;
    return linuxBackend;
}

} // namespace

Backend& backend()
{
    // Acquire pairs with the release in setBackend, so a reader sees the replacement fully built.
    Backend* replacement = replacementBackend.load(std::memory_order_acquire);
    return replacement ? *replacement : builtInBackend();
}

void setBackend(Backend* replacement)
{
    replacementBackend.store(replacement, std::memory_order_release);
}

} // namespace tamberlode::platform
