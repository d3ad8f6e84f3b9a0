/*
 * Starts a program as a child process, sends it two JSON-RPC requests over standard input and
 * turns the answers into a SelfTestResult. runSelfTest owns the process and the clock and passes
 * each piece of output to a HandshakeReader, which writes its findings straight into the same
 * result and tells when both answers are in. Reading ends on that, on the time-out or on a failed
 * wait; the child is then ended, and only afterwards is the outcome put into ok or error.
 */
#include "mcp/clients/SidecarSelfTest.h"

#include "mcp/clients/ClientTable.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

namespace tamberlode::mcpsetup {

namespace {

constexpr int kMaxStartWaitMs = 3000;
constexpr int kWriteWaitMs = 2000;
// The lower bound of one wait for output: with 10 ms of the time-out left, the loop still waits up
// to 50 ms.
constexpr int kMinReadWaitMs = 50;
constexpr int kEndWaitMs = 2000;
constexpr int kKillWaitMs = 1000;

// Compact JSON has no line break of its own, and one inside a string is escaped, so the break
// added here marks the end of the message.
QByteArray requestLine(const QJsonObject& request)
{
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray handshakeLines()
{
    const QJsonObject clientInfo{{QStringLiteral("name"), QStringLiteral("tamberlode-selftest")},
                                 {QStringLiteral("version"), QStringLiteral("1.0")}};
    const QJsonObject params{{QStringLiteral("protocolVersion"), QStringLiteral("2024-11-05")},
                             {QStringLiteral("capabilities"), QJsonObject()},
                             {QStringLiteral("clientInfo"), clientInfo}};
    const QJsonObject initialize{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                 {QStringLiteral("id"), 1},
                                 {QStringLiteral("method"), QStringLiteral("initialize")},
                                 {QStringLiteral("params"), params}};
    const QJsonObject toolsList{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                {QStringLiteral("id"), 2},
                                {QStringLiteral("method"), QStringLiteral("tools/list")}};
    return requestLine(initialize) + requestLine(toolsList);
}

// The child's output, cut into lines as it arrives; the responses with ids 1 and 2 fill the
// result whatever they carry, everything else is ignored.
class HandshakeReader {
public:
    explicit HandshakeReader(SelfTestResult* result)
        : m_result(result)
    {
    }

    // Output can arrive cut at any point. If a piece holds one full line and the start of a
    // second, the first is read and the rest waits in m_buffer for the next call; a line without
    // its break is not read.
    void take(const QByteArray& output)
    {
        m_buffer += output;
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (!line.trimmed().isEmpty())
                read(QJsonDocument::fromJson(line).object());
        }
    }

    bool initializeSeen() const { return m_initializeSeen; }
    bool toolsSeen() const { return m_toolsSeen; }
    bool complete() const { return m_initializeSeen && m_toolsSeen; }

private:
    void read(const QJsonObject& response)
    {
        const QJsonObject result = response.value(QStringLiteral("result")).toObject();
        // Text that is not JSON arrives as an empty object; a missing or non-numeric id gives -1,
        // so both end in the default branch.
        switch (response.value(QStringLiteral("id")).toInt(-1)) {
        case 1:
            m_result->protocolVersion = result.value(QStringLiteral("protocolVersion")).toString();
            m_result->serverName =
                result.value(QStringLiteral("serverInfo")).toObject().value(QStringLiteral("name")).toString();
            m_initializeSeen = true;
            break;
        case 2:
            m_result->toolCount = int(result.value(QStringLiteral("tools")).toArray().size());
            m_toolsSeen = true;
            break;
        default: break;
        }
    }

    // Not owned; it must outlive the reader.
    SelfTestResult* m_result;
    QByteArray m_buffer;
    bool m_initializeSeen = false;
    bool m_toolsSeen = false;
};

QString mark(bool seen)
{
    return seen ? QStringLiteral("✓") : QStringLiteral("✗");
}

// The child gets two seconds to leave by itself, and is killed only if it is still there after
// that.
void endChild(QProcess& process)
{
    process.closeWriteChannel(); // the sidecar ends when its input ends
    if (!process.waitForFinished(kEndWaitMs)) {
        process.kill();
        process.waitForFinished(kKillWaitMs);
    }
}

} // namespace

SelfTestResult runSelfTest(int timeoutMs)
{
    return runSelfTest(sidecarPath(), timeoutMs);
}

SelfTestResult runSelfTest(const QString& program, int timeoutMs)
{
    SelfTestResult result;
    QElapsedTimer clock;
    clock.start();

    QProcess process;
    // Keeps what the child writes to standard error out of the stream that is cut into responses.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {}, QIODevice::ReadWrite);
    if (!process.waitForStarted(std::min(timeoutMs, kMaxStartWaitMs))) {
        result.error = QStringLiteral("无法启动 MCP sidecar 子进程 (tamberlode-mcp):%1").arg(process.errorString());
        // A start that only took too long leaves the process in its starting state, so it has to
        // be killed; a program that could not be launched is already NotRunning.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kKillWaitMs);
        }
        return result;
    }

    // Both requests go out before any answer is read; the ids tell the answers apart, whichever
    // comes first.
    process.write(handshakeLines());
    process.waitForBytesWritten(kWriteWaitMs);

    // Output that came in during an earlier wait is taken before the next one: once the child
    // has ended, a wait returns at once and would leave it unread.
    HandshakeReader reader(&result);
    for (;;) {
        reader.take(process.readAllStandardOutput());
        if (reader.complete() || clock.elapsed() >= timeoutMs)
            break;
        const qint64 wait = std::max<qint64>(timeoutMs - clock.elapsed(), kMinReadWaitMs);
        if (!process.waitForReadyRead(int(wait))) {
            reader.take(process.readAllStandardOutput());
            break;
        }
    }
    // Taken before endChild, so the time the child needs to end is not counted.
    result.elapsedMs = clock.elapsed();

    endChild(process);
    if (reader.complete()) {
        result.ok = true;
    } else if (clock.elapsed() < timeoutMs) {
        // With time still left, the loop can only have stopped on a failed wait; the marks show
        // which answer was missing.
        result.error = QStringLiteral("MCP 子进程提前退出或响应异常 (initialize=%1 tools/list=%2)")
                           .arg(mark(reader.initializeSeen()), mark(reader.toolsSeen()));
    } else {
        result.error = QStringLiteral("MCP 握手超时(%1ms)").arg(timeoutMs);
    }
    return result;
}

} // namespace tamberlode::mcpsetup
