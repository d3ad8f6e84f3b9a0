// tamberlode-mcp: the console MCP server that AI clients start. It reads no argument and
// always serves stdio; a write tool asks the running GUI for consent.

#include "mcp/StdioMode.h"

int main(int argc, char** argv)
{
    return tamberlode::runStdioMode(argc, argv);
}
