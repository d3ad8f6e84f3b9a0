/*
 * Questions a running GUI over its consent socket: a bare connection check, or a round trip whose
 * refusal text is recognised.
 */
#include "support/GuiConsentProbe.h"

#include "mcp/ConsentProtocol.h"
#include "platform/LocalEndpoint.h"

#include <QLocalSocket>

namespace tamberlode::test {

bool GuiConsentProbe::listens()
{
    return platform::localEndpointAnswers(consentServerName());
}

bool GuiConsentProbe::eventLoopAnswers()
{
    QLocalSocket client;
    client.connectToServer(consentServerName());
    if (!client.waitForConnected(1000))
        return false;
    client.write("{}\n");
    QByteArray reply;
    // Collects pieces until a line is complete; two seconds without data end it.
    while (!reply.contains('\n') && client.waitForReadyRead(2000))
        reply += client.readAll();
    return reply.contains("授权请求格式无效");
}

} // namespace tamberlode::test
