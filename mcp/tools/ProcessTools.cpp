/*
 * Answers questions about running processes and port owners from fresh enumerations, and ends
 * processes by pid or by port. Nothing is kept here between calls; the services are shared
 * singletons, and CPU figures depend on an enumeration that one of them made earlier. Both ways of
 * ending a process choose the targets first, ask for consent with their names and pids, and then
 * check that the pid still stands for what the user agreed to.
 */
#include "mcp/tools/ProcessTools.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "mcp/McpToolSupport.h"
#include "platform/Platform.h"
#include "services/FileUnlockService.h"
#include "services/NetMonitorService.h"
#include "services/ProcessKillGuard.h"
#include "services/ProcessService.h"
#include "services/SignatureService.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QThread>

#include <optional>

namespace tamberlode {

using namespace mcptool;

namespace {

// Returns a copy, not a pointer into the list: toolKillProcess passes a temporary list that is
// gone once the call ends.
std::optional<ProcessSnapshot> findProcess(const QList<ProcessSnapshot>& processes, quint32 pid)
{
    for (const ProcessSnapshot& process : processes) {
        if (process.pid == pid)
            return process;
    }
    return std::nullopt;
}

// The tree of one call: pid table, parent table and the visited set that ends recursion on
// cyclic parent links.
class ProcessTree {
public:
    explicit ProcessTree(const QList<ProcessSnapshot>& processes)
    {
        for (const ProcessSnapshot& process : processes) {
            m_byPid.insert(process.pid, process);
            // Filed under the parent pid even when that parent is not in the list; isRoot makes
            // such orphans roots, so they still appear.
            m_children[process.parentPid].append(process.pid);
        }
    }

    bool isRoot(const ProcessSnapshot& process) const
    {
        // The second test is for a process listed as its own parent: its parent is found in the
        // table, yet nothing else would lead to it.
        return !m_byPid.contains(process.parentPid) || process.parentPid == process.pid;
    }

    // Builds the node depth first. A pid that was already visited comes back with pid and name
    // only, without its children.
    QJsonObject node(quint32 pid)
    {
        const auto found = m_byPid.constFind(pid);
        QJsonObject node{{"pid", qint64(pid)},
                         {"name", found == m_byPid.constEnd() ? QStringLiteral("(未知)") : found->name}};
        if (m_visited.contains(pid))
            return node;
        // Marked before descending; marked afterwards, a cycle would come back here and recurse
        // without end.
        m_visited.insert(pid);
        QJsonArray children;
        for (quint32 child : m_children.value(pid)) {
            // A process that is its own parent is also filed as its own child. If pid 0 has parent
            // 0 and pid 4 has parent 0, the children of 0 are 0 and 4, and only 4 is nested.
            if (child != pid)
                children.append(this->node(child));
        }
        if (!children.isEmpty())
            node.insert(QLatin1String("children"), children);
        return node;
    }

private:
    QHash<quint32, ProcessSnapshot> m_byPid; // a later duplicate pid replaces the earlier one
    QHash<quint32, QList<quint32>> m_children;
    // Not cleared between calls of node(), so one tree object serves one answer.
    QSet<quint32> m_visited;
};

struct PortTarget {
    quint32 pid = 0;
    // Kept as listed, even when empty, because it is compared again after the consent wait.
    QString processName;
};

// One target per pid, in the order of first appearance. A process with two connections on the
// port, say one for IPv4 and one for IPv6, is shown and ended once; pids that must not be ended
// are left out.
QList<PortTarget> portTargets(const QList<NetConnection>& connections, quint16 port)
{
    QList<PortTarget> targets;
    QSet<quint32> seen;
    for (const NetConnection& connection : connections) {
        if (connection.localPort != port || !processkill::mayEnd(connection.pid) || seen.contains(connection.pid))
            continue;
        seen.insert(connection.pid);
        targets.append({connection.pid, connection.processName});
    }
    return targets;
}

// The pid alone is not enough: it may have passed to another program that uses the same port, so
// the name must match too.
bool stillHoldsPort(const QList<NetConnection>& connections, quint16 port, const PortTarget& target)
{
    for (const NetConnection& connection : connections) {
        if (connection.localPort == port && connection.pid == target.pid
            && connection.processName == target.processName)
            return true;
    }
    return false;
}

QJsonObject killOutcome(quint32 pid, const QString& message)
{
    return QJsonObject{{"pid", qint64(pid)}, {"message", message}};
}

} // namespace

QJsonObject toolListProcesses(const QJsonObject&, const McpProgressCallback&)
{
    ProcessService& service = ProcessService::instance();
    if (!service.hasCpuBaseline()) {
        // CPU percentages are differences between two enumerations.
        service.listProcesses();
        // A difference needs some time between its two readings. This blocks the calling thread
        // for half a second, but only while the service has no baseline.
        QThread::msleep(500);
    }
    const QList<ProcessSnapshot> processes = service.listProcesses();
    // The error text is read right after the enumeration it belongs to, before the service is used
    // again.
    requireListed(processes, service.lastError());

    SignatureService& signatures = SignatureService::instance();
    QHash<int, int> statusCounts;
    QJsonArray elements;
    for (const ProcessSnapshot& process : processes) {
        // Only looks up the cached status, so listing many processes does not start a signature
        // check for each.
        const int status = signatures.cachedStatus(process.exePath);
        ++statusCounts[status];
        elements.append(QJsonObject{
            {"pid", qint64(process.pid)},
            {"parent_pid", qint64(process.parentPid)},
            {"name", process.name},
            {"exe_path", process.exePath},
            {"memory_bytes", process.workingSetBytes},
            {"memory_display", formatMemoryMB(process.workingSetBytes)},
            {"cpu_percent", process.cpuPercent},
            {"cpu_display", formatCpuPercent(process.cpuPercent)},
            {"signature", signatureWord(status)},
        });
    }
    // Statuses other than these three are not reported, so the three counts can add up to less
    // than total. A status that did not occur gives 0.
    const QJsonObject summary{
        {"trusted_cached", statusCounts.value(SignatureStatus::Signed)},
        {"untrusted_cached", statusCounts.value(SignatureStatus::Invalid)},
        {"unsigned_cached", statusCounts.value(SignatureStatus::Unsigned)},
        {"note",
         QStringLiteral(
             "签名仅返回 panel/MCP 已查询过的缓存值;TamberLode GUI 里点「验签可见行」会触发实际 WinVerifyTrust")},
    };
    return QJsonObject{{"total", elements.size()}, {"processes", elements}, {"signature_summary", summary}};
}

QJsonObject toolGetProcessCommandLine(const QJsonObject& arguments, const McpProgressCallback&)
{
    const qint64 pid = pidArgument(arguments);
    const QString commandLine = platform::processCommandLine(quint32(pid));
    // An empty command line is treated as unreadable, but the call still succeeds and explains it
    // in the note.
    const QString note = commandLine.isEmpty()
        ? QStringLiteral("读取失败 — 可能是受保护进程/系统进程/已退出, 或 32 位进程在 64 位下不可跨位读")
        : QString();
    return QJsonObject{{"pid", pid}, {"command_line", commandLine}, {"note", note}};
}

QJsonObject toolGetProcessTree(const QJsonObject&, const McpProgressCallback&)
{
    ProcessService& service = ProcessService::instance();
    const QList<ProcessSnapshot> processes = service.listProcesses();
    requireListed(processes, service.lastError());

    ProcessTree tree(processes);
    QJsonArray roots;
    for (const ProcessSnapshot& process : processes) {
        // Only roots are started here; the other processes are reached through their parents.
        if (tree.isRoot(process))
            roots.append(tree.node(process.pid));
    }
    return QJsonObject{{"total", processes.size()}, {"roots", roots}};
}

QJsonObject toolFindProcessByPort(const QJsonObject& arguments, const McpProgressCallback&)
{
    const quint16 port = portArgument(arguments);
    NetMonitorService& service = NetMonitorService::instance();
    const QList<NetConnection> connections = service.listConnections();
    requireListed(connections, service.lastError());

    QJsonArray matches;
    for (const NetConnection& connection : connections) {
        // Compares the local port only, so a process connected to this port number on another
        // machine does not match. No match gives an empty list, not an error.
        if (connection.localPort == port)
            matches.append(connectionJson(connection));
    }
    return QJsonObject{{"port", port}, {"matches", matches.size()}, {"connections", matches}};
}

QJsonObject toolKillProcess(const QJsonObject& arguments, const McpProgressCallback&)
{
    const quint32 pid = quint32(pidArgument(arguments));
    // Both refusals come before the enumeration and the consent request, so the user is never
    // asked about a process that will not be ended.
    if (processkill::isSystemCritical(pid))
        fail(QStringLiteral("拒绝结束系统关键进程 (System Idle Process / System)"));
    if (processkill::isOwnProcess(pid))
        fail(QStringLiteral("拒绝结束 TamberLode 自身进程"));

    ProcessService& service = ProcessService::instance();
    const std::optional<ProcessSnapshot> target = findProcess(service.listProcesses(), pid);
    // A process without a name counts as gone, since the consent text could not tell the user what
    // would be ended.
    if (!target || target->name.isEmpty())
        fail(processkill::goneText(pid));

    QString detail =
        QStringLiteral("可执行路径: %1").arg(target->exePath.isEmpty() ? QStringLiteral("(未知)") : target->exePath);
    if (target->workingSetBytes > 0)
        detail += QStringLiteral("\n内存占用: %1 MB").arg(megabyteFigure(target->workingSetBytes));
    requireConsent(QStringLiteral("kill_process"), QStringLiteral("结束进程"),
                   QStringLiteral("AI 请求强制结束进程「%1」(PID %2)").arg(target->name, QString::number(pid)), detail,
                   arguments);

    // The consent wait can be long enough for the process to end and its pid to be reused:
    // kill only the process the user agreed to.
    const ToolResult result = processkill::endAgreed(*target);
    if (!result.ok)
        fail(result.message);
    return QJsonObject{
        {"killed", true}, {"pid", qint64(pid)}, {"process_name", target->name}, {"message", result.message}};
}

QJsonObject toolKillByPort(const QJsonObject& arguments, const McpProgressCallback&)
{
    const quint16 port = portArgument(arguments);
    NetMonitorService& service = NetMonitorService::instance();
    const QList<PortTarget> targets = portTargets(service.listConnections(), port);
    // Also reached when the port is in use but only by processes that portTargets leaves out.
    if (targets.isEmpty())
        fail(QStringLiteral("端口 %1 未发现可结束的占用进程").arg(port));

    QStringList detailLines;
    for (const PortTarget& target : targets) {
        // The substitute is for the consent text only; the target keeps its empty name for the
        // later comparison.
        const QString name = target.processName.isEmpty() ? QStringLiteral("未知") : target.processName;
        detailLines.append(QStringLiteral("%1 (PID %2)").arg(name, QString::number(target.pid)));
    }
    requireConsent(QStringLiteral("kill_by_port"), QStringLiteral("按端口结束进程"),
                   QStringLiteral("AI 请求结束占用端口 %1 的 %2 个进程")
                       .arg(QString::number(port), QString::number(targets.size())),
                   detailLines.join(QLatin1Char('\n')), arguments);

    // As for kill_process: a pid that left the port during the consent wait may belong to
    // another process by now, so it is reported instead of killed.
    const QList<NetConnection> current = service.listConnections();
    QJsonArray killed;
    QJsonArray failed;
    for (const PortTarget& target : targets) {
        if (!stillHoldsPort(current, port, target)) {
            failed.append(killOutcome(target.pid,
                                      QStringLiteral("PID %1 在授权期间已不再占用端口 %2 — 未结束")
                                          .arg(QString::number(target.pid), QString::number(port))));
            continue;
        }
        // A failure does not stop the loop: each target ends up in exactly one of the two lists,
        // so with 3 targets and one refusal the counts are 2 and 1. Even with nothing killed the
        // call answers normally.
        const ToolResult result = FileUnlockService::instance().killProcess(target.pid);
        (result.ok ? killed : failed).append(killOutcome(target.pid, result.message));
    }
    return QJsonObject{{"port", port},
                       {"killed_count", killed.size()},
                       {"failed_count", failed.size()},
                       {"killed", killed},
                       {"failed", failed}};
}

} // namespace tamberlode
