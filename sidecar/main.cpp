// tamberlode-mcp: the console MCP server that AI clients start. It reads no argument and
// always serves stdio; a write tool asks the running GUI for consent.

#include "core/AppIdentity.h"
#include "mcp/McpServer.h"
#include "mcp/ToolRegistry.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tamberlode::applyApplicationIdentity();
    tamberlode::McpServer server;
    tamberlode::registerTools(&server);
    return server.runStdio();
}
