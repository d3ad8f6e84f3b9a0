/*
 * Turns JSON arguments into a search for large files, junk measuring and cleaning, signature
 * checks and the closing of file handles, and the results into JSON answers. The two operations
 * that change something first gather what they would affect, show it in a consent request and act
 * only afterwards; the clean also confirms its targets again after that wait. Plans and counts
 * live in local values for one call, while the services behind them are shared singletons. Bad
 * input and failed operations leave through fail(), so the code after such a check can count on it
 * having passed.
 */
#include "mcp/tools/FileTools.h"

#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "mcp/McpToolSupport.h"
#include "platform/FileTreeWalker.h"
#include "platform/Platform.h"
#include "scanners/JunkCategories.h"
#include "scanners/JunkMeasurement.h"
#include "scanners/LargestItems.h"
#include "services/FileUnlockService.h"
#include "services/ProcessService.h"
#include "services/SignatureService.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <vector>

namespace tamberlode {

using namespace mcptool;

namespace {

// 50 times 2^20 bytes.
constexpr qint64 kDefaultMinSizeBytes = 52428800;
constexpr int kDefaultMaxResults = 50;
constexpr int kLargeFileProgressEvery = 500;
constexpr int kSignatureProgressEvery = 20;
constexpr int kSamplePathCount = 5;

// A megabyte figure as clients read it: one decimal, as if formatted with one decimal and
// read back. In whole tenths that is the exact quotient rounded half up, as the formatting
// rounds, and dividing the tenths by ten gives the double nearest the decimal, as reading
// it back does; answers with many files need it without a text per file.
double megabytes(qint64 bytes)
{
    constexpr qint64 kExactLimit = qint64(1) << 53; // beyond it the double of the byte count is rounded
    if (bytes < 0 || bytes > kExactLimit)
        return megabyteFigure(bytes).toDouble();
    // Adding 2^19, half the divisor 2^20, makes the shift round half up: 1310720 bytes are 1.25
    // MB, 13107200 + 524288 = 13631488, and shifted by 20 that is 13 tenths, so 1.3. Within the
    // limit above the product stays under 2^57 and cannot overflow.
    const qint64 tenths = (bytes * 10 + (qint64(1) << 19)) >> 20;
    return double(tenths) / 10;
}

// --- find_large_files ---

struct LargeFile {
    qint64 size = 0;
    QString path;
};

QString rootArgument(const QJsonObject& arguments)
{
    const QJsonValue root = arguments.value(QLatin1String("root_path"));
    // A missing or non-string root_path selects the home folder; a string is used as given, and
    // the handler tests whether it is a folder.
    return root.isString() ? root.toString() : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

qint64 minSizeArgument(const QJsonObject& arguments)
{
    const qint64 minSize = integerArgument(arguments, QStringLiteral("min_size_bytes"));
    // Zero and negative values select the default as well, so the lowest threshold a client can
    // set is 1 byte.
    return minSize > 0 ? minSize : kDefaultMinSizeBytes;
}

// A negative limit means no results.
int maxResultsArgument(const QJsonObject& arguments)
{
    // toInt falls back to the default for a missing value and also for a number that is not whole:
    // 2.5 gives 50, not 2.
    return std::max(arguments.value(QLatin1String("max_results")).toInt(kDefaultMaxResults), 0);
}

// The answer's members in the order of the object they make, sorted by key. Written
// straight into the answer: an object per file would cost more than the walk finding them.
void writeLargeFilesAnswer(JsonTextWriter& writer, const std::vector<LargeFile>& files, const QString& root,
                           qint64 minSize, qint64 scanned, int unreadableFolders)
{
    writer.key(u"files");
    writer.beginArray();
    for (const LargeFile& file : files) {
        writer.beginObject();
        writer.key(u"path");
        writer.string(file.path);
        writer.key(u"size_bytes");
        writer.integer(file.size);
        writer.key(u"size_mb");
        writer.number(megabytes(file.size));
        writer.end();
    }
    writer.end();
    writer.key(u"hit_count");
    // Counts the files written above, which the result limit may have cut down, not all files that
    // reach the minimum size.
    writer.integer(qint64(files.size()));
    writer.key(u"min_size_bytes");
    writer.integer(minSize);
    writer.key(u"root_path");
    writer.string(root);
    writer.key(u"scanned_files");
    writer.integer(scanned);
    // Folders the walk could not read: the files below them are not in the answer.
    writer.key(u"unreadable_folders");
    writer.integer(unreadableFolders);
}

// --- scan_junk and clean_junk ---

QString groupName(qint32 group)
{
    switch (group) {
    case JunkGroupSystem: return QStringLiteral("system");
    case JunkGroupBrowser: return QStringLiteral("browser");
    // Every other group value ends up here, so a new group needs its own case or it is reported as
    // devtools.
    default: return QStringLiteral("devtools");
    }
}

QString safetyName(qint32 safety)
{
    // Only the one value is reported as safe; an unfamiliar one falls on the side of caution.
    return safety == JunkSafetySafe ? QStringLiteral("safe") : QStringLiteral("caution");
}

// The scan and the clean share this test, so a category the scan leaves out for lack of files is
// not planned for cleaning either. Paths are required besides the count because they are what the
// clean passes on as its targets.
bool holdsFiles(const JunkItem& item)
{
    return item.fileCount != 0 && !item.samplePaths.isEmpty();
}

QJsonObject scannedEntry(const JunkItem& item)
{
    return QJsonObject{
        {"category_id", item.id},
        {"category_name", item.name},
        {"group", groupName(item.group)},
        {"description", item.description},
        {"safety", safetyName(item.safety)},
        {"size_bytes", item.sizeBytes},
        {"size_mb", megabytes(item.sizeBytes)},
        {"file_count", item.fileCount},
        {"sample_paths", QJsonArray::fromStringList(item.samplePaths.mid(0, kSamplePathCount))},
    };
}

QString cleanSizeText(qint64 bytes)
{
    return formatTotalSize(bytes);
}

// An empty list is an error instead of meaning every category. The set removes duplicates and ids
// are trimmed, so " a" and "a" select the same category once; should only blanks be given, the
// empty set matches nothing in planClean.
QSet<QString> wantedCategoryIds(const QJsonObject& arguments)
{
    const QStringList ids = textListArgument(arguments, QStringLiteral("category_ids"));
    if (ids.isEmpty())
        fail(QStringLiteral("参数 category_ids 不能为空 — 先用 scan_junk 拿 category_id"));
    QSet<QString> wanted;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            wanted.insert(trimmed);
    }
    return wanted;
}

// What a clean of the wanted categories will move, measured before the user is asked.
struct CleanPlan {
    QList<JunkCleanTarget> targets; // the categories to clean, as they were measured
    // The sums cover the targets only, not the skipped categories, and are the figures the user is
    // asked about.
    qint64 bytes = 0;
    qint64 fileCount = 0;
    // Categories held back by running processes, each with its reason. A category without files
    // and an unknown id leave no trace here.
    QJsonArray skipped;
    QStringList summaryLines;

    // Skipped categories do not count: a plan that holds nothing else is still empty, and the user
    // is not asked.
    bool isEmpty() const { return targets.isEmpty(); }
};

void addToPlan(CleanPlan& plan, const JunkCategory& category, const QStringList& baseFolders, const JunkItem& item)
{
    // All paths of the item go into the target, not just the first five that the scan answer
    // shows.
    plan.targets.append({category, baseFolders, item.samplePaths, item.sizeBytes, item.fileCount});
    plan.bytes += item.sizeBytes;
    plan.fileCount += item.fileCount;
    plan.summaryLines.append(QStringLiteral("  - %1 (%2, %3 项)")
                                 .arg(item.name, cleanSizeText(item.sizeBytes), QString::number(item.fileCount)));
}

// Walks the category table and not the wanted ids, so targets come in table order and an id that
// matches no category is ignored.
CleanPlan planClean(const QSet<QString>& wanted)
{
    CleanPlan plan;
    for (const JunkCategory& category : junkCategories()) {
        if (!wanted.contains(category.id))
            continue;
        // Asked before measuring, so a blocked category costs no measurement and appears as
        // skipped even if it holds no files.
        const QStringList blockers = junkRunningBlockers(category.blockingProcesses);
        if (!blockers.isEmpty()) {
            plan.skipped.append(QJsonObject{
                {"category_id", category.id},
                {"reason", QStringLiteral("进程运行中, 请先关闭: %1").arg(blockers.join(QStringLiteral(", ")))}});
            continue;
        }
        // Taken before the measurement and kept in the target beside the measured paths, for the
        // confirmation that follows the consent wait.
        const QStringList baseFolders = junkBaseFolders(category);
        const JunkItem item = measureJunkCategory(category);
        if (holdsFiles(item))
            addToPlan(plan, category, baseFolders, item);
    }
    return plan;
}

QJsonObject nothingCleaned(const CleanPlan& plan)
{
    // With nothing skipped, an unknown id and a category that is already clean look the same here,
    // so the note names both possibilities.
    const QString note = plan.skipped.isEmpty()
        ? QStringLiteral("匹配的分类当前无可清理内容 (可能已清理过, 或 category_id 无效 — 用 scan_junk 确认有效 id)")
        : QStringLiteral("所有匹配分类都因进程运行中被跳过, 请先关闭对应程序再试");
    return QJsonObject{{"cleaned", false}, {"skipped", plan.skipped}, {"note", note}};
}

// Shows the totals in the summary and one line per category in the detail. These are the figures
// of the plan; the answer after the clean uses those of the confirmation, which can differ.
void askToClean(const CleanPlan& plan, const QJsonObject& arguments)
{
    const QString summary =
        QStringLiteral("AI 请求清理 %1 类垃圾 (共 %2 个文件, 约 %3 MB) 到回收站")
            .arg(QString::number(plan.targets.size()), QString::number(plan.fileCount), megabyteFigure(plan.bytes));
    const QString detail =
        QStringLiteral("将移到回收站 (可从回收站恢复) 的分类:\n%1").arg(plan.summaryLines.join('\n'));
    requireConsent(QStringLiteral("clean_junk"), QStringLiteral("清理磁盘垃圾"), summary, detail, arguments);
}

// Everything the clean will move, checked again now that the user has decided, with the
// figures of only that: a category that keeps nothing is answered under `skipped`.
struct ConfirmedClean {
    QStringList paths;
    qint64 bytes = 0;
    qint64 fileCount = 0;
    QJsonArray entries;
    QJsonArray skipped;
};

ConfirmedClean confirmClean(const CleanPlan& plan)
{
    ConfirmedClean clean;
    // Starts from the categories blocked during planning, so the answer lists them together with
    // those dropped below.
    clean.skipped = plan.skipped;
    for (const JunkCleanTarget& target : confirmedJunk(plan.targets)) {
        // A target without paths has nothing left to move; it is reported as skipped and its old
        // figures stay out of the sums.
        if (target.paths.isEmpty()) {
            clean.skipped.append(
                QJsonObject{{"category_id", target.category.id}, {"reason", junkFoldersChangedText()}});
            continue;
        }
        // The paths of all categories join one flat list for a single move; which category a path
        // came from is kept only through the figures in entries.
        clean.paths.append(target.paths);
        clean.bytes += target.sizeBytes;
        clean.fileCount += target.fileCount;
        clean.entries.append(QJsonObject{{"category_id", target.category.id},
                                         {"category_name", target.category.name},
                                         {"size_bytes", target.sizeBytes},
                                         {"file_count", target.fileCount}});
    }
    return clean;
}

// --- verify_signatures ---

QStringList pathsToVerify(const QJsonObject& arguments)
{
    // Without given paths the executables of the running processes are verified.
    QStringList paths = textListArgument(arguments, QStringLiteral("paths"));
    if (paths.isEmpty()) {
        for (const ProcessSnapshot& process : ProcessService::instance().listProcesses())
            paths.append(process.exePath);
    }
    // A process may come without an executable path, and an empty path names no file to verify.
    paths.removeAll(QString());
    // Many processes can run the same executable: ten of them with one path become a single check,
    // so the totals count files, not processes. The comparison is case-sensitive, so spellings
    // that differ in case stay separate.
    paths.removeDuplicates();
    return paths;
}

struct SignatureCounts {
    int trusted = 0;
    int untrusted = 0;
    int unsignedCount = 0;
    int unknown = 0;

    void add(int status)
    {
        switch (status) {
        case SignatureStatus::Signed: ++trusted; break;
        case SignatureStatus::Invalid: ++untrusted; break;
        case SignatureStatus::Unsigned: ++unsignedCount; break;
        // Whatever is none of the three statuses above counts as unknown, so the four counters add
        // up to the number of paths checked.
        default: ++unknown; break;
        }
    }
};

// --- unlock_file ---

QString processLine(const ProcessInfo& process)
{
    return process.name.isEmpty() ? QStringLiteral("PID %1").arg(process.pid)
                                  : QStringLiteral("%1 (PID %2)").arg(process.name, QString::number(process.pid));
}

// Names each process the query found, by pid alone when it has no name, so the user sees whose
// handles would be closed before any of them is.
void askToUnlock(const QString& nativePath, const QList<ProcessInfo>& processes, const QJsonObject& arguments)
{
    QStringList lines;
    for (const ProcessInfo& process : processes)
        lines.append(processLine(process));
    const QString summary = QStringLiteral("AI 请求解锁文件「%1」").arg(QFileInfo(nativePath).fileName());
    const QString detail =
        QStringLiteral("路径: %1\n将关闭以下 %2 个占用进程的句柄:\n  - %3")
            .arg(nativePath, QString::number(processes.size()), lines.join(QStringLiteral("\n  - ")));
    requireConsent(QStringLiteral("unlock_file"), QStringLiteral("解锁文件"), summary, detail, arguments);
}

// Built from the list the query returned before the consent request, so the answer names the same
// processes the user was shown.
QJsonArray closedProcessEntries(const QList<ProcessInfo>& processes)
{
    QJsonArray entries;
    for (const ProcessInfo& process : processes)
        entries.append(
            QJsonObject{{"pid", qint64(process.pid)}, {"app_name", process.name}, {"exe_path", process.path}});
    return entries;
}

} // namespace

McpToolResult toolFindLargeFiles(const QJsonObject& arguments, const McpProgressCallback& progress)
{
    const QString root = rootArgument(arguments);
    const qint64 minSize = minSizeArgument(arguments);
    const int limit = maxResultsArgument(arguments);
    // This also rejects a path that exists but is a file, since only a folder can be walked.
    if (!QFileInfo(root).isDir())
        fail(QStringLiteral("路径不存在: %1").arg(root));

    LargestItems<LargeFile, &LargeFile::size> largest(limit);
    qint64 scanned = 0;
    int unreadableFolders = 0;
    // The walk lists files and links to files (with their target's size) and never enters a
    // link to a folder: it may lead anywhere, up to a loop back into the tree.
    const auto visit = [&](const platform::FileTreeEntry& file) {
        // A name that does not survive decoding is left out, uncounted: it would name another file.
        if (!file.nameDecodes)
            return true;
        // Counts files of every size, before the threshold is applied, so it tells how far the
        // walk has come and not how much it found.
        ++scanned;
        // Paths are decoded only for the hits that may stay: most files of a tree are no hit,
        // and with many hits most are smaller than every file already kept.
        if (file.sizeBytes >= minSize && largest.admits(file.sizeBytes))
            largest.offer({file.sizeBytes, QDir::fromNativeSeparators(file.path())});
        // The counter was raised just above, so the first report comes at file 500 and not at 0.
        // The path is decoded here even for a file that is no hit, which the interval keeps rare.
        if (progress && scanned % kLargeFileProgressEvery == 0)
            progress(QJsonObject{{"scanned_files", scanned},
                                 {"current_hits", qint64(largest.held())},
                                 {"current_path", QDir::fromNativeSeparators(file.path())}});
        return true;
    };
    // The walk gets the absolute path, while root_path in the answer repeats the root as it was
    // given.
    platform::FileTreeWalker::walk(QFileInfo(root).absoluteFilePath(), visit, &unreadableFolders);
    // The lambda below can be called after this function has returned, so it captures by value and
    // owns what it needs. Through the shared pointer, copies of the lambda share one list instead
    // of copying each file entry.
    auto candidates = std::make_shared<const std::vector<LargeFile>>(largest.takeSorted());
    return McpToolResult::writtenBy([candidates, root, minSize, scanned, unreadableFolders](JsonTextWriter& writer) {
        writeLargeFilesAnswer(writer, *candidates, root, minSize, scanned, unreadableFolders);
    });
}

QJsonObject toolScanJunk(const QJsonObject&, const McpProgressCallback& progress)
{
    const QList<JunkCategory> table = junkCategories();
    QJsonArray entries;
    qint64 totalBytes = 0;
    qint64 totalFiles = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Sent before the measurement, so a category that takes long is already named while it
        // runs. The index counts from 1, and the total includes categories that later turn out to
        // be empty.
        if (progress)
            progress(QJsonObject{{"scanning_category", table.at(i).name}, {"index", i + 1}, {"total", table.size()}});
        const JunkItem item = measureJunkCategory(table.at(i));
        // Empty categories are left out of the list, and so also of category_count, which is the
        // length of that list.
        if (!holdsFiles(item))
            continue;
        totalBytes += item.sizeBytes;
        totalFiles += item.fileCount;
        entries.append(scannedEntry(item));
    }
    return QJsonObject{
        {"category_count", entries.size()},
        {"total_size_bytes", totalBytes},
        {"total_size_mb", megabytes(totalBytes)},
        {"total_file_count", totalFiles},
        {"categories", entries},
        {"note",
         QStringLiteral("清理用 clean_junk 传 category_ids[]; 那是写操作, 执行前会在 TamberLode 主程序弹窗请求授权。"
                        "safety=caution 的分类(更新缓存/Prefetch)建议先向用户说明副作用再清。")},
    };
}

QJsonObject toolCleanJunk(const QJsonObject& arguments, const McpProgressCallback&)
{
    const CleanPlan plan = planClean(wantedCategoryIds(arguments));
    if (plan.isEmpty())
        return nothingCleaned(plan);

    // Nothing has been moved up to this point. No result is tested here, so a refusal has to leave
    // the function from within the call.
    askToClean(plan, arguments);

    const ConfirmedClean clean = confirmClean(plan);
    // Everything planned was dropped during confirmation. This is a normal answer with cleaned set
    // to false, not an error, and it still carries the reason for each category.
    if (clean.paths.isEmpty())
        return QJsonObject{{"cleaned", false}, {"skipped", clean.skipped}, {"note", junkFoldersChangedText()}};
    // One move covers all categories, so a failure is reported for the clean as a whole, without
    // figures per category.
    const ToolResult moved = platform::moveToRecycleBin(clean.paths);
    if (!moved.ok)
        fail(moved.message);
    // The figures are those of the confirmation; the move contributes only its message.
    return QJsonObject{
        {"cleaned", true},
        {"freed_bytes", clean.bytes},
        {"freed_mb", megabytes(clean.bytes)},
        {"file_count", clean.fileCount},
        {"categories", clean.entries},
        {"skipped", clean.skipped},
        {"message", moved.message},
    };
}

QJsonObject toolVerifySignatures(const QJsonObject& arguments, const McpProgressCallback& progress)
{
    const QStringList paths = pathsToVerify(arguments);
    if (paths.isEmpty())
        return QJsonObject{{"total", 0},
                           {"results", QJsonArray()},
                           {"note", QStringLiteral("无可验签路径 (入参 paths 为空且无可读 exe 路径的进程)")}};
    const bool onlySuspicious = flagArgument(arguments, QStringLiteral("only_suspicious"));
    const bool includeSigner = flagArgument(arguments, QStringLiteral("include_signer"));

    SignatureService& signatures = SignatureService::instance();
    SignatureCounts counts;
    QJsonArray results;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        const int status = signatures.verify(path);
        counts.add(status);
        // The status was counted before this filter, so the totals also cover the files that
        // only_suspicious leaves out.
        if (!(onlySuspicious && status == SignatureStatus::Signed)) {
            QJsonObject entry{{"path", path}, {"signature", signatureWord(status)}};
            // A signer is looked up only for these two statuses, and the member is absent when no
            // name comes back.
            if (includeSigner && (status == SignatureStatus::Signed || status == SignatureStatus::Invalid)) {
                const QString signer = signatures.signer(path);
                if (!signer.isEmpty())
                    entry.insert(QLatin1String("signer"), signer);
            }
            results.append(entry);
        }
        // Counts the paths checked, not the results kept, so progress advances even when the
        // filter drops every entry.
        if (progress && (i + 1) % kSignatureProgressEvery == 0)
            progress(QJsonObject{{"verified", i + 1}, {"total", paths.size()}});
    }
    // One flush for the whole batch, after the last lookup, instead of one per path.
    signatures.flush();

    QJsonObject answer{
        {"total", paths.size()},         {"trusted", counts.trusted},
        {"untrusted", counts.untrusted}, {"unsigned", counts.unsignedCount},
        {"unknown", counts.unknown},     {"results", results},
    };
    if (onlySuspicious) {
        answer.insert(QLatin1String("only_suspicious"), true);
        // Equal to the trusted count because the filter drops exactly the signed files: with 30
        // paths of which 28 are signed, results holds 2 and this is 28.
        answer.insert(QLatin1String("omitted_trusted"), counts.trusted);
        answer.insert(QLatin1String("note"),
                      QStringLiteral("only_suspicious=true: results[] 仅含非 Trusted 条目, 已省略 %1 个已签名进程")
                          .arg(counts.trusted));
    }
    return answer;
}

QJsonObject toolUnlockFile(const QJsonObject& arguments, const McpProgressCallback&)
{
    const QString given = requiredTextArgument(arguments, QStringLiteral("path"));
    if (!QFileInfo::exists(given))
        fail(QStringLiteral("路径不存在: %1").arg(given));
    // cleanPath turns separators into forward slashes, so the native form has to be made last. The
    // query, the consent text and the answer all use this one absolute path, whatever relative
    // form was given.
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(given).absoluteFilePath()));

    FileUnlockService& unlocker = FileUnlockService::instance();
    const UnlockQueryResult query = unlocker.querySync({path});
    if (!query.ok)
        fail(query.error);
    // A file nobody holds is a success without a consent request, since there is nothing to close.
    if (query.processes.isEmpty())
        return QJsonObject{
            {"unlocked", true}, {"path", path}, {"note", QStringLiteral("该文件当前未被任何进程占用,无需解锁")}};

    askToUnlock(path, query.processes, arguments);

    // No path or process is passed, so this works on what the service holds from querySync above;
    // another query in between could change what gets closed.
    const ToolResult closed = unlocker.closeHandlesSync();
    if (!closed.ok)
        fail(closed.message);
    return QJsonObject{{"unlocked", true},
                       {"path", path},
                       {"closed_processes", closedProcessEntries(query.processes)},
                       {"message", closed.message}};
}

} // namespace tamberlode
