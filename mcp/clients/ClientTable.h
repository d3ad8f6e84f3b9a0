#pragma once

#include "mcp/clients/McpSetupRecords.h"

#include <QList>
#include <QString>

// The AI clients the sidecar can be registered with, the name it is registered under and where
// each client keeps its configuration. Nothing is cached: every call reads the environment, the
// program's location and the disk afresh.
namespace tamberlode::mcpsetup {

// A development build is named by a non-empty TAMBERLODE_DEV (any value, "0" included) or by an
// executable that lies in a typical build output folder.
bool isDevBuild();
bool isDevBuild(const QString& executablePath);

// "tamberlode-dev" in a development build, so both builds can be registered side by side.
QString entryName();

// The sidecar program beside this executable, in native separators.
QString sidecarPath();

// The sidecar path as configuration entries and command lines write it: every backslash a '/'.
QString sidecarCommand();

QString claudeCodeConfigPath();
QString claudeDesktopConfigPath();
QString codexConfigPath();
QString cursorConfigPath();
QString clineConfigPath();
QString zedConfigPath();
QString openCodeConfigPath();

// "claude mcp add <entry> -- <sidecar>", the path in double quotes when it holds a space.
QString claudeCliCommand();

// The seven clients in the order the integration page shows them.
QList<AiClient> supportedClients();

// The default target of the client, followed for Claude Code and Codex by their numbered instance
// folders in the home folder (an empty home means the user's). The form with an executable path
// decides the build kind from that path instead of this program's.
QList<AiClientInstance> clientInstances(const AiClient& client, const QString& home);
QList<AiClientInstance> clientInstances(const AiClient& client, const QString& home, const QString& executablePath);
QList<AiClientInstance> claudeInstances(const QString& home);
QList<AiClientInstance> claudeInstances(const QString& home, const QString& executablePath);

} // namespace tamberlode::mcpsetup
