/*
 * Turns uninstall entries into table cells and keeps an AI review state beside each row. The local
 * advice comes from one keyword rule, computed afresh on each call; its label, colour, tooltip and
 * the system-component test all derive from it, so a change to the rule moves them together.
 * Review updates arrive by entry id: the id is resolved to a row, the state is changed and that
 * one cell is reported as changed. Reviews and records are matched by row number.
 */
#include "ui/panels/software/UninstallModel.h"

#include "core/DisplayFormatters.h"
#include "gui/Theme.h"

#include <QBrush>
#include <QColor>

#include <limits>

namespace tamberlode {

namespace {

constexpr qint64 kDangerSizeKb = 0xFFFFF; // above: at least 1 GiB
constexpr qint64 kWarningSizeKb = 102400; // from here: 100 MiB

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QBrush brush(const char* color)
{
    return QBrush(QColor(QLatin1String(color)));
}

// The search is case-sensitive, so callers pass lower-cased text. The words are decoded as UTF-8
// because one of them is Chinese, and they match anywhere in the text, not as whole words.
bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

QString adviceToolTip(int level)
{
    switch (level) {
    case AdviceUninstallable:
        return QStringLiteral("可卸载: 用户级条目、工具栏/助手/更新器或旧版本特征明显,仍建议确认不再使用。");
    case AdviceNotRecommended:
        return QStringLiteral("不建议: 可能属于 Microsoft/Windows/驱动/运行库或系统路径,不建议直接卸载。");
    default: return QStringLiteral("谨慎: 缺少卸载命令或来源不明确,建议先确认发布者和安装目录。");
    }
}

// 1048576 KB is danger, 1048575 and 102400 are warning, and 102399 returns an invalid variant,
// which leaves the view's own text colour.
QVariant sizeColor(qint64 sizeKb)
{
    if (sizeKb > kDangerSizeKb)
        return brush(themeColorDanger());
    if (sizeKb >= kWarningSizeKb)
        return brush(themeColorWarning());
    return {};
}

QString reviewText(const ReviewState& review)
{
    switch (review.status) {
    case ReviewState::Pending: return QStringLiteral("复核中…");
    case ReviewState::Answered: return QStringLiteral("✦ %1").arg(review.verdict);
    case ReviewState::Failed: return QStringLiteral("复核失败");
    default: return QStringLiteral("—");
    }
}

QString reviewToolTip(const ReviewState& review)
{
    switch (review.status) {
    case ReviewState::Pending: return QStringLiteral("AI 复核中…");
    case ReviewState::Answered:
        // Both texts go into one arg call, which fills the markers in a single pass; chained calls
        // would also replace a "%2" that the AI wrote into its verdict.
        return review.reason.isEmpty() ? QStringLiteral("AI 复核: %1").arg(review.verdict)
                                       : QStringLiteral("AI 复核: %1 — %2").arg(review.verdict, review.reason);
    case ReviewState::Failed: return review.reason;
    default: return QStringLiteral("尚未复核 — 点「AI 复核」让 AI 给第二意见");
    }
}

const char* reviewColor(const ReviewState& review)
{
    switch (review.status) {
    case ReviewState::Pending: return themeColorTextSecondary();
    case ReviewState::Failed: return themeColorDanger();
    case ReviewState::Answered:
        // The verdict is free text, so keywords pick the colour and the first match wins. Text
        // with none of them, such as "谨慎", gets the warning colour.
        if (review.verdict.contains(QStringLiteral("可卸")))
            return themeColorSuccess();
        if (review.verdict.contains(QStringLiteral("勿动")) || review.verdict.contains(QStringLiteral("保留")))
            return themeColorDanger();
        return themeColorWarning();
    default: return themeColorTextTertiary();
    }
}

QString displayText(const UninstallEntry& entry, const ReviewState& review, int column)
{
    switch (column) {
    case UninstallModel::NameColumn: return entry.displayName;
    case UninstallModel::VersionColumn: return orDash(entry.displayVersion);
    case UninstallModel::PublisherColumn: return orDash(entry.publisher);
    case UninstallModel::SizeColumn: return formatSizeKbOrDash(entry.sizeKb);
    case UninstallModel::AdviceColumn: return adviceLabel(entry);
    case UninstallModel::ReviewColumn: return reviewText(review);
    case UninstallModel::LocationColumn: return orDash(entry.installLocation);
    }
    return {};
}

QVariant toolTip(const UninstallEntry& entry, const ReviewState& review, int column)
{
    switch (column) {
    case UninstallModel::NameColumn:
        return QStringLiteral("%1 · %2").arg(uninstallSourceLabel(entry.source), entry.keyName);
    case UninstallModel::AdviceColumn: return adviceToolTip(uninstallAdvice(entry));
    case UninstallModel::ReviewColumn: return reviewToolTip(review);
    case UninstallModel::LocationColumn: return entry.installLocation;
    }
    return {};
}

QVariant foreground(const UninstallEntry& entry, const ReviewState& review, int column)
{
    switch (column) {
    case UninstallModel::SizeColumn: return sizeColor(entry.sizeKb);
    case UninstallModel::AdviceColumn: return brush(uninstallAdviceColor(uninstallAdvice(entry)));
    case UninstallModel::ReviewColumn: return brush(reviewColor(review));
    }
    return {};
}

} // namespace

// Without a key name the display name stands in, so an empty key and the name "Foo" give "Foo".
// Reviews are matched by this text, so it must come out the same when a request is built and when
// its answer is stored.
QString entryId(const UninstallEntry& entry)
{
    return entry.keyName.isEmpty() ? entry.displayName : entry.keyName;
}

// The first matching test decides. A per-user entry from "Microsoft Corporation" is not
// recommended, although its source alone would make it uninstallable. A machine-wide "Foo Helper"
// from another publisher, with a command and outside the Windows folder, is uninstallable; the
// same entry named "Foo" ends at caution.
int uninstallAdvice(const UninstallEntry& entry)
{
    const QString name = entry.displayName.toLower();
    const QString publisher = entry.publisher.toLower();
    const QString location = entry.installLocation.toLower();
    // System components first: they decide whatever else the entry says.
    if (publisher.contains(QStringLiteral("microsoft")))
        return AdviceNotRecommended;
    if (containsAny(name, {"windows", "driver", "runtime", "redistributable"}))
        return AdviceNotRecommended;
    // The separators on both sides ask for a whole folder name with a path after it:
    // "c:\windows\foo" matches, "c:\windowsapps" does not.
    if (location.contains(QStringLiteral("/windows/")) || location.contains(QStringLiteral("\\windows\\")))
        return AdviceNotRecommended;
    // Without a command there is nothing to run, so even a per-user entry needs a look first.
    if (entry.uninstallString.trimmed().isEmpty())
        return AdviceCaution;
    if (entry.source == UninstallUser)
        return AdviceUninstallable;
    if (containsAny(name, {"toolbar", "helper", "updater", "旧版本", "old"}))
        return AdviceUninstallable;
    return AdviceCaution;
}

// The filter proxy compares this text with the item data of the advice combo box, so a changed
// label must change there too.
QString adviceLabel(const UninstallEntry& entry)
{
    switch (uninstallAdvice(entry)) {
    case AdviceUninstallable: return QStringLiteral("可卸载");
    case AdviceNotRecommended: return QStringLiteral("不建议");
    default: return QStringLiteral("谨慎");
    }
}

const char* uninstallAdviceColor(int level)
{
    switch (level) {
    case AdviceUninstallable: return themeColorSuccess();
    case AdviceNotRecommended: return themeColorDanger();
    default: return themeColorWarning();
    }
}

bool isSystemComponent(const UninstallEntry& entry)
{
    return uninstallAdvice(entry) == AdviceNotRecommended;
}

QString uninstallSourceLabel(qint32 source)
{
    switch (source) {
    case UninstallMachine64: return QStringLiteral("系统 64");
    case UninstallMachine32: return QStringLiteral("系统 32");
    case UninstallUser: return QStringLiteral("用户");
    }
    return {};
}

QString formatSizeKb(qint64 kilobytes)
{
    // Saturates instead of overflowing for a size no disk holds.
    constexpr qint64 largest = std::numeric_limits<qint64>::max() / 1024;
    // The cap is 9007199254740991 KB; times 1024 it gives 9223372036854774784, still within
    // qint64.
    return formatTotalSize(qMin(kilobytes, largest) * 1024);
}

QString formatSizeKbOrDash(qint64 kilobytes)
{
    return kilobytes <= 0 ? QStringLiteral("—") : formatSizeKb(kilobytes);
}

UninstallModel::UninstallModel(QObject* parent)
    : RecordListModel(parent)
{
}

int UninstallModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UninstallModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return {};
    const UninstallEntry& entry = m_records.at(index.row());
    const ReviewState review = reviewAt(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return displayText(entry, review, column);
    case Qt::ToolTipRole: return toolTip(entry, review, column);
    case Qt::ForegroundRole: return foreground(entry, review, column);
    case Qt::TextAlignmentRole:
        if (column == SizeColumn || column == AdviceColumn || column == ReviewColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    // The raw KB number, for sorting. As text "900 MB" would come after "1.00 GB"; as numbers
    // 921600 is below 1048576.
    case Qt::UserRole:
        if (column == SizeColumn)
            return entry.sizeKb;
        return {};
    }
    return {};
}

QVariant UninstallModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Positions follow the Column enum, so a column moved or added there needs the same change
    // here.
    static const QStringList headers{QStringLiteral("软件名称"), QStringLiteral("版本"), QStringLiteral("发布者"),
                                     QStringLiteral("大小"),     QStringLiteral("建议"), QStringLiteral("AI 复核"),
                                     QStringLiteral("安装路径")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return {};
    return headers.at(section);
}

int UninstallModel::rowOfId(const QString& id) const
{
    // When two records share an id, the first row gets the review.
    for (int row = 0; row < m_records.size(); ++row) {
        if (entryId(m_records.at(row)) == id)
            return row;
    }
    return -1;
}

ReviewState UninstallModel::reviewAt(int row) const
{
    // value() gives a default state, NotReviewed, for a row past the end, so the review list may
    // be shorter than the record list.
    return m_reviews.value(row);
}

void UninstallModel::setReviewPending(const QStringList& ids)
{
    for (const QString& id : ids) {
        int row = -1;
        // Ids without a row are skipped. For the others the old verdict and reason are cleared
        // along with the status.
        if (ReviewState* review = reviewOf(id, &row)) {
            *review = ReviewState{ReviewState::Pending, {}, {}};
            notifyReviewChanged(row);
        }
    }
}

void UninstallModel::setReviewFailed(const QString& id, const QString& message)
{
    int row = -1;
    if (ReviewState* review = reviewOf(id, &row)) {
        // An earlier verdict stays stored, but the failed state does not display it.
        review->status = ReviewState::Failed;
        review->reason = message;
        notifyReviewChanged(row);
    }
}

void UninstallModel::setReviewVerdict(const QString& id, const QString& verdict, const QString& reason)
{
    int row = -1;
    if (ReviewState* review = reviewOf(id, &row)) {
        *review = ReviewState{ReviewState::Answered, verdict, reason};
        notifyReviewChanged(row);
    }
}

// The pointer leads into m_reviews and holds only until that list is resized or replaced, so
// callers use it at once. `row` is set to -1 when the id is unknown.
ReviewState* UninstallModel::reviewOf(const QString& id, int* row)
{
    *row = rowOfId(id);
    if (*row < 0)
        return nullptr;
    // Grows the list to one state per record before it is indexed; states already stored keep
    // their rows.
    if (m_reviews.size() < m_records.size())
        m_reviews.resize(m_records.size());
    return &m_reviews[*row];
}

void UninstallModel::notifyReviewChanged(int row)
{
    const QModelIndex cell = index(row, ReviewColumn);
    // Without a role list the signal covers all roles, so text, tooltip and colour are read again.
    emit dataChanged(cell, cell);
}

void UninstallModel::recordsReplaced()
{
    // A new list drops every review.
    m_reviews = QList<ReviewState>(m_records.size());
}

} // namespace tamberlode
