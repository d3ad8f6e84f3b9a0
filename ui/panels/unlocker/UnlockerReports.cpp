/*
 * Builds the report as a list of lines in a fixed order and joins them with newlines at the end,
 * so an empty string in the list becomes a blank separator line. The text rests on the snapshot
 * passed in, including the time, with the process names formatted by the table model. The function
 * keeps no state between calls.
 */
#include "ui/panels/unlocker/UnlockerReports.h"

#include "ui/panels/unlocker/ProcessTableModel.h"

namespace tamberlode::unlockerreports {

QString report(const PageState& page)
{
    QStringList lines{QStringLiteral("TamberLode 文件解锁报告"),
                      QStringLiteral("生成时间: %1").arg(page.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                      QStringLiteral("目标路径: %1 个").arg(page.targetPaths.size())};
    if (page.targetPaths.isEmpty())
        lines.append(QStringLiteral("- 当前路径列表为空"));
    for (const QString& path : page.targetPaths)
        lines.append(QStringLiteral("- ") + path);
    // Unlike the other lists, this one gets no placeholder: with nothing removed, its heading is
    // left out too.
    if (!page.removedPaths.isEmpty()) {
        lines << QString() << QStringLiteral("最近移除路径:");
        for (const QString& path : page.removedPaths)
            lines.append(QStringLiteral("- ") + path);
    }

    lines << QString()
          << QStringLiteral("占用进程: %1 个, 已勾选: %2 个")
                 .arg(QString::number(page.processes.size()), QString::number(page.checkedPids.size()));
    // The multi-argument arg() fills the places in one pass, so a "%1" inside a name or path stays
    // as it is.
    for (const ProcessInfo& process : page.processes) {
        lines.append(
            QStringLiteral("- [%1] PID %2 | %3 | %4 | %5")
                .arg(page.checkedPids.contains(process.pid) ? QStringLiteral("已勾选") : QStringLiteral("未勾选"),
                     QString::number(process.pid), ProcessTableModel::displayName(process),
                     process.needsAdmin ? QStringLiteral("需要管理员") : QStringLiteral("普通权限"),
                     process.path.isEmpty() ? QStringLiteral("路径不可访问") : process.path));
    }
    if (page.processes.isEmpty())
        lines.append(QStringLiteral("- 占用进程列表为空: 当前未发现占用进程, 或本次未对目标路径执行查询"));

    lines << QString() << QStringLiteral("操作日志:");
    if (page.logText.isEmpty())
        lines.append(QStringLiteral("- 当前页未产生操作日志,拖入文件、查询占用或执行解锁后会追加记录"));
    // Splitting an empty log yields one empty string, which the trim check drops, leaving just the
    // placeholder above.
    for (const QString& line : page.logText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(QStringLiteral("- ") + trimmed);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tamberlode::unlockerreports
