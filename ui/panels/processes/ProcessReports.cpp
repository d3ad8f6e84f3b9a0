/*
 * Turns process records into plain text: details lays out one record line by line, while snapshot
 * walks the list once, adding up sizes and statuses as it appends the row texts, then puts the
 * filter and the sums above them. Both pass empty names, signers and paths through the same small
 * helpers, so a gap reads alike in either report. The records, signatures and time all come from
 * the caller.
 */
#include "ui/panels/processes/ProcessReports.h"

#include "core/DisplayFormatters.h"

#include <QStringList>

#include <algorithm>

namespace tamberlode::processreports {

namespace {

QString orUnknownProcess(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("(未知进程)") : name;
}

QString signerOrUncached(const QString& signer)
{
    return signer.isEmpty() ? QStringLiteral("(未缓存)") : signer;
}

QString pathOrNoAccess(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("(无权访问)") : path;
}

} // namespace

QString details(const ProcessSnapshot& process, const Signature& signature)
{
    // Each line fills its own template before the join, so a percent sign in a name or path is not
    // taken for another line's placeholder.
    return QStringList{
        QStringLiteral("TamberLode 进程详情"),
        QStringLiteral("进程名: %1").arg(orUnknownProcess(process.name)),
        QStringLiteral("PID: %1").arg(process.pid),
        QStringLiteral("父进程 PID: %1").arg(process.parentPid),
        QStringLiteral("CPU: %1").arg(formatCpuPercent(process.cpuPercent)),
        QStringLiteral("内存: %1").arg(formatMemoryMB(process.workingSetBytes)),
        QStringLiteral("提交内存: %1").arg(formatMemoryMB(process.privateBytes)),
        QStringLiteral("签名状态: %1").arg(signatureStatusLabel(signature.status)),
        QStringLiteral("签名者: %1").arg(signerOrUncached(signature.signer)),
        QStringLiteral("可执行路径: %1").arg(pathOrNoAccess(process.exePath)),
    }
        .join(QLatin1Char('\n'));
}

QString snapshot(const QList<Row>& visible, const SnapshotView& view)
{
    // Indexed by signature status, so its size has to follow the range of statuses.
    int counts[5] = {};
    qint64 workingSetTotal = 0;
    qint64 privateTotal = 0;
    QStringList rows;
    for (const Row& row : visible) {
        const ProcessSnapshot& process = row.process;
        const int status = row.signature.status;
        // Keeps a status outside the range from indexing beyond the array; such a row is left out
        // of the counts but is still summed and listed.
        if (status >= SignatureStatus::NotQueried && status <= SignatureStatus::Unknown)
            ++counts[status];
        // A negative size adds nothing: 300, -1 and 200 bytes total 500, while the row's own line
        // still formats the raw value.
        workingSetTotal += std::max<qint64>(process.workingSetBytes, 0);
        privateTotal += std::max<qint64>(process.privateBytes, 0);
        // One call fills the seven places in a single pass, so a process named "a%4" keeps its
        // name.
        rows.append(QStringLiteral("- PID %1 | PPID %2 | %3 | CPU %4 | 内存 %5 | 提交 %6 | %7")
                        .arg(QString::number(process.pid), QString::number(process.parentPid),
                             orUnknownProcess(process.name), formatCpuPercent(process.cpuPercent),
                             formatMemoryMB(process.workingSetBytes), formatMemoryMB(process.privateBytes),
                             signatureStatusLabel(status)));
        rows.append(QStringLiteral("  签名者: %1").arg(signerOrUncached(row.signature.signer)));
        rows.append(QStringLiteral("  路径: %1").arg(pathOrNoAccess(process.exePath)));
    }
    const QString search = view.searchText.trimmed();
    // Assembled last because the sums are known only after the loop.
    return QStringList{
        QStringLiteral("TamberLode 进程管理快照"),
        QStringLiteral("生成时间: %1").arg(view.time.toString(Qt::ISODate)),
        QStringLiteral("搜索条件: %1").arg(search.isEmpty() ? QStringLiteral("(无)") : search),
        QStringLiteral("签名筛选: %1")
            .arg(view.signatureFilter.isEmpty() ? QStringLiteral("全部签名") : view.signatureFilter),
        QStringLiteral("可见/总数: %1 / %2").arg(QString::number(visible.size()), QString::number(view.totalCount)),
        QStringLiteral("资源合计: 工作集 %1 · 提交 %2")
            .arg(formatTotalSize(workingSetTotal), formatTotalSize(privateTotal)),
        QStringLiteral("签名统计: 已签名 %1 · 签名无效 %2 · 未签名 %3 · 未验证 %4 · 未知 %5")
            .arg(QString::number(counts[SignatureStatus::Signed]), QString::number(counts[SignatureStatus::Invalid]),
                 QString::number(counts[SignatureStatus::Unsigned]),
                 QString::number(counts[SignatureStatus::NotQueried]),
                 QString::number(counts[SignatureStatus::Unknown])),
        QStringLiteral("可见进程:"),
        rows.join(QLatin1Char('\n')),
    }
        .join(QLatin1Char('\n'));
}

} // namespace tamberlode::processreports
