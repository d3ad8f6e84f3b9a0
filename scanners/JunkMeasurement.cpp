#include "scanners/JunkMeasurement.h"

#include "scanners/ListedFile.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace tamberlode {

namespace {

constexpr QDir::Filters everyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isCancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// A socket, FIFO or device node is no leftover file: it may be another program's live
// endpoint, and it has no size to reclaim.
bool isSpecial(const QFileInfo& entry)
{
    return !isLinkEntry(entry) && !entry.isDir() && !entry.isFile();
}

// The folder a category folder really is, or empty when it is no folder or a file-system root
// (a temp variable pointing at "/" must not turn the whole disk into junk).
QString canonicalBase(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() || QDir(canonical).isRoot() ? QString() : canonical;
}

bool linkStaysInside(const QFileInfo& link, const QString& canonicalBase)
{
    return isStrictlyBelow(link.canonicalFilePath(), canonicalBase);
}

// Native separators become forward slashes; on Linux a backslash is part of a name and stays.
QString slashed(const QFileInfo& entry)
{
    return QDir::fromNativeSeparators(entry.absoluteFilePath());
}

// Visits every file below `dir` without leaving `canonicalBase`: real subfolders are entered,
// links to folders never, links to files only when they point inside the base. Returns false
// when the cancel flag stopped the walk.
template <typename Visit>
bool walkFiles(const QString& dir, const QString& canonicalBase, const std::atomic_bool* cancel, Visit visit)
{
    QStringList pending{dir};
    while (!pending.isEmpty()) {
        QDirIterator it(pending.takeLast(), everyEntry);
        while (it.hasNext()) {
            it.next();
            if (isCancelled(cancel))
                return false;
            const QFileInfo entry = it.fileInfo();
            if (isLinkEntry(entry)) {
                if (!entry.isDir() && linkStaysInside(entry, canonicalBase))
                    visit(entry);
            } else if (entry.isDir()) {
                pending.append(entry.filePath());
            } else if (!isSpecial(entry)) {
                visit(entry);
            }
        }
    }
    return true;
}

QList<QRegularExpression> wildcards(const QStringList& patterns)
{
    QList<QRegularExpression> expressions;
    for (const QString& pattern : patterns)
        expressions.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                              QRegularExpression::CaseInsensitiveOption));
    return expressions;
}

bool matchesAny(const QString& fileName, const QList<QRegularExpression>& expressions)
{
    for (const QRegularExpression& expression : expressions) {
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

void count(JunkItem& item, const QFileInfo& file)
{
    item.sizeBytes += file.size();
    ++item.fileCount;
}

bool measureMatchingFiles(JunkItem& item, const QString& dir, const QString& base,
                          const QList<QRegularExpression>& expressions, const std::atomic_bool* cancel)
{
    return walkFiles(dir, base, cancel, [&](const QFileInfo& file) {
        if (!matchesAny(file.fileName(), expressions))
            return;
        item.samplePaths.append(slashed(file));
        count(item, file);
    });
}

// What removing one listed entry frees: a file (or a link inside the base) is one file, a
// folder holds every file below it. False when the cancel flag stopped the walk.
bool countEntry(JunkItem& item, const QFileInfo& entry, const QString& base, const std::atomic_bool* cancel)
{
    if (!entry.isDir()) {
        count(item, entry);
        return true;
    }
    return walkFiles(entry.filePath(), base, cancel, [&](const QFileInfo& file) { count(item, file); });
}

// Every direct entry is what a clean removes; a link that leads out of the folder is neither
// removed nor counted.
bool measureDirectEntries(JunkItem& item, const QString& dir, const QString& base, const std::atomic_bool* cancel)
{
    QDirIterator it(dir, everyEntry);
    while (it.hasNext()) {
        it.next();
        if (isCancelled(cancel))
            return false;
        const QFileInfo entry = it.fileInfo();
        if ((isLinkEntry(entry) && !linkStaysInside(entry, base)) || isSpecial(entry))
            continue;
        item.samplePaths.append(slashed(entry));
        if (!countEntry(item, entry, base, cancel))
            return false;
    }
    return true;
}

// The measured folder that `path` may be removed from (see isInsideJunkBase), or empty.
QString baseHolding(const QString& path, const JunkCategory& category)
{
    // The path must be the very string that is removed, so "..", "." and doubled separators are
    // refused instead of being cleaned away.
    const QString normal = QDir::fromNativeSeparators(path);
    if (!QDir::isAbsolutePath(normal) || QDir::cleanPath(normal) != normal)
        return {};
    const QFileInfo entry(normal);
    if (!entry.exists())
        return {};
    const QString resolved = resolvedPath(normal);
    if (resolved.isEmpty())
        return {};
    for (const QString& dir : category.paths) {
        const QString base = canonicalBase(dir);
        if (!base.isEmpty() && isStrictlyBelow(resolved, base))
            return !isLinkEntry(entry) || linkStaysInside(entry, base) ? base : QString();
    }
    return {};
}

// What the kept paths of a target hold now; used when some of its paths were dropped, so that
// the measured figures of the whole category would count what is not moved.
void measureKept(JunkCleanTarget& kept)
{
    JunkItem figures;
    for (const QString& path : std::as_const(kept.paths))
        countEntry(figures, QFileInfo(path), baseHolding(path, kept.category), nullptr);
    kept.sizeBytes = figures.sizeBytes;
    kept.fileCount = figures.fileCount;
}

} // namespace

JunkItem measureJunkCategory(const JunkCategory& category, const std::atomic_bool* cancel)
{
    JunkItem item;
    item.id = category.id;
    item.name = category.name;
    item.description = category.description;
    item.group = category.group;
    item.safety = category.safety;
    item.blockingProcesses = category.blockingProcesses;

    const QList<QRegularExpression> expressions = wildcards(category.patterns);
    for (const QString& dir : category.paths) {
        const QString base = canonicalBase(dir);
        if (base.isEmpty())
            continue;
        const bool completed = expressions.isEmpty() ? measureDirectEntries(item, dir, base, cancel)
                                                     : measureMatchingFiles(item, dir, base, expressions, cancel);
        if (!completed)
            break;
    }
    return item;
}

bool isInsideJunkBase(const QString& path, const JunkCategory& category)
{
    return !baseHolding(path, category).isEmpty();
}

QStringList junkBaseFolders(const JunkCategory& category)
{
    QStringList bases;
    for (const QString& dir : category.paths)
        bases.append(canonicalBase(dir));
    return bases;
}

QList<JunkCleanTarget> confirmedJunk(const QList<JunkCleanTarget>& targets)
{
    QList<JunkCleanTarget> confirmed;
    QSet<QString> taken;
    for (const JunkCleanTarget& target : targets) {
        JunkCleanTarget kept{target.category, target.baseFolders, {}, 0, 0};
        if (junkBaseFolders(target.category) != target.baseFolders) {
            qWarning().noquote() << "[JunkMeasurement] 垃圾分类目录已改变, 未移动:" << target.category.id;
            confirmed.append(kept);
            continue;
        }
        for (const QString& path : target.paths) {
            if (taken.contains(path))
                continue;
            if (!isInsideJunkBase(path, target.category)) {
                qWarning().noquote() << "[JunkMeasurement] 不再位于垃圾分类目录内, 未移动:" << path;
                continue;
            }
            taken.insert(path);
            kept.paths.append(path);
        }
        if (kept.paths == target.paths) {
            kept.sizeBytes = target.sizeBytes;
            kept.fileCount = target.fileCount;
        } else {
            measureKept(kept);
        }
        confirmed.append(kept);
    }
    return confirmed;
}

QString junkFoldersChangedText()
{
    return QStringLiteral("分类目录已变化, 未移动任何文件, 请重新扫描");
}

} // namespace tamberlode
