/*
 * Presents the startup items as a table of six columns, with texts, tooltips, colours and a check
 * box in the first column. data() checks the index once and hands the item to one helper per role;
 * the helpers take wording and signature state from startuptexts, so the signature cells follow
 * the cache and not the records. setData() turns a click on the check box into a signal and leaves
 * the records as they are.
 */
#include "ui/panels/startup/StartupModel.h"

#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "ui/panels/startup/StartupItemTexts.h"

#include <QBrush>
#include <QColor>

namespace tamberlode {

namespace {

QBrush brushOf(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

QString signatureToolTip(int status)
{
    switch (status) {
    case SignatureStatus::NotQueried: return QStringLiteral("未查询 — 点「验证可见行签名」触发");
    case SignatureStatus::Signed: return QStringLiteral("有效数字签名 + 证书链可信");
    case SignatureStatus::Invalid: return QStringLiteral("签名验证失败 — 可能过期/吊销/不可信 CA");
    case SignatureStatus::Unsigned: return QStringLiteral("文件无数字签名 — 来源需谨慎");
    case SignatureStatus::Unknown: return QStringLiteral("无法查询 — 路径不可读");
    default: return {};
    }
}

QString appendSignerLine(QString toolTip, const StartupItem& item)
{
    const QString signer = startuptexts::cachedSigner(item);
    if (!signer.isEmpty())
        toolTip += QStringLiteral("\n签名者: %1").arg(signer);
    return toolTip;
}

const char* signatureColor(int status)
{
    switch (status) {
    case SignatureStatus::Signed: return themeColorSuccess();
    case SignatureStatus::Invalid: return themeColorDanger();
    case SignatureStatus::Unsigned: return themeColorWarning();
    default: return themeColorTextSecondary();
    }
}

} // namespace

int StartupModel::columnCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StartupModel::data(const QModelIndex& index, int role) const
{
    // The row check matters for an index kept from a longer list; the helpers below rely on a
    // valid item.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const StartupItem& item = m_records.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return displayData(item, column);
    case Qt::ToolTipRole: return toolTipData(item, column);
    case Qt::ForegroundRole: return foregroundData(item, column);
    case Qt::CheckStateRole:
        if (column == EnabledColumn)
            return int(item.enabled ? Qt::Checked : Qt::Unchecked);
        return {};
    case Qt::TextAlignmentRole:
        if (column == EnabledColumn || column == SourceColumn || column == SignatureColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant StartupModel::displayData(const StartupItem& item, int column) const
{
    switch (column) {
    case SourceColumn: return startuptexts::sourceLabel(item);
    case NameColumn: return item.name;
    case CommandColumn: return item.command;
    // The status is looked up at each call, so a verification shows up here without new records;
    // the cell has only to be repainted.
    case SignatureColumn: return startuptexts::signatureText(startuptexts::cachedStatus(item));
    case ExeColumn: return item.exePath.isEmpty() ? QStringLiteral("—") : item.exePath;
    default: return {};
    }
}

QVariant StartupModel::toolTipData(const StartupItem& item, int column) const
{
    switch (column) {
    case EnabledColumn: return item.enabled ? QStringLiteral("已启用 — 点击禁用") : QStringLiteral("已禁用 — 点击启用");
    case SourceColumn:
        return QStringLiteral("%1\n%2").arg(startuptexts::scopeSentence(item), startuptexts::sourceLocation(item));
    case CommandColumn: return item.command;
    case SignatureColumn: {
        const int status = startuptexts::cachedStatus(item);
        const QString toolTip = signatureToolTip(status);
        // A signer is looked up only where a signature was found, whether it proved valid or not.
        if (status == SignatureStatus::Signed || status == SignatureStatus::Invalid)
            return appendSignerLine(toolTip, item);
        // A status outside the known values gives an empty variant here, not an empty string.
        if (toolTip.isEmpty())
            return {};
        return toolTip;
    }
    // Unlike the cell, which shows a dash, the tooltip of an item without a path stays empty.
    case ExeColumn: return item.exePath;
    default: return {};
    }
}

QVariant StartupModel::foregroundData(const StartupItem& item, int column) const
{
    switch (column) {
    case EnabledColumn: return brushOf(item.enabled ? themeColorSuccess() : themeColorTextSecondary());
    case SourceColumn:
        return brushOf(item.scope == StartupScopeSystem ? themeColorWarning() : themeColorTextSecondary());
    case SignatureColumn: return brushOf(signatureColor(startuptexts::cachedStatus(item)));
    default: return {};
    }
}

bool StartupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Accepts nothing but a check-state change in the first column of an existing row.
    if (!index.isValid() || index.column() != EnabledColumn || role != Qt::CheckStateRole
        || index.row() >= m_records.size())
        return false;
    const bool newEnabled = value.toInt() == Qt::Checked;
    const StartupItem& item = m_records.at(index.row());
    // Asking for the state the item already has ends here, so the page gets no request to write it
    // again.
    if (newEnabled == item.enabled)
        return false;
    // The item keeps its state: it changes when the page has called the service and reloaded.
    emit toggleEnabledRequested(index.row(), item, newEnabled);
    // True says that the request went out. There is no dataChanged, because the record still holds
    // the old state.
    return true;
}

QVariant StartupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case EnabledColumn: return QStringLiteral("启用");
    case SourceColumn: return QStringLiteral("来源");
    case NameColumn: return QStringLiteral("名称");
    case CommandColumn: return QStringLiteral("命令");
    case SignatureColumn: return QStringLiteral("签名");
    case ExeColumn: return QStringLiteral("可执行文件");
    default: return {};
    }
}

Qt::ItemFlags StartupModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Without this flag a view would draw the check box but not let the user click it.
    if (index.isValid() && index.column() == EnabledColumn)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

} // namespace tamberlode
