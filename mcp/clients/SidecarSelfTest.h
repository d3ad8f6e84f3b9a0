#pragma once

#include <QString>

namespace tamberlode::mcpsetup {

struct SelfTestResult {
    bool ok = false; // both handshake responses arrived
    int toolCount = 0;
    qint64 elapsedMs = 0; // start of the test to the end of the reading phase; 0 when it never started
    QString protocolVersion;
    QString serverName;
    QString error;
};

// Does what an AI client does first: starts the sidecar, sends initialize and tools/list and reads
// both responses. Blocks the calling thread, without an event loop, for about the time-out and at
// most another three seconds while the child ends.
SelfTestResult runSelfTest(int timeoutMs);
SelfTestResult runSelfTest(const QString& program, int timeoutMs);

} // namespace tamberlode::mcpsetup
