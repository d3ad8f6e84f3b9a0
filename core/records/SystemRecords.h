#pragma once

// The plain value records shared by the platform back-end, the services, the panels and
// the MCP tools.
#include "core/records/EnvironmentVariable.h"
#include "core/records/NetConnection.h"
#include "core/records/ProcessSnapshot.h"
#include "core/records/ServiceItem.h"
#include "core/records/SignatureStatus.h"
#include "core/records/StartupItem.h"
#include "core/records/SystemMetrics.h"
#include "core/records/ToolResult.h"
#include "core/records/UninstallEntry.h"

namespace tamberlode {

// Makes the records (and lists of them) usable in queued signals and futures. Safe to call
// more than once; applyApplicationIdentity() calls it, so every program entry does.
void registerSystemRecordMetaTypes();

} // namespace tamberlode
