/*
 * Runs one consent exchange from start to end on the calling thread: connect, identify the peer,
 * send the request as one line, collect the reply up to its newline. It uses the socket's blocking
 * waits, so no event loop is needed. Each step has its own limit, cut down to what the overall
 * deadline leaves. A step that fails returns a refusal at once, and the local socket closes as it
 * goes out of scope.
 */
#include "mcp/ConsentClient.h"

#include "core/AppIdentity.h"

#include "mcp/ConsentProtocol.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QLocalSocket>

namespace tamberlode {

namespace {

const char kNotRunning[] = "TamberLode 主程序未运行 — 写操作必须经主程序弹窗授权。请先启动 TamberLode 桌面程序, "
                           "再让 AI 执行此操作。";
const char kSendFailed[] = "授权请求发送失败。";
const char kTimedOut[] = "用户授权超时 — 已默认拒绝。";

ConsentReply refusal(const char* message)
{
    return {false, QString::fromUtf8(message)};
}

int cappedWait(int waitMs, const QDeadlineTimer& overall)
{
    // With 4000 ms left overall, a read limit of 130000 becomes 4000; once the deadline has passed
    // the result is 0.
    return int(qMin<qint64>(waitMs, overall.remainingTime()));
}

bool hasProgramName(const QString& executable)
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return QStringList{kGuiProgramFile, kSidecarProgramFile}.contains(QFileInfo(executable).fileName(), sensitivity);
}

bool isOwnExecutable(const QString& executable)
{
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so without the first test two
    // unresolvable paths would count as equal.
    return !own.isEmpty() && QFileInfo(executable).canonicalFilePath() == own;
}

// Anyone can create an endpoint of a fixed name; only a TamberLode program of this user may
// answer for the user.
bool isTrustedPeer(const QLocalSocket& socket)
{
    const platform::LocalPeer peer = platform::identifyLocalPeer(socket.socketDescriptor());
    if (peer.identified && peer.sameUser
        && (hasProgramName(peer.executablePath) || isOwnExecutable(peer.executablePath)))
        return true;
    qWarning().noquote() << "[ConsentClient] 授权端不是本用户的 TamberLode 程序, 未发送请求:"
                         << (peer.identified ? peer.executablePath : QStringLiteral("(无法识别)")) << "pid"
                         << peer.processId << "本用户:" << peer.sameUser;
    return false;
}

} // namespace

ConsentReply requestConsent(const ConsentRequest& request)
{
    return requestConsent(request, ConsentClientLimits{});
}

ConsentReply requestConsent(const ConsentRequest& request, const ConsentClientLimits& limits)
{
    const QDeadlineTimer overall(limits.overallMs);
    QLocalSocket socket;
    socket.connectToServer(consentServerName(), QIODevice::ReadWrite);
    // The order matters: the peer can be identified only once connected, and must be before
    // anything is written.
    if (!socket.waitForConnected(cappedWait(limits.connectMs, overall)) || !isTrustedPeer(socket))
        return refusal(kNotRunning);

    socket.write(request.toLine());
    // One deadline covers all passes of the loop, so a peer that takes the request in small pieces
    // does not renew the limit.
    const QDeadlineTimer writtenBy(cappedWait(limits.writeMs, overall));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(writtenBy.remainingTime())))
            return refusal(kSendFailed);
    }

    QByteArray buffer;
    for (;;) {
        // Read before waiting: bytes that have already arrived might not be signalled again. The
        // line may come in pieces, and anything after its newline is ignored.
        buffer += socket.readAll();
        const qsizetype newline = buffer.indexOf('\n');
        if (newline >= 0) {
            socket.disconnectFromServer();
            return ConsentReply::fromLine(buffer.left(newline));
        }
        const int wait = cappedWait(limits.readMs, overall);
        // Zero or less is caught first, since a negative timeout would wait without limit. A peer
        // that closes before the newline also ends here, with the same refusal as a timeout.
        if (wait <= 0 || !socket.waitForReadyRead(wait))
            return refusal(kTimedOut);
    }
}

} // namespace tamberlode
