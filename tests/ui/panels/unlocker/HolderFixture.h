#pragma once

#include "services/FileUnlockService.h"

namespace tamberlode::test {

// One process that holds a file open, as the unlock query reports it.
inline ProcessInfo holder(quint32 pid, const QString& name, const QString& path = {}, bool needsAdmin = false,
                          const QString& serviceName = {})
{
    ProcessInfo process;
    process.pid = pid;
    process.name = name;
    process.path = path;
    process.needsAdmin = needsAdmin;
    process.serviceName = serviceName;
    return process;
}

} // namespace tamberlode::test
