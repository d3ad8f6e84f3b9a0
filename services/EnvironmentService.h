#pragma once

#include "core/records/EnvironmentVariable.h"
#include "core/records/ToolResult.h"

#include <QList>
#include <QString>

#include <optional>

namespace tamberlode {

// The persistent environment variables of the user and of the machine. Holds no copy of
// them: every list asks the platform afresh. Builds the undo id and argument the editor
// records, and carries out the operation log's undo.
class EnvironmentService {
public:
    static EnvironmentService& instance();

    QList<EnvironmentVariable> list(EnvScope scope) const;
    // The first variable named `name`, ignoring letter case (as Windows does).
    static std::optional<EnvironmentVariable> find(const QList<EnvironmentVariable>& variables, const QString& name);
    ToolResult set(EnvScope scope, const QString& name, const QString& value, bool expandable);
    ToolResult remove(EnvScope scope, const QString& name);

    // The variable an undo target id names.
    struct UndoTarget {
        EnvScope scope = EnvScope::User;
        QString name;
    };

    // "user:NAME" or "system:NAME".
    static QString makeUndoTargetId(EnvScope scope, const QString& name);
    // The variable restore acts on: the scope word before the first ":" ("system" exactly for
    // the machine's, anything else the user's) and the whole rest as the name. None when
    // either part is empty.
    static std::optional<UndoTarget> readUndoTargetId(const QString& undoTargetId);
    // The variable as it was before a change; none when the change created it.
    static QString makeUndoArg(const std::optional<EnvironmentVariable>& previous);
    // Writes back (or deletes) what makeUndoArg described; true when the platform did it.
    bool restore(const QString& undoTargetId, const QString& undoArg);

private:
    EnvironmentService() = default;
};

} // namespace tamberlode
