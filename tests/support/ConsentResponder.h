#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

class QThread;

namespace tamberlode::test {

// Stands in for the GUI's consent server: listens on the consent socket on a thread of its
// own (the MCP side blocks its thread while it waits), records each request line and
// answers it with a fixed reply. Sandbox the temporary folder first (TestSandbox does), so
// the socket never meets a real GUI's.
class ConsentResponder {
public:
    ConsentResponder(bool granted, const QString& message = {});
    ~ConsentResponder();

    ConsentResponder(const ConsentResponder&) = delete;
    ConsentResponder& operator=(const ConsentResponder&) = delete;

    bool isListening() const { return m_listening; }
    QList<QJsonObject> requests() const;

    // Runs on the responder's thread after a request arrived and before it is answered:
    // the moment a user would take to decide. Set it before the request is sent.
    std::function<void(const QJsonObject& request)> beforeReply;

private:
    void serve(std::promise<bool>& listening);

    const bool m_granted;
    const QString m_message;
    bool m_listening = false;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    QList<QJsonObject> m_requests;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tamberlode::test
