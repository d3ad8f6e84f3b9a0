#pragma once

namespace tamberlode::test {

// A running GUI seen from outside through the one endpoint it serves, its consent socket in
// the current temporary folder (sandbox it first: TestSandbox does).
class GuiConsentProbe {
public:
    // Whether anything listens on the consent socket.
    static bool listens();
    // Whether the GUI answers a request without an action, which it refuses from its event
    // loop without a dialog: then the event loop runs.
    static bool eventLoopAnswers();

    GuiConsentProbe() = delete;
};

} // namespace tamberlode::test
