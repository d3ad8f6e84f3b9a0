/*
 * Tests an endpoint by really connecting to it, waiting at most a second, then dropping the
 * connection without sending anything.
 */
#include "platform/LocalEndpoint.h"

#include <QLocalSocket>

namespace tamberlode::platform {

namespace {

constexpr int kProbeWaitMs = 1000;

} // namespace

bool localEndpointAnswers(const QString& serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answers = probe.waitForConnected(kProbeWaitMs);
    probe.abort();
    return answers;
}

} // namespace tamberlode::platform
