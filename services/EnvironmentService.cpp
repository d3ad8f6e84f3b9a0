/*
 * Reads and changes the persistent environment variables through the platform layer, and packs a
 * variable's earlier state into two strings from which restore can undo a change. Each write or
 * delete the platform reports as done, whether from set, remove or restore, is followed by a
 * change broadcast. The undo argument has to be built from the variable as it was found before the
 * change, because afterwards a fresh list shows only the new state.
 */
#include "services/EnvironmentService.h"

#include "core/JsonFields.h"
#include "platform/Platform.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tamberlode {

namespace {

const QString kEmptyName = QStringLiteral("变量名不能为空");

// Hands the platform's result back unchanged, so a write or delete can be wrapped in it; a failed
// one sends no broadcast.
bool broadcastOnSuccess(bool done)
{
    if (done)
        platform::broadcastEnvironmentChange();
    return done;
}

} // namespace

EnvironmentService& EnvironmentService::instance()
{
    static EnvironmentService store;
    return store;
}

QList<EnvironmentVariable> EnvironmentService::list(EnvScope scope) const
{
    return platform::listEnvironmentVariables(scope);
}

std::optional<EnvironmentVariable> EnvironmentService::find(const QList<EnvironmentVariable>& variables,
                                                            const QString& name)
{
    for (const EnvironmentVariable& variable : variables) {
        if (variable.name.compare(name, Qt::CaseInsensitive) == 0)
            return variable;
    }
    return std::nullopt;
}

ToolResult EnvironmentService::set(EnvScope scope, const QString& name, const QString& value, bool expandable)
{
    if (name.isEmpty())
        return ToolResult::failure(kEmptyName);
    // A false result does not say why, so the platform is asked afterwards whether it supports
    // variables at all, which picks the message.
    if (!broadcastOnSuccess(platform::writeEnvironmentVariable(scope, name, value, expandable)))
        return ToolResult::failure(platform::supportsEnvironmentVariables()
                                       ? QStringLiteral("写入注册表失败(可能权限不足)")
                                       : QStringLiteral("当前平台不支持写入环境变量"));
    return ToolResult::success(QStringLiteral("已保存 %1").arg(name));
}

ToolResult EnvironmentService::remove(EnvScope scope, const QString& name)
{
    if (name.isEmpty())
        return ToolResult::failure(kEmptyName);
    if (!broadcastOnSuccess(platform::deleteEnvironmentVariable(scope, name)))
        return ToolResult::failure(platform::supportsEnvironmentVariables()
                                       ? QStringLiteral("删除失败(可能权限不足)")
                                       : QStringLiteral("当前平台不支持删除环境变量"));
    return ToolResult::success(QStringLiteral("已删除 %1").arg(name));
}

QString EnvironmentService::makeUndoTargetId(EnvScope scope, const QString& name)
{
    return envScopeText(scope) + QLatin1Char(':') + name;
}

QString EnvironmentService::makeUndoArg(const std::optional<EnvironmentVariable>& previous)
{
    // A variable that exists with an empty value still records existed as true, so undo writes the
    // empty value back; one that was absent gives {"existed":false} alone.
    QJsonObject arg{{QStringLiteral("existed"), previous.has_value()}};
    if (previous) {
        arg.insert(QStringLiteral("value"), previous->value);
        arg.insert(QStringLiteral("expandable"), previous->expandable);
    }
    return QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact));
}

std::optional<EnvironmentService::UndoTarget> EnvironmentService::readUndoTargetId(const QString& undoTargetId)
{
    const qsizetype colon = undoTargetId.indexOf(QLatin1Char(':'));
    // Both parts must be non-empty: ":PATH" has its colon at 0, "user:" has it at 4 with size 5,
    // and a text without a colon gives -1, so all three are refused.
    if (colon <= 0 || colon == undoTargetId.size() - 1)
        return std::nullopt;
    const EnvScope scope = undoTargetId.left(colon) == QLatin1String("system") ? EnvScope::System : EnvScope::User;
    return UndoTarget{scope, undoTargetId.mid(colon + 1)};
}

bool EnvironmentService::restore(const QString& undoTargetId, const QString& undoArg)
{
    const std::optional<UndoTarget> target = readUndoTargetId(undoTargetId);
    if (!target)
        return false;

    // Text that is not a JSON object becomes an empty object here, so the check for a boolean
    // below fails and nothing is changed.
    const QJsonObject previous = QJsonDocument::fromJson(undoArg.toUtf8()).object();
    // A damaged record must not turn into a delete: only a real boolean says what existed.
    const QJsonValue existed = previous.value(QStringLiteral("existed"));
    if (!existed.isBool())
        return false;
    // The change created the variable, so undoing it means deleting it.
    if (!existed.toBool())
        return broadcastOnSuccess(platform::deleteEnvironmentVariable(target->scope, target->name));
    return broadcastOnSuccess(
        platform::writeEnvironmentVariable(target->scope, target->name, json::string(previous, QStringLiteral("value")),
                                           json::boolean(previous, QStringLiteral("expandable"), false)));
}

} // namespace tamberlode
