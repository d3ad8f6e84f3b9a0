#include "services/AlertEvent.h"

namespace tamberlode {

void AlertEvent::registerMetaType()
{
    qRegisterMetaType<AlertEvent>();
    // Signal signatures written without the namespace look the type up by its short name.
    qRegisterMetaType<AlertEvent>("AlertEvent");
}

} // namespace tamberlode
