#pragma once

#include "core/records/NetConnection.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What every tool handler shares: lenient argument readers, the fixed failure texts of the
// common arguments, the consent step of the write tools, and how a handler fails.
namespace tamberlode::mcptool {

// Ends the handler with `message` as the tool's failure text.
[[noreturn]] void fail(const QString& message);

// A JSON number or a string holding an integer; anything else, or a missing value, reads as 0.
qint64 integerArgument(const QJsonObject& arguments, const QString& key);

// "pid", at least 1, else the handler fails. Callers use its low 32 bits as the process id.
qint64 pidArgument(const QJsonObject& arguments);

// "port", 1 to 65535, else the handler fails.
quint16 portArgument(const QJsonObject& arguments);

// The value's text when it is a string, else empty; not trimmed.
QString textArgument(const QJsonObject& arguments, const QString& key);

// The value's text, trimmed; when that is empty the handler fails with "参数 <key> 不能为空".
QString requiredTextArgument(const QJsonObject& arguments, const QString& key);

// The value when it is a JSON boolean, else false.
bool flagArgument(const QJsonObject& arguments, const QString& key);

// The elements of an array value as texts, a non-string element as an empty text; anything
// other than an array reads as an empty list.
QStringList textListArgument(const QJsonObject& arguments, const QString& key);

// An empty list from a list service whose last error is set is a failure with that text;
// an empty list without an error is a valid, empty result.
template <typename List>
void requireListed(const List& list, const QString& lastError)
{
    if (list.isEmpty() && !lastError.isEmpty())
        fail(lastError);
}

// Asks the user through the GUI, with the call's "reason" argument, and blocks until the
// answer; a refusal ends the handler with the reply's message before anything changes.
void requireConsent(const QString& action, const QString& title, const QString& summary, const QString& detail,
                    const QJsonObject& arguments);

constexpr double kBytesPerMiB = 1048576.0;

// The size in megabytes with one decimal, without a unit.
QString megabyteFigure(qint64 bytes);

// Megabytes with one decimal below 100 and none from 100 up, followed by " MB".
QString megabytesText(double megabytes);

// As megabytesText below 1024 MB; from there gigabytes with two decimals, followed by " GB".
QString sizeText(double megabytes);

// A signature status as the tools answer it: its label, or an empty text for a value
// outside the known ones.
QString signatureWord(int status);

// One TCP or UDP endpoint as the connection tools list it.
QJsonObject connectionJson(const NetConnection& connection);

} // namespace tamberlode::mcptool
