#pragma once

#include <QtGlobal>

namespace tamberlode::platform {

// Which file a walk listed under a name: its device and inode, and whether the name was a
// symbolic link to it. A read checks the file it opened against this, so that whatever took
// the name's place since (another file, a FIFO, a device, a link elsewhere) is never read.
struct ListedIdentity {
    quint64 inode = 0;
    quint64 device : 63 = 0;
    quint64 throughLink : 1 = 0;
};

} // namespace tamberlode::platform
