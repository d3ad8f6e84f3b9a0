// tamber-lode: one executable, three modes. The mode is chosen from the raw arguments before
// any application object exists, so Qt's own options play no part in it.

#include "core/AppIdentity.h"
#include "mcp/McpServer.h"
#include "mcp/ToolRegistry.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

enum class StartMode { Stdio, Http, Gui };

// The first argument that names an MCP mode decides; without one the GUI runs.
StartMode selectMode(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp-stdio") == 0)
            return StartMode::Stdio;
        if (std::strcmp(argv[i], "--mcp-http") == 0)
            return StartMode::Http;
    }
    return StartMode::Gui;
}

int runStdioMode(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tamberlode::applyApplicationIdentity();
    tamberlode::McpServer server;
    tamberlode::registerTools(&server);
    return server.runStdio();
}

int reportModeMissing(const char* mode)
{
    std::fprintf(stderr, "tamber-lode: the %s mode is not part of this build; use --mcp-stdio\n", mode);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    switch (selectMode(argc, argv)) {
    case StartMode::Stdio:
        return runStdioMode(argc, argv);
    case StartMode::Http:
        return reportModeMissing("--mcp-http");
    case StartMode::Gui:
        return reportModeMissing("GUI");
    }
    return 1;
}
