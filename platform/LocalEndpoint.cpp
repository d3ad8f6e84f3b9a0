#include "platform/LocalEndpoint.h"

#include <QLocalServer>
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

bool listenUnlessAnswered(QLocalServer& server, const QString& serverName, QString* error)
{
    if (localEndpointAnswers(serverName)) {
        *error = QStringLiteral("该名称已有程序在监听");
        return false;
    }
    server.close();
    QLocalServer::removeServer(serverName);
    if (server.listen(serverName))
        return true;
    *error = server.errorString();
    return false;
}

} // namespace tamberlode::platform
