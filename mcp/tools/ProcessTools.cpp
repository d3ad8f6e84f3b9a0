#include "mcp/tools/ProcessTools.h"

#include "mcp/McpToolSupport.h"
#include "platform/Platform.h"

namespace tamberlode {

using namespace mcptool;

QJsonObject toolGetProcessCommandLine(const QJsonObject& arguments, const McpProgressCallback&)
{
    const qint64 pid = pidArgument(arguments);
    const QString commandLine = platform::processCommandLine(quint32(pid));
    const QString note = commandLine.isEmpty()
        ? QStringLiteral("读取失败 — 可能是受保护进程/系统进程/已退出, 或 32 位进程在 64 位下不可跨位读")
        : QString();
    return QJsonObject{{"pid", pid}, {"command_line", commandLine}, {"note", note}};
}

} // namespace tamberlode
