#pragma once

#include "mcp/McpServer.h"
#include "mcp/ToolRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

namespace tamberlode::test {

// One tools/call through the registered tools, the way a client makes it: either the result
// object or the failure text (without the "Tool '…' failed: " frame).
struct ToolOutcome {
    QJsonObject result;
    QString failure;
    bool failed = false;
};

inline ToolOutcome callTool(const QString& name, const QJsonObject& arguments = {})
{
    McpServer server;
    registerTools(&server);
    const QJsonObject request{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "tools/call"},
                              {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    const QJsonObject result = server.handleRequest(request).value("result").toObject();
    const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
    ToolOutcome outcome;
    outcome.failed = result.value("isError").toBool();
    if (outcome.failed)
        outcome.failure = text.mid(QStringLiteral("Tool '%1' failed: ").arg(name).size());
    else
        outcome.result = QJsonDocument::fromJson(text.toUtf8()).object();
    return outcome;
}

} // namespace tamberlode::test
