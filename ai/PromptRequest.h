#pragma once

#include <QString>

namespace tamberlode {

// A request the chat sends on the user's behalf: the prompt for the model and the short line
// the chat shows as the user's message.
struct PromptRequest {
    QString view;
    QString prompt;
};

} // namespace tamberlode
