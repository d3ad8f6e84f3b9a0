#pragma once

#include "mcp/ConsentReply.h"
#include "mcp/ConsentRequest.h"

namespace tamberlode {

// How long one consent exchange may take. The defaults are the program's; tests shorten them.
struct ConsentClientLimits {
    int connectMs = 3000;
    int writeMs = 3000;
    int readMs = 130000; // each wait for more of the reply
    // The whole exchange: without it a peer that trickles bytes and never ends the line
    // would hold the MCP server for ever.
    int overallMs = 3000 + 3000 + 130000;
};

// Asks the user at the running GUI, over the consent socket, and blocks the calling thread
// (any thread) until the answer is in or a limit passes. Every failure is a refusal with a
// fixed message; an endpoint that is not a TamberLode program of this user counts as a GUI
// that is not running, and nothing is sent to it.
ConsentReply requestConsent(const ConsentRequest& request);
ConsentReply requestConsent(const ConsentRequest& request, const ConsentClientLimits& limits);

} // namespace tamberlode
