/*
 * Gives tool handlers their argument checks, consent step and output texts. The lenient readers
 * turn a missing value into 0, false or empty, and the stricter ones build on them and reject that
 * value through fail. Since fail throws, a handler that gets past such a call holds a usable
 * argument or a granted consent.
 */
#include "mcp/McpToolSupport.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "mcp/ConsentClient.h"

#include <QJsonArray>
#include <QVariant>

#include <stdexcept>

namespace tamberlode::mcptool {

void fail(const QString& message)
{
    // std::string carries the message as UTF-8 bytes, the encoding McpToolHandler promises for
    // what().
    throw std::runtime_error(message.toUtf8().toStdString());
}

qint64 integerArgument(const QJsonObject& arguments, const QString& key)
{
    return arguments.value(key).toVariant().toLongLong();
}

qint64 pidArgument(const QJsonObject& arguments)
{
    const qint64 pid = integerArgument(arguments, QStringLiteral("pid"));
    // A missing pid has been read as 0, so this one test covers both absence and a bad value.
    if (pid < 1)
        fail(QStringLiteral("参数 pid 缺失或非法 — 必须是正整数"));
    return pid;
}

quint16 portArgument(const QJsonObject& arguments)
{
    const qint64 port = integerArgument(arguments, QStringLiteral("port"));
    // The range is tested on the 64-bit value, before narrowing: 65616 cast to quint16 would pass
    // as port 80.
    if (port < 1 || port > 65535)
        fail(QStringLiteral("参数 port 缺失或非法 — 必须是 1-65535 的整数"));
    return quint16(port);
}

QString textArgument(const QJsonObject& arguments, const QString& key)
{
    return arguments.value(key).toString();
}

QString requiredTextArgument(const QJsonObject& arguments, const QString& key)
{
    const QString text = textArgument(arguments, key).trimmed();
    // Tested after trimming, so a text of blanks alone is refused too.
    if (text.isEmpty())
        fail(QStringLiteral("参数 %1 不能为空").arg(key));
    return text;
}

bool flagArgument(const QJsonObject& arguments, const QString& key)
{
    return arguments.value(key).toBool();
}

QStringList textListArgument(const QJsonObject& arguments, const QString& key)
{
    QStringList texts;
    for (const QJsonValue& element : arguments.value(key).toArray())
        texts.append(element.toString());
    return texts;
}

void requireConsent(const QString& action, const QString& title, const QString& summary, const QString& detail,
                    const QJsonObject& arguments)
{
    const ConsentReply reply = requestConsent(
        ConsentRequest{action, title, summary, detail, textArgument(arguments, QStringLiteral("reason"))});
    if (!reply.granted)
        fail(reply.message.isEmpty() ? QStringLiteral("用户未授权此操作") : reply.message);
}

QString megabyteFigure(qint64 bytes)
{
    // For example, 1572864 bytes / 1048576 gives "1.5".
    return QString::number(double(bytes) / kBytesPerMiB, 'f', 1);
}

QString megabytesText(double megabytes)
{
    return formatMegabytes(megabytes);
}

QString sizeText(double megabytes)
{
    return formatMegabytesOrGigabytes(megabytes);
}

QString signatureWord(int status)
{
    // Both ends count as known; the test relies on the valid statuses lying between NotQueried and
    // Unknown.
    const bool known = status >= SignatureStatus::NotQueried && status <= SignatureStatus::Unknown;
    return known ? signatureStatusLabel(status) : QString();
}

QJsonObject connectionJson(const NetConnection& connection)
{
    const bool udp = connection.protocol != NetProtocolTcp;
    const QString localPattern =
        connection.family == NetFamilyIPv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2");
    // One arg call fills both places in a single pass, so a percent sign within the address is not
    // taken for a place marker.
    const QString local = localPattern.arg(connection.localAddress, QString::number(connection.localPort));
    return QJsonObject{
        {"protocol", udp ? QStringLiteral("UDP") : QStringLiteral("TCP")},
        {"ip_version", connection.family == NetFamilyIPv4 ? QStringLiteral("IPv4") : QStringLiteral("IPv6")},
        {"local", local},
        {"remote", formatRemoteEndpoint(connection)},
        {"state", udp ? QStringLiteral("—") : formatTcpState(connection.state)},
        {"pid", qint64(connection.pid)},
        {"process_name", connection.processName},
    };
}

} // namespace tamberlode::mcptool
