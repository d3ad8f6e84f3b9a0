/*
 * Judges large files by path and presents them as table cells. largeFileAdvice() sorts a path into
 * one of three levels, and small helpers turn that level into a label, an explanation and a
 * colour. data() selects by column first and then by role, computing what it returns from the
 * record on each call, so the model keeps no derived state that could go stale.
 */
#include "ui/panels/cleanup/LargeFileModel.h"

#include "core/DisplayFormatters.h"
#include "gui/Theme.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>

namespace tamberlode {

namespace {

// 1 GiB, or 1,073,741,824 bytes; the danger limit is five times that, 5,368,709,120, which needs
// the 64-bit type.
constexpr qint64 kWarningBytes = 1024LL * 1024 * 1024;
constexpr qint64 kDangerBytes = 5 * kWarningBytes;
constexpr int kLeftCentred = Qt::AlignLeft | Qt::AlignVCenter;

// Caution leaves the switch and shares the final return with any value outside the enum. The
// explanation and colour helpers do the same, so all three fall back to caution together.
QString adviceLabel(LargeFileAdvice advice)
{
    switch (advice) {
    case LargeFileAdvice::Safe: return QStringLiteral("安全删");
    case LargeFileAdvice::NotRecommended: return QStringLiteral("不建议");
    case LargeFileAdvice::Caution: break;
    }
    return QStringLiteral("谨慎删");
}

QString adviceExplanation(LargeFileAdvice advice)
{
    switch (advice) {
    case LargeFileAdvice::Safe:
        return QStringLiteral("安全删: 下载、缓存、临时文件或安装包特征明显,仍建议确认不再需要。");
    case LargeFileAdvice::NotRecommended:
        return QStringLiteral("不建议: 位于系统关键目录或属于 pagefile/hiberfil/swapfile 等系统文件。");
    case LargeFileAdvice::Caution: break;
    }
    return QStringLiteral("谨慎删: 未命中明确缓存/临时目录,建议先打开文件位置确认用途。");
}

const char* adviceColor(LargeFileAdvice advice)
{
    switch (advice) {
    case LargeFileAdvice::Safe: return themeColorSuccess();
    case LargeFileAdvice::NotRecommended: return themeColorDanger();
    case LargeFileAdvice::Caution: break;
    }
    return themeColorWarning();
}

// Both limits are inclusive and the larger is tested first, otherwise 6 GiB would stop at the
// warning colour. Below 1 GiB the empty variant leaves the view its default text colour.
QVariant sizeForeground(qint64 bytes)
{
    if (bytes >= kDangerBytes)
        return QBrush(QColor(themeColorDanger()));
    if (bytes >= kWarningBytes)
        return QBrush(QColor(themeColorWarning()));
    return {};
}

QString ageText(const QDateTime& modified)
{
    if (!modified.isValid())
        return QStringLiteral("修改时间不可用");
    // Calendar days, not 24-hour spans: an hour ago across midnight is one day ago.
    const qint64 days = modified.daysTo(QDateTime::currentDateTime());
    // Only a positive count is written as days ago; zero, and a negative count from a time in the
    // future, both read as today.
    const QString age = days > 0 ? QStringLiteral("%1 天前修改").arg(days) : QStringLiteral("今天修改");
    return QStringLiteral("%1\n%2").arg(modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), age);
}

// Matches anywhere in the text and is case-sensitive, so callers pass lower-case text and
// lower-case parts.
bool containsAny(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Compares whole words, so a suffix "logx" does not count as "log".
bool equalsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text == QLatin1String(word))
            return true;
    }
    return false;
}

} // namespace

// Expects forward slashes, as the patterns are written with them. "D:/Downloads/film.mkv" is Safe
// through its folder, "D:/Videos/disc.iso" through its suffix, and "D:/Videos/film.mkv" matches
// nothing and stays at Caution.
LargeFileAdvice largeFileAdvice(const LargeFileItem& item)
{
    const QString path = item.path.toLower();
    const QString name = fileNameOfSlashPath(item.path).toLower();
    // The part after the last dot only: "a.tar.gz" gives "gz", which is not in the list below.
    const QString suffix = QFileInfo(item.path).suffix().toLower();
    // The system folders and files are checked first: an installer package under
    // Windows/Installer is still needed by the system, whatever its suffix says.
    if (containsAny(path, {"/windows/installer", "/windows/system32"})
        || equalsAny(name, {"pagefile.sys", "hiberfil.sys", "swapfile.sys"}))
        return LargeFileAdvice::NotRecommended;
    // The closing slash makes a pattern match a complete folder name: "/temp/" does not match
    // "/templates/". "/mediacache" has none, so longer names that begin with it match too.
    if (containsAny(path, {"/downloads/", "/temp/", "/tmp/", "/cache/", "/mediacache", "/node_modules/"})
        || equalsAny(suffix, {"iso", "dmg", "msi", "zip", "7z", "rar", "log", "tmp"}))
        return LargeFileAdvice::Safe;
    return LargeFileAdvice::Caution;
}

QString largeFileAdviceLabel(const LargeFileItem& item)
{
    return adviceLabel(largeFileAdvice(item));
}

QString formatFileSize(qint64 bytes)
{
    return bytes <= 0 ? QStringLiteral("—") : formatTotalSize(bytes);
}

LargeFileModel::LargeFileModel(QObject* parent)
    : FileListModel(parent)
{
}

LargeFileModel::~LargeFileModel() = default;

int LargeFileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LargeFileModel::data(const QModelIndex& index, int role) const
{
    // Must come before the record is fetched, since at() requires a row inside the list.
    if (!holdsCell(index, ColumnCount))
        return {};
    const LargeFileItem& item = m_records.at(index.row());
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::UserRole)
            return fileNameOfSlashPath(item.path);
        break;
    case SizeColumn:
        switch (role) {
        case Qt::DisplayRole: return formatFileSize(item.sizeBytes);
        case Qt::ToolTipRole: return QStringLiteral("%1 bytes").arg(item.sizeBytes);
        case Qt::ForegroundRole: return sizeForeground(item.sizeBytes);
        case Qt::TextAlignmentRole: return kLeftCentred;
        // Sorting uses the number because the formatted text would order by characters, placing
        // "10" before "9".
        case Qt::UserRole: return item.sizeBytes;
        }
        break;
    case ModifiedColumn:
        switch (role) {
        case Qt::DisplayRole:
            // An invalid time leaves the cell empty; the tooltip then says that the time is
            // unavailable.
            return item.modified.isValid() ? item.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        case Qt::ToolTipRole: return ageText(item.modified);
        case Qt::UserRole: return item.modified;
        }
        break;
    // The braces give the local variable its own scope; without them the jump to the next case
    // label would cross its initialisation, which C++ rejects.
    case AdviceColumn: {
        const LargeFileAdvice advice = largeFileAdvice(item);
        switch (role) {
        case Qt::DisplayRole: return adviceLabel(advice);
        case Qt::ToolTipRole: return adviceExplanation(advice);
        case Qt::ForegroundRole: return QBrush(QColor(adviceColor(advice)));
        case Qt::TextAlignmentRole: return kLeftCentred;
        // The enum values are the sort order: Safe 0, Caution 1, NotRecommended 2. Renumbering
        // them would reorder the table.
        case Qt::UserRole: return int(advice);
        }
        break;
    }
    case PathColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::UserRole)
            return item.path;
        break;
    }
    // Roles that a column does not handle break out of their switch and end here, which tells the
    // view to use its defaults.
    return {};
}

QVariant LargeFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("文件名");
    case SizeColumn: return QStringLiteral("大小");
    case ModifiedColumn: return QStringLiteral("修改时间");
    case AdviceColumn: return QStringLiteral("建议");
    case PathColumn: return QStringLiteral("完整路径");
    }
    return {};
}

} // namespace tamberlode
