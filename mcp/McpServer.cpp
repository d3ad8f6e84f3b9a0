#include "mcp/McpServer.h"

#include "core/AppIdentity.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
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

// Standard output carries nothing but these lines; the mutex keeps a line whole.
void writeStdioMessage(const QJsonObject& message)
{
    static QMutex mutex;
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QMutexLocker lock(&mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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

QJsonObject McpServer::handleToolsList() const
{
    QJsonArray tools;
    for (const QString& name : m_registrationOrder) {
        const McpToolEntry& entry = m_tools[name];
        tools.append(QJsonObject{{"name", name}, {"description", entry.description}, {"inputSchema", entry.inputSchema}});
    }
    return QJsonObject{{"tools", tools}};
}

QJsonObject McpServer::handleToolsCall(const QJsonObject& params, const McpProgressCallback& progress) const
{
    const QString name = params.value(QLatin1String("name")).toString();
    const QJsonObject arguments = params.value(QLatin1String("arguments")).toObject();
    const auto entry = m_tools.constFind(name);
    if (entry == m_tools.constEnd())
        return textContent(QStringLiteral("Unknown tool: %1").arg(name), true);
    try {
        // An empty handler throws std::bad_function_call and is reported like any failure.
        const QJsonObject result = entry->handler(arguments, progress);
        return textContent(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented)), false);
    } catch (const std::exception& failure) {
        return textContent(QStringLiteral("Tool '%1' failed: %2").arg(name, QString::fromUtf8(failure.what())), true);
    }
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
    std::thread(readStdio, this).detach();
    return QCoreApplication::exec();
}

// The reader thread. It hands each request to the server's thread and blocks until the
// answer is back, so at most one request is in flight and answers keep the request order.
void McpServer::readStdio(McpServer* server)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            // A batch parses without error; it still gets this answer.
            writeStdioMessage(parseErrorResponse(parseError.errorString()));
            continue;
        }
        const QJsonObject request = document.object();
        QJsonObject response;
        QMetaObject::invokeMethod(
            server, [server, &request, &response] { response = server->handleRequest(request); },
            Qt::BlockingQueuedConnection);
        if (!response.isEmpty())
            writeStdioMessage(response);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace tamberlode
