#pragma once

namespace tamberlode {

// The MCP server on standard input and output, as tamberlode-mcp and `tamber-lode --mcp-stdio`
// run it: a console application with every tool registered; returns when standard input ends.
int runStdioMode(int& argc, char** argv);

} // namespace tamberlode
