#include "support/GuiConsentProbe.h"

#include "mcp/ConsentProtocol.h"

#include <QLocalSocket>

namespace tamberlode::test {

bool GuiConsentProbe::listens()
{
    QLocalSocket probe;
    probe.connectToServer(consentServerName());
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
}

bool GuiConsentProbe::eventLoopAnswers()
{
    QLocalSocket client;
    client.connectToServer(consentServerName());
    if (!client.waitForConnected(1000))
        return false;
    client.write("{}\n");
    QByteArray reply;
    while (!reply.contains('\n') && client.waitForReadyRead(2000))
        reply += client.readAll();
    return reply.contains("授权请求格式无效");
}

} // namespace tamberlode::test
