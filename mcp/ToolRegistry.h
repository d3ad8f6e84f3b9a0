#pragma once

namespace tamberlode {

class McpServer;

// Enters the diagnostic tools (name, description, input schema, handler) into the server's
// table. Called once by each MCP entry point before the server serves.
void registerTools(McpServer* server);

} // namespace tamberlode
