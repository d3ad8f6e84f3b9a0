/*
 * On Linux this does nothing: start() returns without watching anything.
 */
#include "platform/SystemThemeWatcher.h"

namespace tamberlode::platform {

struct SystemThemeWatcher::State {};

SystemThemeWatcher::SystemThemeWatcher(QObject* parent)
    : QObject(parent)
    , m_state(std::make_unique<State>())
{
}

// Defaulted here because unique_ptr must see State complete.
SystemThemeWatcher::~SystemThemeWatcher() = default;

void SystemThemeWatcher::start() {}

} // namespace tamberlode::platform
