#pragma once

#include <QByteArray>

namespace tamberlode::platform {

// open() for the scans: a path longer than the system's limit is opened one stretch at a
// time, each relative to the folder the previous one reached, so that files deep below the
// limit stay reachable; and a process out of descriptors waits for one to come free and tries
// again, a bounded while, rather than failing the file at once. -1 with errno set on failure.
int openScanPath(const QByteArray& path, int flags);

// How often an open has so far found this process out of descriptors. A scan that sees it
// grow adds no further readers: each would only hold one more.
long descriptorShortageCount();

} // namespace tamberlode::platform
