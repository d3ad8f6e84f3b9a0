#include "mcp/McpServer.h"

#include "core/AppIdentity.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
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
QByteArray envelopeStart(const QJsonValue& id)
{
    QByteArray start;
    if (id.isUndefined()) {
        start = "{";
    } else {
        start = compact(QJsonObject{{"id", id}});
        start.back() = ',';
    }
    return start + R"("jsonrpc":"2.0",)";
}

QByteArray resultLine(const QJsonValue& id, const QByteArray& encodedResult)
{
    const QByteArray head = envelopeStart(id) + R"("result":)";
    QByteArray line(head.size() + encodedResult.size() + 1, Qt::Uninitialized);
    char* out = std::copy(head.cbegin(), head.cend(), line.data());
    out = std::copy(encodedResult.cbegin(), encodedResult.cend(), out);
    *out = '}';
    return line;
}

// The JSON string escapes of Qt's writer, applied to UTF-8 text: the quote, the backslash
// and the control characters; every other byte, multi-byte sequences included, is copied.
// A table, since a tool's text may run to many megabytes.
constexpr char kNoEscape = 0;
constexpr char kHexEscape = 'u';

constexpr std::array<char, 256> makeEscapeTable()
{
    std::array<char, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte)
        table[byte] = kHexEscape;
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}

constexpr std::array<char, 256> kEscapes = makeEscapeTable();

char escapeOf(char byte)
{
    return kEscapes[static_cast<unsigned char>(byte)];
}

qsizetype escapedSize(const QByteArray& text)
{
    qsizetype size = text.size();
    for (const char c : text) {
        const char escape = escapeOf(c);
        size += escape == kNoEscape ? 0 : escape == kHexEscape ? 5 : 1;
    }
    return size;
}

char* writeEscaped(const QByteArray& text, char* out)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    const char* runStart = text.constData();
    const char* const end = runStart + text.size();
    for (const char* c = runStart; c != end; ++c) {
        const char escape = escapeOf(*c);
        if (escape == kNoEscape)
            continue;
        out = std::copy(runStart, c, out);
        runStart = c + 1;
        *out++ = '\\';
        *out++ = escape;
        if (escape == kHexEscape) {
            *out++ = '0';
            *out++ = '0';
            *out++ = hexDigits[static_cast<unsigned char>(*c) >> 4];
            *out++ = hexDigits[*c & 0xf];
        }
    }
    return std::copy(runStart, end, out);
}

// A successful tools/call response around the handler's indented text, built in one
// buffer of its final size. The text is valid UTF-8 (Qt's writer escapes a lone
// surrogate), so decoding it into a QString and encoding that again would give the same bytes.
QByteArray toolResultLine(const QJsonValue& id, const QByteArray& resultText)
{
    const QByteArray head = envelopeStart(id) + R"("result":{"content":[{"text":")";
    static const QByteArray tail = R"(","type":"text"}],"isError":false}})";
    QByteArray line(head.size() + escapedSize(resultText) + tail.size(), Qt::Uninitialized);
    char* out = std::copy(head.cbegin(), head.cend(), line.data());
    out = writeEscaped(resultText, out);
    std::copy(tail.cbegin(), tail.cend(), out);
    return line;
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
        tools.append(QJsonObject{{"name", name}, {"description", entry.description}, {"inputSchema", entry.inputSchema}});
    }
    m_toolsList = QJsonObject{{"tools", tools}};
    return m_toolsList;
}

QJsonObject McpServer::handleToolsCall(const QJsonObject& params, const McpProgressCallback& progress) const
{
    QByteArray resultText;
    QString failureText;
    if (callTool(params, progress, resultText, failureText))
        return textContent(QString::fromUtf8(resultText), false);
    return textContent(failureText, true);
}

// Runs the named tool. True with its result as indented JSON text (UTF-8), or false with the
// text of the error result: an unknown name or a handler that threw.
bool McpServer::callTool(const QJsonObject& params, const McpProgressCallback& progress, QByteArray& resultText,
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
        resultText = QJsonDocument(entry->handler(arguments, progress)).toJson(QJsonDocument::Indented);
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
        QByteArray resultText;
        QString failureText;
        if (callTool(request.value(QLatin1String("params")).toObject(), {}, resultText, failureText))
            return toolResultLine(id, resultText);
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
