#include "mcp/McpToolSupport.h"

#include <QVariant>

#include <stdexcept>

namespace tamberlode::mcptool {

void fail(const QString& message)
{
    throw std::runtime_error(message.toUtf8().toStdString());
}

qint64 integerArgument(const QJsonObject& arguments, const QString& key)
{
    return arguments.value(key).toVariant().toLongLong();
}

qint64 pidArgument(const QJsonObject& arguments)
{
    const qint64 pid = integerArgument(arguments, QStringLiteral("pid"));
    if (pid < 1)
        fail(QStringLiteral("参数 pid 缺失或非法 — 必须是正整数"));
    return pid;
}

quint16 portArgument(const QJsonObject& arguments)
{
    const qint64 port = integerArgument(arguments, QStringLiteral("port"));
    if (port < 1 || port > 65535)
        fail(QStringLiteral("参数 port 缺失或非法 — 必须是 1-65535 的整数"));
    return quint16(port);
}

QString textArgument(const QJsonObject& arguments, const QString& key)
{
    return arguments.value(key).toString();
}

} // namespace tamberlode::mcptool
