#pragma once

#include "mcp/McpToolEntry.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QStringList>

namespace tamberlode {

// The JSON-RPC 2.0 side of the Model Context Protocol: the tool table, the dispatcher and
// the stdio transport. Apart from the tool table it keeps no state, so any transport may
// hand it requests one after another.
class McpServer : public QObject {
    Q_OBJECT

public:
    explicit McpServer(QObject* parent = nullptr);

    // Replaces an entry of the same name. Called before the server serves.
    void registerTool(const QString& name, const QString& description, const QJsonObject& inputSchema,
                      McpToolHandler handler);

    // Answers one request on the server's thread, running the tool handler inside the call.
    // Returns the response, or an empty object when nothing is to be sent. `progress` is
    // passed to the handler of "tools/call" only.
    QJsonObject handleRequest(const QJsonObject& request, const McpProgressCallback& progress = {});

    // Serves standard input and output until standard input ends; returns the event loop's
    // exit code (0 then). Needs the application object.
    int runStdio();

    // The answer to a message that is not a JSON object, `parserText` being the JSON parser's
    // description (for a well-formed array, its text for no error). Every transport sends it.
    static QJsonObject parseErrorResponse(const QString& parserText);

private:
    QJsonObject handleInitialize() const;
    QJsonObject handleToolsList();
    QJsonObject handleToolsCall(const QJsonObject& params, const McpProgressCallback& progress) const;
    bool callTool(const QJsonObject& params, const McpProgressCallback& progress, McpToolResult& result,
                  QString& failureText) const;

    // handleRequest for the stdio transport: the response in its compact encoding, without
    // the line break, or nothing. The same bytes as encoding handleRequest's object, made
    // with less work: answers that never change are encoded once, and a tool's indented
    // text is written straight into the line.
    QByteArray handleRequestLine(const QJsonObject& request);

    static QJsonObject makeResult(const QJsonValue& id, const QJsonObject& result);
    static QJsonObject makeError(const QJsonValue& id, int code, const QString& message);
    static void readStdio(McpServer* server);

    QHash<QString, McpToolEntry> m_tools;
    QStringList m_registrationOrder; // tools/list answers in this order
    // The tools/list result and its compact encoding, made on first use: the table does
    // not change while the server serves, and registerTool drops them when it does.
    QJsonObject m_toolsList;
    QByteArray m_encodedToolsList;
};

} // namespace tamberlode
