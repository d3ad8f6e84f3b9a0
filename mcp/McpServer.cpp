#include "mcp/McpServer.h"

#include "core/AppIdentity.h"
#include "core/JsonTextWriter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

namespace tamberlode {

namespace {

const QString kProtocolVersion = QStringLiteral("2024-11-05");
const QString kServerName = QStringLiteral("tamber-lode");
constexpr int kParseError = -32700;
constexpr int kMethodNotFound = -32601;
constexpr int kStdoutPipeBytes = 1 << 20; // the unprivileged maximum of a default Linux

QByteArray compact(const QJsonObject& object)
{
    return JsonTextWriter::toJson(object, JsonTextWriter::Layout::Compact);
}

// Standard output carries nothing but these lines. The line and its break leave in one
// system call, so there is no stdio buffer to copy into or flush; the mutex keeps a line
// whole should two threads ever write.
void writeStdioMessage(const QByteArray& line)
{
    static QMutex mutex;
    char lineBreak = '\n';
    iovec parts[2] = {{const_cast<char*>(line.constData()), size_t(line.size())}, {&lineBreak, 1}};
    QMutexLocker lock(&mutex);
    int first = 0;
    while (first < 2) {
        const ssize_t written = ::writev(STDOUT_FILENO, parts + first, 2 - first);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // the client is gone; the reader ends with the input
        }
        size_t left = size_t(written);
        while (first < 2 && left >= parts[first].iov_len)
            left -= parts[first++].iov_len;
        if (first < 2) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
}

// The start of a response envelope up to its "jsonrpc" member. A QJsonObject writes its
// keys in sorted order, so "id" (left out when it is undefined) comes first, then
// "jsonrpc", then "error" or "result".
void appendEnvelopeStart(JsonTextWriter& writer, const QJsonValue& id)
{
    if (id.isUndefined()) {
        writer.appendRaw("{");
    } else {
        writer.appendRaw(R"({"id":)");
        writer.appendValue(id, JsonTextWriter::Layout::Compact);
        writer.appendRaw(",");
    }
    writer.appendRaw(R"("jsonrpc":"2.0",)");
}

QByteArray resultLine(const QJsonValue& id, const QByteArray& encodedResult)
{
    constexpr qsizetype kEnvelopeBytes = 64; // the envelope around the result, a short id included
    JsonTextWriter writer(encodedResult.size() + kEnvelopeBytes);
    appendEnvelopeStart(writer, id);
    writer.appendRaw(R"("result":)");
    writer.appendRaw(encodedResult);
    writer.appendRaw("}");
    return writer.take();
}

// A successful tools/call response, the handler's result written as indented text straight
// into the string that carries it: the same bytes as encoding the response object, without
// the text itself, its QString or the envelope's objects ever being made.
QByteArray toolResultLine(const QJsonValue& id, const McpToolResult& result)
{
    JsonTextWriter writer;
    appendEnvelopeStart(writer, id);
    writer.appendRaw(R"("result":{"content":[{"text":")");
    result.appendIndented(writer, JsonTextWriter::Placement::InsideString);
    writer.appendRaw(R"(","type":"text"}],"isError":false}})");
    return writer.take();
}

QJsonObject textContent(const QString& text, bool isError)
{
    const QJsonObject item{{"type", "text"}, {"text", text}};
    return QJsonObject{{"content", QJsonArray{item}}, {"isError", isError}};
}

} // namespace

McpServer::McpServer(QObject* parent)
    : QObject(parent)
{
}

void McpServer::registerTool(const QString& name, const QString& description, const QJsonObject& inputSchema,
                             McpToolHandler handler)
{
    if (!m_tools.contains(name))
        m_registrationOrder.append(name);
    m_tools.insert(name, McpToolEntry{description, inputSchema, std::move(handler)});
    m_toolsList = QJsonObject();
    m_encodedToolsList.clear();
}

QJsonObject McpServer::handleRequest(const QJsonObject& request, const McpProgressCallback& progress)
{
    const QJsonValue id = request.value(QLatin1String("id"));
    const QString method = request.value(QLatin1String("method")).toString();
    const QJsonObject params = request.value(QLatin1String("params")).toObject();
    const bool isNotification = id.isUndefined() || id.isNull();

    if (method == QLatin1String("initialize"))
        return makeResult(id, handleInitialize());
    if (method == QLatin1String("notifications/initialized"))
        return {};
    if (method == QLatin1String("tools/list"))
        return makeResult(id, handleToolsList());
    if (method == QLatin1String("tools/call"))
        return makeResult(id, handleToolsCall(params, progress));
    if (method == QLatin1String("ping"))
        return makeResult(id, QJsonObject());
    if (isNotification)
        return {};
    return makeError(id, kMethodNotFound, QStringLiteral("Method not found: %1").arg(method));
}

QJsonObject McpServer::handleInitialize() const
{
    // No version negotiation: this is the one protocol version the server speaks.
    return QJsonObject{
        {"protocolVersion", kProtocolVersion},
        {"capabilities", QJsonObject{{"tools", QJsonObject()}}},
        {"serverInfo", QJsonObject{{"name", kServerName}, {"version", kApplicationVersion}}},
    };
}

QJsonObject McpServer::handleToolsList()
{
    if (!m_toolsList.isEmpty())
        return m_toolsList;
    QJsonArray tools;
    for (const QString& name : m_registrationOrder) {
        const McpToolEntry& entry = m_tools[name];
        tools.append(
            QJsonObject{{"name", name}, {"description", entry.description}, {"inputSchema", entry.inputSchema}});
    }
    m_toolsList = QJsonObject{{"tools", tools}};
    return m_toolsList;
}

QJsonObject McpServer::handleToolsCall(const QJsonObject& params, const McpProgressCallback& progress) const
{
    McpToolResult result;
    QString failureText;
    if (callTool(params, progress, result, failureText))
        return textContent(QString::fromUtf8(result.indentedText()), false);
    return textContent(failureText, true);
}

// Runs the named tool. True with its result, or false with the text of the error result: an
// unknown name or a handler that threw.
bool McpServer::callTool(const QJsonObject& params, const McpProgressCallback& progress, McpToolResult& result,
                         QString& failureText) const
{
    const QString name = params.value(QLatin1String("name")).toString();
    const QJsonObject arguments = params.value(QLatin1String("arguments")).toObject();
    const auto entry = m_tools.constFind(name);
    if (entry == m_tools.constEnd()) {
        failureText = QStringLiteral("Unknown tool: %1").arg(name);
        return false;
    }
    try {
        // An empty handler throws std::bad_function_call and is reported like any failure.
        result = entry->handler(arguments, progress);
        return true;
    } catch (const std::exception& failure) {
        failureText = QStringLiteral("Tool '%1' failed: %2").arg(name, QString::fromUtf8(failure.what()));
        return false;
    }
}

QByteArray McpServer::handleRequestLine(const QJsonObject& request)
{
    const QJsonValue id = request.value(QLatin1String("id"));
    const QString method = request.value(QLatin1String("method")).toString();
    if (method == QLatin1String("tools/list")) {
        if (m_encodedToolsList.isEmpty())
            m_encodedToolsList = compact(handleToolsList());
        return resultLine(id, m_encodedToolsList);
    }
    if (method == QLatin1String("initialize")) {
        static const QByteArray encodedInitialize = compact(handleInitialize());
        return resultLine(id, encodedInitialize);
    }
    if (method == QLatin1String("tools/call")) {
        McpToolResult result;
        QString failureText;
        if (callTool(request.value(QLatin1String("params")).toObject(), {}, result, failureText))
            return toolResultLine(id, result);
        return compact(makeResult(id, textContent(failureText, true)));
    }
    const QJsonObject response = handleRequest(request);
    return response.isEmpty() ? QByteArray() : compact(response);
}

QJsonObject McpServer::makeResult(const QJsonValue& id, const QJsonObject& result)
{
    QJsonObject response{{"jsonrpc", "2.0"}};
    if (!id.isUndefined())
        response.insert(QLatin1String("id"), id);
    response.insert(QLatin1String("result"), result);
    return response;
}

QJsonObject McpServer::makeError(const QJsonValue& id, int code, const QString& message)
{
    QJsonObject response{{"jsonrpc", "2.0"}};
    if (!id.isUndefined())
        response.insert(QLatin1String("id"), id);
    response.insert(QLatin1String("error"), QJsonObject{{"code", code}, {"message", message}});
    return response;
}

QJsonObject McpServer::parseErrorResponse(const QString& parserText)
{
    return makeError(QJsonValue::Null, kParseError, QStringLiteral("Parse error: %1").arg(parserText));
}

int McpServer::runStdio()
{
    // Only the reader uses the standard streams: without the tie to C stdio, std::cin reads
    // standard input in blocks instead of a character at a time.
    std::ios_base::sync_with_stdio(false);
    std::cin.tie(nullptr);
    // A large answer then passes a pipe to the client in a few steps rather than hundreds
    // of 64 KiB ones, each waking both sides. Where standard output is no pipe, or the
    // system allows no bigger one, this does nothing.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kStdoutPipeBytes);
    std::thread(readStdio, this).detach();
    return QCoreApplication::exec();
}

// The reader thread. It hands each request to the server's thread and blocks until the
// answer is back, so at most one request is in flight and answers keep the request order.
// The answer is encoded on the server's thread, where it is made, and written here.
void McpServer::readStdio(McpServer* server)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), qsizetype(line.size())), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            // A batch parses without error; it still gets this answer.
            writeStdioMessage(compact(parseErrorResponse(parseError.errorString())));
            continue;
        }
        const QJsonObject request = document.object();
        QByteArray response;
        QMetaObject::invokeMethod(
            server, [server, &request, &response] { response = server->handleRequestLine(request); },
            Qt::BlockingQueuedConnection);
        if (!response.isEmpty())
            writeStdioMessage(response);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace tamberlode
