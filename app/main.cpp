// tamber-lode: one executable, three modes. The mode is chosen from the raw arguments before
// any application object exists, so Qt's own options play no part in it.

#include "app/GuiMode.h"
#include "core/AppIdentity.h"
#include "core/ServiceLifetime.h"
#include "core/SettingsService.h"
#include "mcp/McpHttpServer.h"
#include "mcp/McpServer.h"
#include "mcp/StdioMode.h"
#include "mcp/ToolRegistry.h"
#include "platform/DescriptorLimit.h"

#include <QCoreApplication>
#include <QHostAddress>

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

// The argument right after "--mcp-http", when it is a port in 1..65535; 0 (any free port) otherwise.
quint16 httpPortArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp-http") != 0)
            continue;
        bool ok = false;
        const int port = QString::fromLocal8Bit(argv[i + 1]).toInt(&ok);
        return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
    }
    return 0;
}

// The stored token, trimmed, since that is what the server compares against; a blank one is
// replaced by a new token that is stored before listening, so it survives a failed start.
QString httpToken(bool* generated)
{
    tamberlode::SettingsService& settings = tamberlode::SettingsService::instance();
    const QString stored = settings.mcpHttpToken().trimmed();
    *generated = stored.isEmpty();
    if (!*generated)
        return stored;
    const QString fresh = tamberlode::SettingsService::generateToken();
    settings.setMcpHttpToken(fresh);
    return fresh;
}

int runHttpMode(int argc, char** argv)
{
    tamberlode::platform::raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    const tamberlode::ServiceLifetime::Scope services;
    tamberlode::applyApplicationIdentity();
    const quint16 requestedPort = httpPortArgument(argc, argv);
    tamberlode::McpServer server;
    tamberlode::registerTools(&server);
    tamberlode::McpHttpServer http(&server);

    bool generated = false;
    const QString token = httpToken(&generated);
    http.setToken(token);
    const quint16 port = http.listen(requestedPort, QHostAddress(QHostAddress::LocalHost));
    if (port == 0) {
        std::fputs("Failed to start MCP HTTP server\n", stderr);
        return 2;
    }
    std::printf("MCP_HTTP_PORT=%u\n", unsigned(port));
    std::printf("MCP_HTTP_TOKEN=%s\n", token.toUtf8().constData());
    // A token that could not be stored is new on every start: nothing to announce as kept.
    if (generated && tamberlode::SettingsService::instance().mcpHttpTokenStored())
        std::printf("MCP_HTTP_TOKEN_FIRST_RUN=1  # token 已自动生成并持久化, 下次启动会读同一 token\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    switch (selectMode(argc, argv)) {
    case StartMode::Stdio: return tamberlode::runStdioMode(argc, argv);
    case StartMode::Http: return runHttpMode(argc, argv);
    case StartMode::Gui: return tamberlode::runGuiMode(argc, argv);
    }
    return 1;
}
