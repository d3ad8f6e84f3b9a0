/*
 * Turns junk categories into table cells: the free functions at the top derive text, tooltips and
 * colours, and data() picks among them by role and column. Check marks and reviews sit in two
 * lists parallel to m_records, so one row number must mean the same category in all three;
 * recordsReplaced() rebuilds them and removeById() shrinks them together. Review results arrive by
 * id, so the row is looked up at that moment. Changes to marks or rows end in checkStateChanged,
 * emitted after the lists are updated so that a slot can read counts and totals at once.
 */
#include "ui/panels/cleanup/JunkModel.h"

#include "core/DisplayFormatters.h"
#include "gui/Theme.h"
#include "scanners/JunkCategory.h"

#include <QBrush>
#include <QColor>

namespace tamberlode {

namespace {

// Left and vertically centred, as an int: what the view reads for the figure columns.
constexpr int kFigureAlignment = int(Qt::AlignLeft | Qt::AlignVCenter);

// A group number without a case of its own is still labelled, as "其他", instead of leaving the cell
// blank.
QString groupText(qint32 group)
{
    switch (group) {
    case JunkGroupSystem: return QStringLiteral("系统垃圾");
    case JunkGroupBrowser: return QStringLiteral("浏览器缓存");
    case JunkGroupDevtools: return QStringLiteral("开发工具缓存");
    default: return QStringLiteral("其他");
    }
}

// The one test behind the advice text, its tooltip and colour, the initial check marks and
// checkSafeOnly(), so these cannot disagree. Any safety value other than JunkSafetySafe counts as
// caution.
bool isSafe(const JunkItem& item)
{
    return item.safety == JunkSafetySafe;
}

QString safetyText(const JunkItem& item)
{
    return isSafe(item) ? QStringLiteral("安全删") : QStringLiteral("谨慎删");
}

QString safetyToolTip(const JunkItem& item)
{
    return isSafe(item) ? QStringLiteral("安全删: 临时/缓存/转储, 删除不影响系统与已装程序。")
                        : QStringLiteral("谨慎删: 删后可能短期影响 (更新需重下/启动略慢), 建议先点「AI 复核」确认。");
}

QBrush brush(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

// The verdict is free text: the first of these words it contains decides, so "不可删" still
// reads as deletable, and anything unknown reads as a caution.
const char* verdictColor(const QString& verdict)
{
    if (verdict.contains(QStringLiteral("可删")))
        return themeColorSuccess();
    if (verdict.contains(QStringLiteral("勿删")) || verdict.contains(QStringLiteral("保留")))
        return themeColorDanger();
    return themeColorWarning();
}

// The state is a plain int, so a value outside the enum can get here; it yields an empty variant
// and the cell stays blank.
QVariant reviewText(const JunkReview& review)
{
    switch (review.state) {
    case NotReviewed: return QStringLiteral("—");
    case Reviewing: return QStringLiteral("复核中…");
    case Reviewed: return QStringLiteral("✦ %1").arg(review.verdict);
    case ReviewFailed: return QStringLiteral("复核失败");
    default: return {};
    }
}

QVariant reviewToolTip(const JunkReview& review)
{
    switch (review.state) {
    case NotReviewed: return QStringLiteral("尚未复核 — 点「AI 复核」让 AI 给第二意见");
    case Reviewing: return QStringLiteral("AI 复核中…");
    case Reviewed:
        // The two-argument arg() fills both places in one pass. Chained calls would rescan the
        // inserted verdict, and a "%2" inside that free text would then swallow the reason.
        return review.reason.isEmpty() ? QStringLiteral("AI 复核: %1").arg(review.verdict)
                                       : QStringLiteral("AI 复核: %1 — %2").arg(review.verdict, review.reason);
    case ReviewFailed: return review.reason;
    default: return {};
    }
}

// Colour follows the verdict only in the Reviewed state; a failed request is shown in the danger
// colour whatever verdict the record still holds.
QVariant reviewForeground(const JunkReview& review)
{
    switch (review.state) {
    case NotReviewed: return brush(themeColorTextTertiary());
    case Reviewing: return brush(themeColorTextSecondary());
    case Reviewed: return brush(verdictColor(review.verdict));
    case ReviewFailed: return brush(themeColorDanger());
    default: return {};
    }
}

QVariant displayText(const JunkItem& item, const JunkReview& review, int column)
{
    switch (column) {
    case JunkModel::NameColumn: return item.name;
    case JunkModel::GroupColumn: return groupText(item.group);
    case JunkModel::DescriptionColumn: return item.description;
    case JunkModel::SizeColumn: return formatTotalSize(item.sizeBytes);
    case JunkModel::FileCountColumn: return QStringLiteral("%1 项").arg(item.fileCount);
    case JunkModel::AdviceColumn: return safetyText(item);
    case JunkModel::ReviewColumn: return reviewText(review);
    default: return {};
    }
}

QVariant toolTip(const JunkItem& item, const JunkReview& review, int column)
{
    switch (column) {
    case JunkModel::NameColumn:
    case JunkModel::DescriptionColumn: return item.description;
    case JunkModel::GroupColumn: return groupText(item.group);
    case JunkModel::SizeColumn: return QStringLiteral("可释放 %1 bytes").arg(item.sizeBytes);
    case JunkModel::FileCountColumn: return QStringLiteral("共 %1 个文件").arg(item.fileCount);
    case JunkModel::AdviceColumn: return safetyToolTip(item);
    case JunkModel::ReviewColumn: return reviewToolTip(review);
    default: return {};
    }
}

} // namespace

JunkModel::JunkModel(QObject* parent)
    : RecordListModel(parent)
{
}

JunkModel::~JunkModel() = default;

int JunkModel::columnCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent, meaning a cell, has no columns below it.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JunkModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row, so only the upper end is tested; this catches an index
    // kept from before the list became shorter.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const int row = index.row();
    const int column = index.column();
    const JunkItem& item = m_records.at(row);
    const JunkReview& review = reviewAt(row);
    switch (role) {
    case Qt::DisplayRole: return displayText(item, review, column);
    case Qt::ToolTipRole: return toolTip(item, review, column);
    // Returning a value for this role is what makes the view draw a check box, so the other
    // columns must return an empty variant.
    case Qt::CheckStateRole:
        if (column != NameColumn)
            return {};
        return isChecked(row) ? int(Qt::Checked) : int(Qt::Unchecked);
    case Qt::ForegroundRole:
        if (column == AdviceColumn)
            return brush(isSafe(item) ? themeColorSuccess() : themeColorWarning());
        if (column == ReviewColumn)
            return reviewForeground(review);
        return {};
    case Qt::TextAlignmentRole:
        // The range relies on the enum order: size, file count, advice and review are columns 3 to
        // 6. A column inserted between them would be aligned like them.
        if (column >= SizeColumn && column <= ReviewColumn)
            return kFigureAlignment;
        return {};
    case Qt::UserRole:
        // The raw byte count, for callers that need the number and not the formatted text.
        if (column == SizeColumn)
            return qint64(item.sizeBytes);
        return {};
    default: return {};
    }
}

bool JunkModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != NameColumn || index.row() < 0
        || index.row() >= m_checkFlags.size())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    bool& flag = m_checkFlags[index.row()];
    // Setting the mark a row already has succeeds without signals, so listeners do not recompute
    // for nothing.
    if (flag == checked)
        return true;
    flag = checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkStateChanged();
    return true;
}

QVariant JunkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("清理项");
    case GroupColumn: return QStringLiteral("分组");
    case DescriptionColumn: return QStringLiteral("说明");
    case SizeColumn: return QStringLiteral("可释放");
    case FileCountColumn: return QStringLiteral("文件数");
    case AdviceColumn: return QStringLiteral("建议");
    case ReviewColumn: return QStringLiteral("AI 复核");
    default: return {};
    }
}

Qt::ItemFlags JunkModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Without this flag the view would draw the box but ignore clicks on it.
    if (index.isValid() && index.column() == NameColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QString JunkModel::idAt(int row) const
{
    return rowAt(row).id;
}

bool JunkModel::isChecked(int row) const
{
    return row >= 0 && row < m_checkFlags.size() && m_checkFlags.at(row);
}

const JunkReview& JunkModel::reviewAt(int row) const
{
    // Static because the function returns a reference, which must outlive the call. Its state is
    // NotReviewed, so a row out of range reads as not yet reviewed.
    static const JunkReview none;
    return row >= 0 && row < m_reviews.size() ? m_reviews.at(row) : none;
}

// Returns copies in table order, so the result stays usable while rows are removed from the model.
QList<JunkItem> JunkModel::checkedItems() const
{
    QList<JunkItem> checked;
    for (int row = 0; row < m_records.size(); ++row) {
        if (isChecked(row))
            checked.append(m_records.at(row));
    }
    return checked;
}

int JunkModel::checkedCount() const
{
    // Counts flags without looking at the records, which is right only while both lists have the
    // same length.
    return int(m_checkFlags.count(true));
}

// Sums the checked rows only: with rows of 100, 200 and 300 bytes and the first and last checked,
// this gives 400, while totalBytes() gives 600.
qint64 JunkModel::checkedBytes() const
{
    qint64 bytes = 0;
    for (int row = 0; row < m_records.size(); ++row) {
        if (isChecked(row))
            bytes += m_records.at(row).sizeBytes;
    }
    return bytes;
}

qint64 JunkModel::totalBytes() const
{
    qint64 bytes = 0;
    for (const JunkItem& item : m_records)
        bytes += item.sizeBytes;
    return bytes;
}

void JunkModel::setAllChecked(bool checked)
{
    if (m_records.isEmpty())
        return;
    m_checkFlags.fill(checked);
    emitCheckColumnChanged();
}

void JunkModel::checkSafeOnly()
{
    if (m_records.isEmpty())
        return;
    // Overwrites each mark, so a caution row the user had checked becomes unchecked. Indexing
    // m_records by flag row needs the flags to be no longer than the records.
    for (int row = 0; row < m_checkFlags.size(); ++row)
        m_checkFlags[row] = isSafe(m_records.at(row));
    emitCheckColumnChanged();
}

// Callers must rule out an empty list first: with no rows the last row would be -1 and the range
// invalid. One signal pair covers the whole column, so listeners update once rather than per row.
void JunkModel::emitCheckColumnChanged()
{
    emit dataChanged(index(0, NameColumn), index(int(m_records.size()) - 1, NameColumn), {Qt::CheckStateRole});
    emit checkStateChanged();
}

bool JunkModel::removeById(const QString& id)
{
    const int row = indexOfId(id);
    if (row < 0)
        return false;
    // The three lists must lose the row between the begin and end calls, so that the view never
    // sees them at different lengths after the removal. Forgetting one would shift the marks or
    // reviews of the rows below onto their neighbours.
    beginRemoveRows({}, row, row);
    m_records.removeAt(row);
    if (row < m_checkFlags.size())
        m_checkFlags.removeAt(row);
    if (row < m_reviews.size())
        m_reviews.removeAt(row);
    endRemoveRows();
    // Sent even if the removed row was unchecked, because totalBytes() and the row count changed
    // as well.
    emit checkStateChanged();
    return true;
}

// A linear search, first match wins. Rows move up when one is removed, so a row number should not
// be kept in place of the id.
int JunkModel::indexOfId(const QString& id) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row).id == id)
            return row;
    }
    return -1;
}

void JunkModel::markReviewing(const QStringList& ids)
{
    for (const QString& id : ids) {
        const int row = indexOfId(id);
        if (row < 0 || row >= m_reviews.size())
            continue;
        // Replaces the whole record, so the verdict and reason of an earlier review disappear
        // while the new request runs.
        m_reviews[row] = {Reviewing, {}, {}};
        reviewChanged(row);
    }
}

void JunkModel::setReviewResult(const QString& id, const QString& verdict, const QString& reason)
{
    const int row = indexOfId(id);
    if (row < 0 || row >= m_reviews.size())
        return;
    m_reviews[row] = {Reviewed, verdict, reason};
    reviewChanged(row);
}

void JunkModel::setReviewFailed(const QString& id, const QString& message)
{
    const int row = indexOfId(id);
    if (row < 0 || row >= m_reviews.size())
        return;
    // Only state and reason change. A verdict left in the record does no harm to the display,
    // since text, tooltip and colour ignore it in ReviewFailed.
    JunkReview& review = m_reviews[row];
    review.state = ReviewFailed;
    review.reason = message;
    reviewChanged(row);
}

void JunkModel::reviewChanged(int row)
{
    const QModelIndex cell = index(row, ReviewColumn);
    // An empty role list means that any role may have changed. That is needed here, as a new state
    // alters the text, the tooltip and the colour together.
    emit dataChanged(cell, cell, {});
}

// Rebuilds both parallel lists from the new m_records; marks and reviews of the previous list are
// not carried over, even where an id occurs again. It emits nothing itself, leaving the notice to
// recordsReset().
void JunkModel::recordsReplaced()
{
    m_checkFlags.clear();
    m_reviews.clear();
    m_reviews.resize(m_records.size());
    m_checkFlags.reserve(m_records.size());
    // as_const keeps the loop from detaching the implicitly shared list, which could copy every
    // item just to read it.
    for (const JunkItem& item : std::as_const(m_records))
        m_checkFlags.append(isSafe(item));
}

void JunkModel::recordsReset()
{
    emit checkStateChanged();
}

} // namespace tamberlode
