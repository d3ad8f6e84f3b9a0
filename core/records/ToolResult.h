#pragma once

#include <QMetaType>
#include <QString>

namespace tamberlode {

// The result of an operation that changes the system. The message is shown to the user
// unchanged, on success and on failure; a default value is a failure without a message.
struct ToolResult {
    bool ok = false;
    QString message;

    static ToolResult success(const QString& message = {}) { return {true, message}; }
    static ToolResult failure(const QString& message) { return {false, message}; }
};

// Result of creating a restore point: code 0 is success, anything else a failure.
struct RestorePointResult {
    qint32 code = 0;
    QString message;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::ToolResult)
