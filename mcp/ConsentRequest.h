#pragma once

#include <QByteArray>
#include <QString>

namespace tamberlode {

// What an operation that changes the system asks the user. The MCP write tools send it to
// the GUI; the GUI's own panels show it in the consent dialog directly.
struct ConsentRequest {
    QString action;  // operation id (a tool name or a panel's action id); never shown
    QString title;   // the dialog's window title
    QString summary; // one sentence: the dialog's headline
    QString detail;  // further lines; may be empty
    QString reason;  // the reason the AI gave; may be empty

    QByteArray toLine() const;
    // Keys of another type read as empty texts.
    static ConsentRequest fromLine(const QByteArray& line);
};

} // namespace tamberlode
