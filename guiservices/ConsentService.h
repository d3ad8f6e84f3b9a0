#pragma once

#include "core/Singleton.h"
#include "mcp/ConsentReply.h"

#include <QByteArray>
#include <QObject>

class QLocalSocket;

namespace tamberlode {

namespace platform {
class LocalEndpointServer;
}

struct ConsentRequest;

// The GUI's end of the consent socket: one request line per connection, answered by the
// user in a ConsentDialog. Everything runs on the GUI thread; a request that arrives while a
// dialog is open opens its own dialog on top.
class ConsentService : public QObject, public Singleton<ConsentService> {
    Q_OBJECT
public:
    ConsentService();
    ~ConsentService() override;

    // Listens on the consent socket; true when listening (now or already). Once started it
    // listens again by itself whenever the endpoint is lost or its name becomes free.
    bool start();
    // Stops listening for good; requests already being answered go on.
    void stop();

    // Test seam: shorter waits for the request line and for the user's answer.
    void setTimeoutsForTest(int requestLineMs, int answerMs);

private:
    struct Connection {
        QByteArray buffer;
        bool handled = false;
    };

    void acceptConnections();
    void readRequestLine(QLocalSocket* socket, Connection& connection);
    void handleRequest(QLocalSocket* socket, const QByteArray& line);
    ConsentReply askUser(const ConsentRequest& request) const;

    platform::LocalEndpointServer* m_server = nullptr;
    int m_openConnections = 0;
    int m_requestLineMs = 10000;
    int m_answerMs = 120000;
};

} // namespace tamberlode
