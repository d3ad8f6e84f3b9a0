// Listens on the consent socket like the GUI would and grants every request, printing each
// request line it receives, so a test can see whether a client sent anything at all.
#include "mcp/ConsentProtocol.h"
#include "mcp/ConsentReply.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = tamberlode::consentServerName();
    QLocalServer server;
    QLocalServer::removeServer(name);
    if (!server.listen(name))
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        QLocalSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (!socket->canReadLine())
                return;
            std::printf("request:%s", socket->readLine().constData());
            std::fflush(stdout);
            socket->write(tamberlode::ConsentReply{true, {}}.toLine());
            socket->disconnectFromServer();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
