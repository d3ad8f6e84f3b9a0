/*
 * Gives the view the text, sort value, tooltip, colour and icon of each process. data() picks the
 * record by row and sends the role to one small function per kind of answer, each of which
 * switches on the column. The signature column is looked up in the shared signature cache by
 * executable path at the time of the call, so whoever changes that cache must announce the change
 * to the view. Icons are loaded on first request and kept in the model.
 */
#include "ui/panels/processes/ProcessExplorerModel.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "services/SignatureService.h"

#include <QBrush>
#include <QColor>
#include <QFileIconProvider>
#include <QFileInfo>

namespace tamberlode {

namespace {

// One cache key for the processes without a path, so that they share a single icon lookup.
const QString kGenericIconKey = QStringLiteral("__generic__");

// One provider for every model: creating it loads the platform's icon machinery.
QFileIconProvider& iconProvider()
{
    // Created at the first call and not at program start, since icon work needs the application
    // object to exist.
    static QFileIconProvider provider;
    return provider;
}

QBrush brush(const char* token)
{
    return QBrush(QColor(QLatin1String(token)));
}

QString headerText(int section)
{
    switch (section) {
    case ProcessExplorerModel::NameColumn: return QStringLiteral("进程名");
    case ProcessExplorerModel::PidColumn: return QStringLiteral("PID");
    case ProcessExplorerModel::CpuColumn: return QStringLiteral("CPU%");
    case ProcessExplorerModel::MemoryColumn: return QStringLiteral("内存");
    case ProcessExplorerModel::CommitColumn: return QStringLiteral("提交内存");
    case ProcessExplorerModel::SignatureColumn: return QStringLiteral("签名");
    case ProcessExplorerModel::PathColumn: return QStringLiteral("可执行路径");
    default: return {};
    }
}

// The signer is taken from the cache as it is. While none is known there, the tooltip keeps its
// single line.
QString withSignerLine(const QString& text, const QString& exePath)
{
    const QString signer = SignatureService::instance().cachedSigner(exePath);
    return signer.isEmpty() ? text : text + QStringLiteral("\n签名者: %1").arg(signer);
}

QString signatureToolTip(int status, const QString& exePath)
{
    switch (status) {
    case SignatureStatus::NotQueried: return QStringLiteral("未查询 — 点击「验证可见行签名」按钮触发");
    case SignatureStatus::Signed: return withSignerLine(QStringLiteral("有效数字签名 + 证书链可信"), exePath);
    case SignatureStatus::Invalid:
        return withSignerLine(QStringLiteral("签名存在但验证失败 — 可能过期 / 吊销 / 不可信 CA"), exePath);
    case SignatureStatus::Unsigned: return QStringLiteral("文件无数字签名");
    default: return QStringLiteral("无法查询 — 受保护进程 / 路径不可读");
    }
}

const char* signatureColor(int status)
{
    switch (status) {
    case SignatureStatus::Signed: return themeColorSuccess();
    case SignatureStatus::Invalid: return themeColorDanger();
    case SignatureStatus::Unsigned: return themeColorWarning();
    // A file not yet checked and one that cannot be checked share the neutral colour; neither says
    // anything about the signature.
    default: return themeColorTextSecondary();
    }
}

QVariant displayText(const ProcessSnapshot& process, int column)
{
    switch (column) {
    case ProcessExplorerModel::NameColumn: return process.name;
    case ProcessExplorerModel::PidColumn: return process.pid;
    case ProcessExplorerModel::CpuColumn: return formatCpuPercent(process.cpuPercent);
    case ProcessExplorerModel::MemoryColumn: return formatMemoryMB(process.workingSetBytes);
    case ProcessExplorerModel::CommitColumn: return formatMemoryMB(process.privateBytes);
    case ProcessExplorerModel::SignatureColumn:
        // An empty path is looked up like any other, so the label is whatever the cache answers
        // for it.
        return signatureStatusLabel(SignatureService::instance().cachedStatus(process.exePath));
    case ProcessExplorerModel::PathColumn: return process.exePath.isEmpty() ? QStringLiteral("—") : process.exePath;
    default: return {};
    }
}

// Raw numbers, so that the proxy sorts numerically; name and path sort by their text.
QVariant sortValue(const ProcessSnapshot& process, int column)
{
    switch (column) {
    case ProcessExplorerModel::NameColumn: return process.name;
    case ProcessExplorerModel::PidColumn: return process.pid;
    case ProcessExplorerModel::CpuColumn: return process.cpuPercent;
    case ProcessExplorerModel::MemoryColumn: return process.workingSetBytes;
    case ProcessExplorerModel::CommitColumn: return process.privateBytes;
    // Sorts by the numeric status code, so files with the same verdict stand together, whatever
    // their labels say.
    case ProcessExplorerModel::SignatureColumn: return SignatureService::instance().cachedStatus(process.exePath);
    case ProcessExplorerModel::PathColumn: return process.exePath;
    default: return {};
    }
}

QVariant toolTip(const ProcessSnapshot& process, int column)
{
    switch (column) {
    case ProcessExplorerModel::CpuColumn:
        // A negative percentage means that there is no reading yet or none can be had; the tooltip
        // explains it. A real 0 gets no tooltip.
        if (process.cpuPercent < 0)
            return QStringLiteral("采样建立中 / 受保护进程 — 采样刷新后更新");
        return {};
    case ProcessExplorerModel::CommitColumn:
        return QStringLiteral("提交内存(PrivateUsage) — 该进程已向系统申请、获得承诺的私有虚拟内存。\n"
                              "按此列排序可看谁「承诺」占用最多。注意: 这是承诺量, 非物理占用, 也无法「清理」——"
                              "要降低只能关掉该进程或等它自己释放。");
    case ProcessExplorerModel::SignatureColumn:
        return signatureToolTip(SignatureService::instance().cachedStatus(process.exePath), process.exePath);
    case ProcessExplorerModel::PathColumn:
        return process.exePath.isEmpty() ? QStringLiteral("受保护进程 / 无权限读取可执行路径") : process.exePath;
    default: return {};
    }
}

// The thresholds compare the unrounded value: 9.99 stays uncoloured although it reads "10.0%".
QVariant foreground(const ProcessSnapshot& process, int column)
{
    if (column == ProcessExplorerModel::CpuColumn) {
        // The higher limit must be tested first: 45 is also above 10 and would otherwise get the
        // warning colour. So 45 is danger, 12 is warning, and 3 or a negative value has no colour.
        if (process.cpuPercent >= 30)
            return brush(themeColorDanger());
        if (process.cpuPercent >= 10)
            return brush(themeColorWarning());
        return {};
    }
    if (column == ProcessExplorerModel::SignatureColumn)
        return brush(signatureColor(SignatureService::instance().cachedStatus(process.exePath)));
    return {};
}

} // namespace

ProcessExplorerModel::ProcessExplorerModel(QObject* parent)
    : RecordListModel(parent)
{
}

int ProcessExplorerModel::columnCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and a row has no children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProcessExplorerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return headerText(section);
}

QVariant ProcessExplorerModel::data(const QModelIndex& index, int role) const
{
    // An index of the proxy has a row too, but a row in the sorted and filtered order. Accepting
    // it would show another process's data, so callers must map to the source first.
    if (!index.isValid() || index.model() != this || index.row() >= m_records.size() || index.column() >= ColumnCount)
        return {};
    const ProcessSnapshot& process = m_records.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return displayText(process, column);
    // Both branches are wrapped so that the conditional has one type; the other columns answer
    // with an empty variant, which means no icon.
    case Qt::DecorationRole: return column == NameColumn ? QVariant(iconFor(process)) : QVariant();
    // Both roles hand out the raw value, so a proxy may sort by either and 9 comes before 80.
    case Qt::EditRole:
    case Qt::UserRole: return sortValue(process, column);
    case Qt::ToolTipRole: return toolTip(process, column);
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: return foreground(process, column);
    default: return {};
    }
}

// Looks in the cache first and loads an icon just once per path. The method is const for its
// callers although it fills the mutable cache.
QIcon ProcessExplorerModel::iconFor(const ProcessSnapshot& process) const
{
    const QString& key = process.exePath.isEmpty() ? kGenericIconKey : process.exePath;
    const auto cached = m_iconCache.constFind(key);
    if (cached != m_iconCache.constEnd())
        return *cached;
    QIcon icon;
    if (!process.exePath.isEmpty())
        icon = iconProvider().icon(QFileInfo(process.exePath));
    // A process without a path, or one whose file yields no icon, gets the general file icon. It
    // is stored as well, so a failed lookup is not repeated at each repaint.
    if (icon.isNull())
        icon = iconProvider().icon(QAbstractFileIconProvider::File);
    m_iconCache.insert(key, icon);
    return icon;
}

} // namespace tamberlode
