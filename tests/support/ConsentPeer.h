#pragma once

#include <QProcess>
#include <QString>

namespace tamberlode::test {

// Runs the stand-in consent endpoint (the consent_peer_helper program) as a child process
// from a copy named `programName` in the sandbox: the consent client accepts an answer only
// from a program of one of TamberLode's names. The endpoint grants every request and prints
// each request line it receives as "request:<line>".
class ConsentPeer {
public:
    ConsentPeer() = default;
    ~ConsentPeer();

    ConsentPeer(const ConsentPeer&) = delete;
    ConsentPeer& operator=(const ConsentPeer&) = delete;

    // True once the copy listens on the consent socket of the current temporary folder.
    bool start(const QString& helperProgram, const QString& programName);
    void stop();

    // What the endpoint printed since the last call.
    QByteArray output() { return m_process.readAll(); }

private:
    QProcess m_process;
};

} // namespace tamberlode::test
