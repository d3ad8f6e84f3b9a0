#pragma once

#include "ai/AiProfile.h"

#include <QString>

#include <functional>

class QObject;

namespace tamberlode {

// The connection test that the profile editor and a profile card both run, and the rich
// text of its result line. Values from a profile or a provider are escaped: a profile may
// come from a share text someone else wrote.
class ProfileConnectionTest {
public:
    using Outcome = std::function<void(bool succeeded, const QString& resultLine)>;

    // "正在调用 %1 …" with the endpoint the request goes to.
    static QString callingLine(const AiProfile& profile);
    // A fixed message of the caller's in the danger colour.
    static QString failureLine(const QString& text);

    // Sends the test prompt to the active profile; the next chat outcome AiService reports,
    // a reply or a failure, reaches `outcome` once as its result line. Nothing reaches it
    // after `context` is destroyed.
    static void send(QObject* context, Outcome outcome);

    ProfileConnectionTest() = delete;
};

} // namespace tamberlode
