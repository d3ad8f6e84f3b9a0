/*
 * Turns a log entry into a JSON object and back, with each key spelled out in both directions, so
 * a key renamed in only one of them loses its field on the next load.
 */
#include "core/OperationRecord.h"

#include "core/JsonFields.h"

namespace tamberlode {

QJsonObject OperationRecord::toJson() const
{
    // ISODate keeps whole seconds: 12:00:00.750 is read back as 12:00:00. An invalid time is
    // written as an empty string, which parses to an invalid time again.
    return QJsonObject{
        {QStringLiteral("time"), time.isValid() ? time.toString(Qt::ISODate) : QString()},
        {QStringLiteral("category"), category},
        {QStringLiteral("action"), action},
        {QStringLiteral("target"), target},
        {QStringLiteral("success"), success},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("source"), source},
        {QStringLiteral("undoable"), undoable},
        {QStringLiteral("undoKind"), undoKind},
        {QStringLiteral("undoTargetId"), undoTargetId},
        {QStringLiteral("undoArg"), undoArg},
    };
}

OperationRecord OperationRecord::fromJson(const QJsonObject& object)
{
    OperationRecord record;
    record.time = QDateTime::fromString(json::string(object, QStringLiteral("time")), Qt::ISODate);
    record.category = json::string(object, QStringLiteral("category"));
    record.action = json::string(object, QStringLiteral("action"));
    record.target = json::string(object, QStringLiteral("target"));
    // The fallbacks given here and for the source and undoable fields repeat the struct's
    // initialisers, so the two places must change together.
    record.success = json::boolean(object, QStringLiteral("success"), true);
    record.detail = json::string(object, QStringLiteral("detail"));
    record.source = json::string(object, QStringLiteral("source"), QStringLiteral("GUI"));
    record.undoable = json::boolean(object, QStringLiteral("undoable"), false);
    record.undoKind = json::string(object, QStringLiteral("undoKind"));
    record.undoTargetId = json::string(object, QStringLiteral("undoTargetId"));
    record.undoArg = json::string(object, QStringLiteral("undoArg"));
    return record;
}

} // namespace tamberlode
