// Measures the duplicate-file scanner against jdupes and fdupes, and the large-file
// scanner's walk against find, on trees generated in a temporary folder. Prints the wall
// times and ratios; each part ends with its ratio line: the worst duplicate ratio, then the walk ratio.

#include "scanners/DuplicateFileScanner.h"
#include "scanners/LargeFileScanner.h"
#include "scanners/ScannerRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>

using namespace tamberlode;

namespace {

using GroupSet = std::set<std::set<QString>>;

quint64 nextRandom(quint64& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Deterministic, fast filler: content differs wherever the seed differs.
void fillBytes(QByteArray& bytes, quint64 seed)
{
    quint64 state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
        const quint64 word = nextRandom(state);
        memcpy(bytes.data() + i, &word, 8);
    }
    for (qsizetype i = bytes.size() & ~qsizetype(7); i < bytes.size(); ++i)
        bytes[i] = char(state >> (8 * (i & 7)));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// (a) many groups of 2 to 4 identical files, 1 KiB to 256 KiB, spread over 64 folders.
bool makeIdenticalGroups(const QString& root)
{
    quint64 random = 42;
    for (int folder = 0; folder < 64; ++folder)
        QDir().mkpath(QStringLiteral("%1/d%2").arg(root).arg(folder));
    for (int group = 0; group < 3000; ++group) {
        QByteArray bytes(qsizetype(1024 + nextRandom(random) % (255 * 1024)), Qt::Uninitialized);
        fillBytes(bytes, quint64(group) + 1000);
        const int copies = 2 + int(nextRandom(random) % 3);
        for (int copy = 0; copy < copies; ++copy) {
            const QString path = QStringLiteral("%1/d%2/g%3_%4.bin").arg(root).arg(nextRandom(random) % 64).arg(group).arg(copy);
            if (!writeFile(path, bytes))
                return false;
        }
    }
    return true;
}

// (b) many files of one size with different content (a few of them twins of each other).
bool makeEqualSizeUnique(const QString& root)
{
    for (int folder = 0; folder < 32; ++folder)
        QDir().mkpath(QStringLiteral("%1/s%2").arg(root).arg(folder));
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < 12000; ++i) {
        fillBytes(bytes, quint64(i % 11990) + 5000000); // the last ten repeat earlier ones
        if (!writeFile(QStringLiteral("%1/s%2/f%3.dat").arg(root).arg(i % 32).arg(i), bytes))
            return false;
    }
    return true;
}

// (c) a deep tree of small unique files: 6 levels, 4 folders each, files of 64 to 4096 bytes.
bool makeDeepTree(const QString& dir, int depth, quint64& counter, quint64& random)
{
    for (int i = 0; i < 12; ++i) {
        QByteArray bytes(qsizetype(64 + nextRandom(random) % 4033), Qt::Uninitialized);
        fillBytes(bytes, ++counter + 90000000);
        if (!writeFile(QStringLiteral("%1/f%2.txt").arg(dir).arg(counter), bytes))
            return false;
    }
    if (depth == 0)
        return true;
    for (int i = 0; i < 4; ++i) {
        const QString child = QStringLiteral("%1/n%2").arg(dir).arg(i);
        if (!QDir().mkpath(child) || !makeDeepTree(child, depth - 1, counter, random))
            return false;
    }
    return true;
}

struct Timed {
    double seconds = 0;
    GroupSet groups;
};

Timed runScanner(const QString& root)
{
    Timed best;
    best.seconds = std::numeric_limits<double>::max();
    for (int round = 0; round < 2; ++round) {
        DuplicateFileScanner scanner(root, 1, std::numeric_limits<int>::max());
        QList<DuplicateFileItem> found;
        QObject::connect(&scanner, &DuplicateFileScanner::finished,
                         [&](const QList<DuplicateFileItem>& items, int, int) { found = items; });
        QElapsedTimer timer;
        timer.start();
        scanner.process();
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::map<int, std::set<QString>> byGroup;
        for (const DuplicateFileItem& item : found)
            byGroup[item.groupId].insert(item.path);
        best.groups.clear();
        for (auto& [id, members] : byGroup)
            best.groups.insert(members);
        best.seconds = std::min(best.seconds, seconds);
    }
    return best;
}

// Runs a tool that prints groups of paths separated by blank lines; best of `rounds`.
Timed runTool(const QString& program, const QStringList& arguments, int rounds)
{
    Timed best;
    best.seconds = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        process.waitForFinished(-1);
        best.seconds = std::min(best.seconds, timer.nsecsElapsed() / 1e9);
        best.groups.clear();
        std::set<QString> group;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) {
                if (!group.empty())
                    best.groups.insert(group);
                group.clear();
            } else {
                group.insert(QFile::decodeName(line));
            }
        }
        if (!group.empty())
            best.groups.insert(group);
    }
    return best;
}

double compareDuplicates(QTextStream& out, const char* label, const QString& root, bool& allAgree)
{
    const Timed ours = runScanner(root);
    const Timed jdupes = runTool(QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), root}, 2);
    const Timed fdupes = runTool(QStringLiteral("fdupes"), {QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("-q"), root}, 1);
    const bool agree = ours.groups == jdupes.groups && ours.groups == fdupes.groups;
    allAgree = allAgree && agree;
    const double ratio = ours.seconds / jdupes.seconds;
    out << QStringLiteral("%1: groups ours=%2 jdupes=%3 fdupes=%4 %5 | ours %6 s, jdupes %7 s, fdupes %8 s | "
                          "vs jdupes %9, vs fdupes %10")
               .arg(QString::fromLatin1(label))
               .arg(ours.groups.size()).arg(jdupes.groups.size()).arg(fdupes.groups.size())
               .arg(agree ? QStringLiteral("same sets") : QStringLiteral("SETS DIFFER"))
               .arg(ours.seconds, 0, 'f', 3).arg(jdupes.seconds, 0, 'f', 3).arg(fdupes.seconds, 0, 'f', 3)
               .arg(ratio, 0, 'f', 3).arg(ours.seconds / fdupes.seconds, 0, 'f', 3)
        << Qt::endl;
    return ratio;
}

double bestOf(int rounds, const std::function<void()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

double compareWalk(QTextStream& out, const QString& root)
{
    constexpr qint64 threshold = 4000; // find's +Nc is "more than N bytes"
    int ourHits = -1, totalScanned = 0;
    const double ours = bestOf(3, [&] {
        LargeFileScanner scanner(root, threshold + 1, 1000000);
        QObject::connect(&scanner, &LargeFileScanner::finished, [&](const QList<LargeFileItem>& items, int total) {
            ourHits = int(items.size());
            totalScanned = total;
        });
        scanner.process();
    });
    int findHits = -1;
    const double find = bestOf(3, [&] {
        QProcess process;
        process.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-size"),
                                               QStringLiteral("+%1c").arg(threshold)});
        process.waitForFinished(-1);
        findHits = int(process.readAllStandardOutput().count('\n'));
    });
    out << QStringLiteral("walk (c): %1 files, hits ours=%2 find=%3 %4 | ours %5 s (%6 files/s), find %7 s")
               .arg(totalScanned).arg(ourHits).arg(findHits)
               .arg(ourHits == findHits ? QStringLiteral("same") : QStringLiteral("DIFFER"))
               .arg(ours, 0, 'f', 4).arg(totalScanned / ours, 0, 'f', 0).arg(find, 0, 'f', 4)
        << Qt::endl;
    return find / ours;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerScannerMetaTypes();
    QTextStream out(stdout);
    if (QStandardPaths::findExecutable(QStringLiteral("jdupes")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("fdupes")).isEmpty()) {
        out << "jdupes or fdupes is missing: apt-get install jdupes fdupes" << Qt::endl;
        return 2;
    }
    QTemporaryDir temp;
    const QString a = temp.filePath(QStringLiteral("a")), b = temp.filePath(QStringLiteral("b")),
                  c = temp.filePath(QStringLiteral("c"));
    quint64 counter = 0, random = 7;
    QElapsedTimer generation;
    generation.start();
    if (!makeIdenticalGroups(a) || !makeEqualSizeUnique(b) || !QDir().mkpath(c) || !makeDeepTree(c, 6, counter, random)) {
        out << "could not generate the trees in " << temp.path() << Qt::endl;
        return 1;
    }
    ::sync(); // keep write-back of the fresh trees out of the timings
    out << QStringLiteral("trees generated in %1 s; reader threads up to %2")
               .arg(generation.elapsed() / 1000.0, 0, 'f', 1).arg(std::min(QThread::idealThreadCount(), 8))
        << Qt::endl;

    bool agree = true;
    double worst = 0;
    worst = std::max(worst, compareDuplicates(out, "(a) identical groups", a, agree));
    worst = std::max(worst, compareDuplicates(out, "(b) equal size, different content", b, agree));
    worst = std::max(worst, compareDuplicates(out, "(c) deep tree, small unique files", c, agree));
    if (!agree)
        out << "duplicate sets DIFFER between the tools" << Qt::endl;
    out << QStringLiteral("dup_ratio_vs_jdupes=%1").arg(worst, 0, 'f', 3) << Qt::endl;
    const double walkRatio = compareWalk(out, c);
    out << QStringLiteral("walk_ratio_vs_find=%1").arg(walkRatio, 0, 'f', 3) << Qt::endl;
    return agree ? 0 : 1;
}
