/*
 * Runs the MCP server as a console process; locals are destroyed in reverse order, so the server
 * goes before the services and application object.
 */
#include "mcp/StdioMode.h"

#include "core/AppIdentity.h"
#include "core/ServiceLifetime.h"
#include "mcp/McpServer.h"
#include "mcp/ToolRegistry.h"

#include <QCoreApplication>

namespace tamberlode {

int runStdioMode(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ServiceLifetime::Scope services;
    applyApplicationIdentity();
    McpServer server;
    registerTools(&server);
    return server.runStdio();
}

} // namespace tamberlode
