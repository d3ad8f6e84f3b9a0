#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace tamberlode {

// One entry of the operation log; stored as a JSON object whose keys are the field names.
struct OperationRecord {
    QDateTime time;
    QString category;
    QString action;
    QString target;
    bool success = true;
    QString detail;
    QString source = QStringLiteral("GUI");
    bool undoable = false;
    QString undoKind; // "tweak", "startup", "service" or "env"
    QString undoTargetId;
    QString undoArg;

    QJsonObject toJson() const;
    // Lenient: missing or mistyped keys take the field's default.
    static OperationRecord fromJson(const QJsonObject& object);
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::OperationRecord)
