#pragma once

#include <QString>
#include <QtGlobal>

namespace tamberlode::platform {

// Who is on the other end of a connected local socket, as the operating system tells it.
struct LocalPeer {
    bool identified = false; // false: the system could not say; the other fields are empty
    bool sameUser = false;   // the peer runs as the user of this process
    qint64 processId = 0;
    QString executablePath; // absolute path of the peer's program image
};

} // namespace tamberlode::platform
