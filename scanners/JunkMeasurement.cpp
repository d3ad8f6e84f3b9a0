#include "scanners/JunkMeasurement.h"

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

Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool isCancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool isLink(const QFileInfo& entry)
{
    return entry.isSymbolicLink() || entry.isJunction();
}

// A socket, FIFO or device node is no leftover file: it may be another program's live
// endpoint, and it has no size to reclaim.
bool isSpecial(const QFileInfo& entry)
{
    return !isLink(entry) && !entry.isDir() && !entry.isFile();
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

bool isStrictlyBelow(const QString& canonicalPath, const QString& canonicalBase)
{
    return canonicalPath.size() > canonicalBase.size() + 1
        && canonicalPath.startsWith(canonicalBase + QLatin1Char('/'), pathCase());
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
            if (isLink(entry)) {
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
        if ((isLink(entry) && !linkStaysInside(entry, base)) || isSpecial(entry))
            continue;
        item.samplePaths.append(slashed(entry));
        if (!entry.isDir())
            count(item, entry);
        else if (!walkFiles(entry.filePath(), base, cancel, [&](const QFileInfo& file) { count(item, file); }))
            return false;
    }
    return true;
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
    // The path must be the very string that is removed, so "..", "." and doubled separators are
    // refused instead of being cleaned away.
    const QString normal = QDir::fromNativeSeparators(path);
    if (!QDir::isAbsolutePath(normal) || QDir::cleanPath(normal) != normal)
        return false;
    const QFileInfo entry(normal);
    if (!entry.exists())
        return false;
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return false;
    const QString resolved = parent + QLatin1Char('/') + entry.fileName();
    for (const QString& dir : category.paths) {
        const QString base = canonicalBase(dir);
        if (!base.isEmpty() && isStrictlyBelow(resolved, base))
            return !isLink(entry) || linkStaysInside(entry, base);
    }
    return false;
}

QStringList junkBaseFolders(const JunkCategory& category)
{
    QStringList bases;
    for (const QString& dir : category.paths)
        bases.append(canonicalBase(dir));
    return bases;
}

QList<QStringList> confirmedJunkPaths(const QList<JunkCleanTarget>& targets)
{
    QList<QStringList> confirmed;
    QSet<QString> taken;
    for (const JunkCleanTarget& target : targets) {
        QStringList kept;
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
            kept.append(path);
        }
        confirmed.append(kept);
    }
    return confirmed;
}

} // namespace tamberlode
