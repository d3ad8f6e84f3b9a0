#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Lenient readers for JSON objects: a missing key or a value of the wrong type gives the
// fallback, never an error.
namespace tamberlode::json {

inline QString string(const QJsonObject& object, const QString& key, const QString& fallback = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

inline bool boolean(const QJsonObject& object, const QString& key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

inline double number(const QJsonObject& object, const QString& key, double fallback)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

inline QJsonObject object(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

inline QJsonArray array(const QJsonObject& object, const QString& key)
{
    return object.value(key).toArray();
}

} // namespace tamberlode::json
