#pragma once

#include <QByteArray>
#include <QString>

namespace tamberlode {

// The user's answer. A refusal carries why in `message`; an empty message leaves the wording
// to the caller.
struct ConsentReply {
    bool granted = false;
    QString message;

    QByteArray toLine() const;
    // Only a JSON boolean true under "granted" grants.
    static ConsentReply fromLine(const QByteArray& line);
};

} // namespace tamberlode
