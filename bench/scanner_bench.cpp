// Measures the duplicate-file scanner against jdupes (also in its -Q mode, which like ours
// trusts the digests) and fdupes, and the large-file scanner's walk against find and fd, on
// trees generated in a temporary folder (under --work DIR if given) or on the tree given with
// --root (where the walk looks for files of 1 MiB or more). The generated trees include one of many hits for the walk,
// of which ours keeps the 500 largest as the large-file page does, and with --million one of a million tiny files for
// the duplicate scan; --walks-only skips the duplicate scans. Every tool runs as a whole process (ours through
// scan_driver), in alternating rounds after one discarded round each; each shows the median wall time with its minimum
// and maximum, and the medians of user+system CPU and peak RSS. The result sets are compared: the groups, and for the
// walk the sizes and paths. With --cold (as root) the page cache is dropped before every run, and the duplicate scans
// are also compared with the read floor (read_floor: the files they must read, read by 32 and by 128 parallel readers,
// the better of the two). Ratios are ours / theirs round by round, median [min .. max], lower is better; the last lines
// give each ratio of the tree with the largest median.
//
//   scanner_bench [--root DIR | --work DIR] [--rounds N] [--cold] [--million] [--walks-only]

#include "BenchRounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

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
        QDir().mkpath(QStringLiteral("%1/d%2").arg(root, QString::number(folder)));
    for (int group = 0; group < 3000; ++group) {
        QByteArray bytes(qsizetype(1024 + nextRandom(random) % (255 * 1024)), Qt::Uninitialized);
        fillBytes(bytes, quint64(group) + 1000);
        const int copies = 2 + int(nextRandom(random) % 3);
        for (int copy = 0; copy < copies; ++copy) {
            const QString path =
                QStringLiteral("%1/d%2/g%3_%4.bin")
                    .arg(root, QString::number(nextRandom(random) % 64), QString::number(group), QString::number(copy));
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
        QDir().mkpath(QStringLiteral("%1/s%2").arg(root, QString::number(folder)));
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < 12000; ++i) {
        fillBytes(bytes, quint64(i % 11990) + 5000000); // the last ten repeat earlier ones
        if (!writeFile(QStringLiteral("%1/s%2/f%3.dat").arg(root, QString::number(i % 32), QString::number(i)), bytes))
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
        if (!writeFile(QStringLiteral("%1/f%2.txt").arg(dir, QString::number(counter)), bytes))
            return false;
    }
    if (depth == 0)
        return true;
    for (int i = 0; i < 4; ++i) {
        const QString child = QStringLiteral("%1/n%2").arg(dir, QString::number(i));
        if (!QDir().mkpath(child) || !makeDeepTree(child, depth - 1, counter, random))
            return false;
    }
    return true;
}

// (d) many hits for the walk: 199,000 files of 0 to 8 KiB (no disk space: holes), about half of
// them 4 KiB or more, in 199 folders.
bool makeManyHits(const QString& root)
{
    quint64 random = 11;
    for (int folder = 0; folder < 199; ++folder) {
        const QString dir = QStringLiteral("%1/h%2").arg(root, QString::number(folder));
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < 1000; ++i) {
            QFile file(QStringLiteral("%1/f%2.bin").arg(dir, QString::number(i)));
            if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(nextRandom(random) % 8192)))
                return false;
        }
    }
    return true;
}

// (e) a million tiny files of 1 to 256 bytes in 1000 folders, one in ten a copy of another.
bool makeMillionTiny(const QString& root)
{
    quint64 random = 5;
    QByteArray bytes;
    for (int folder = 0; folder < 1000; ++folder) {
        const QString dir = QStringLiteral("%1/m%2").arg(root, QString::number(folder));
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < 1000; ++i) {
            const quint64 draw = nextRandom(random);
            const quint64 seed = draw % 10 == 0 ? draw % 50000 : quint64(folder) * 1000 + quint64(i) + 100000;
            bytes.resize(qsizetype(1 + seed % 256));
            fillBytes(bytes, seed);
            if (!writeFile(QStringLiteral("%1/t%2").arg(dir, QString::number(i)), bytes))
                return false;
        }
    }
    return true;
}

// Groups of paths, one a line, each group followed by a blank line.
GroupSet groupsOf(const QByteArray& output)
{
    GroupSet groups;
    std::set<QString> group;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty()) {
            group.insert(QFile::decodeName(line));
        } else if (!group.empty()) {
            groups.insert(group);
            group.clear();
        }
    }
    if (!group.empty())
        groups.insert(group);
    return groups;
}

std::set<QString> pathsOf(const QByteArray& output)
{
    std::set<QString> paths;
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty())
            paths.insert(QFile::decodeName(line));
    return paths;
}

// A line per size and path ("SIZE PATH"), as scan_driver walk and find -printf '%s %p\n' print them.
std::set<std::pair<qint64, QString>> sizedPathsOf(const QByteArray& output)
{
    std::set<std::pair<qint64, QString>> files;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            files.insert({line.left(space).toLongLong(), QFile::decodeName(line.mid(space + 1))});
    }
    return files;
}

struct Settings {
    QString driver;
    QString floor;
    int rounds = 5;
    bool cold = false;
};

using Tool = BenchRounds::Tool;

Tool program(const QString& label, const QString& path, const QStringList& arguments)
{
    return {label, [path, arguments] { return BenchProcess::run(path, arguments); }};
}

struct Ratios {
    std::map<QString, BenchRounds::Spread> worst; // ratio name -> that of the tree with the largest median
    bool agree = true;

    void add(QTextStream& out, const QString& name, const BenchRounds::Spread& ratio)
    {
        out << "  " << BenchRounds::describeRatio(name, ratio) << Qt::endl;
        BenchRounds::Spread& held = worst[name];
        if (ratio.median > held.median)
            held = ratio;
    }
};

void compareDuplicates(QTextStream& out, const QString& label, const QString& root, const Settings& settings,
                       Ratios& ratios)
{
    std::vector<Tool> tools{
        program(QStringLiteral("ours"), settings.driver, {QStringLiteral("dup"), root}),
        program(QStringLiteral("jdupes"), QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), root}),
        // Same work as ours: digests decide, no byte-by-byte confirmation.
        program(QStringLiteral("jdupes_quick"), QStringLiteral("jdupes"),
                {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-Q"), root}),
        program(QStringLiteral("fdupes"), QStringLiteral("fdupes"),
                {QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("-q"), root}),
    };
    const std::size_t scanners = tools.size();
    if (settings.cold) {
        for (const int readers : {32, 128})
            tools.push_back(
                program(QStringLiteral("floor_%1").arg(readers), settings.floor, {root, QString::number(readers)}));
    }
    const std::vector<BenchRounds::Result> results = BenchRounds::run(tools, settings.rounds, settings.cold);
    const GroupSet ours = groupsOf(results[0].output);
    bool agree = results[0].ok;
    QStringList lines;
    for (std::size_t i = 0; i < scanners; ++i) {
        const bool same = results[i].ok && groupsOf(results[i].output) == ours;
        agree = agree && same;
        lines << BenchRounds::describe(tools[i].label, results[i])
                + (same ? QString() : QStringLiteral(" GROUPS DIFFER"));
    }
    ratios.agree = ratios.agree && agree;
    out << QStringLiteral("%1: %2 groups, %3")
               .arg(label, QString::number(ours.size()),
                    agree ? QStringLiteral("same groups") : QStringLiteral("GROUPS DIFFER"))
        << Qt::endl;
    for (const QString& line : lines)
        out << "  " << line << Qt::endl;
    for (std::size_t i = 1; i < scanners; ++i)
        ratios.add(out, QStringLiteral("dup_time_ratio_vs_") + tools[i].label,
                   BenchRounds::ratio(results[0], results[i]));
    if (settings.cold) {
        const BenchRounds::Result floor = BenchRounds::bestOf(results[scanners], results[scanners + 1]);
        // The floor prints what it read: "files N bytes B walk S read S".
        out << "  " << BenchRounds::describe(QStringLiteral("floor (best of 32 and 128 readers)"), floor) << " | "
            << results[scanners].output.trimmed() << Qt::endl;
        ratios.agree = ratios.agree && floor.ok;
        ratios.add(out, QStringLiteral("dup_time_ratio_vs_floor"), BenchRounds::ratio(results[0], floor));
    }
}

// Whether `kept` holds the `limit` largest of `all`: their sizes, and only files of `all`. Of
// files of one size straddling the cut any may be kept.
bool keepsTheLargest(const std::set<std::pair<qint64, QString>>& kept, const std::set<std::pair<qint64, QString>>& all,
                     std::size_t limit)
{
    std::vector<qint64> sizes;
    for (const auto& file : all)
        sizes.push_back(file.first);
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    sizes.resize(std::min(sizes.size(), limit));
    std::vector<qint64> keptSizes;
    for (const auto& file : kept) {
        if (!all.count(file))
            return false;
        keptSizes.push_back(file.first);
    }
    std::sort(keptSizes.begin(), keptSizes.end(), std::greater<>());
    return keptSizes == sizes;
}

// The walk of the large-file scanner against find and fd. With a `limit` ours keeps the
// largest that many, as the page keeps its 500, while the others list every hit.
void compareWalk(QTextStream& out, const QString& label, const QString& root, qint64 threshold, int limit,
                 const Settings& settings, Ratios& ratios)
{
    QStringList ourArguments{QStringLiteral("walk"), root, QString::number(threshold)};
    if (limit > 0)
        ourArguments << QString::number(limit);
    std::vector<Tool> tools{
        program(QStringLiteral("ours"), settings.driver, ourArguments),
        // find's +Nc is "more than N bytes".
        program(QStringLiteral("find"), QStringLiteral("find"),
                {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-size"),
                 QStringLiteral("+%1c").arg(threshold - 1), QStringLiteral("-printf"), QStringLiteral("%s %p\\n")}),
    };
    // fd prints no sizes; its paths are compared.
    const bool haveFd = !QStandardPaths::findExecutable(QStringLiteral("fdfind")).isEmpty();
    if (haveFd) {
        tools.push_back(
            program(QStringLiteral("fd"), QStringLiteral("fdfind"),
                    {QStringLiteral("--type"), QStringLiteral("f"), QStringLiteral("--hidden"),
                     QStringLiteral("--no-ignore"), QStringLiteral("--absolute-path"), QStringLiteral("--size"),
                     QStringLiteral("+%1b").arg(threshold), // fd's +N is "at least N"
                     QStringLiteral("."), root}));
    }
    const std::vector<BenchRounds::Result> results = BenchRounds::run(tools, settings.rounds, settings.cold);
    const std::set<std::pair<qint64, QString>> ours = sizedPathsOf(results[0].output);
    std::set<QString> ourPaths;
    for (const auto& file : ours)
        ourPaths.insert(file.second);
    const std::set<std::pair<qint64, QString>> found = sizedPathsOf(results[1].output);
    const bool sameAsFind = results[0].ok && results[1].ok
        && (limit > 0 ? keepsTheLargest(ours, found, std::size_t(limit)) : found == ours);
    bool sameAsFd = !haveFd || results[2].ok;
    if (haveFd && limit > 0) {
        const std::set<QString> fdPaths = pathsOf(results[2].output);
        sameAsFd = sameAsFd && fdPaths.size() == found.size()
            && std::includes(fdPaths.begin(), fdPaths.end(), ourPaths.begin(), ourPaths.end());
    } else if (haveFd) {
        sameAsFd = sameAsFd && pathsOf(results[2].output) == ourPaths;
    }
    const bool agree = sameAsFind && sameAsFd;
    ratios.agree = ratios.agree && agree;
    out << QStringLiteral("%1: %2 of %3 files of %4 bytes or more kept, %5%6")
               .arg(label, QString::number(ours.size()), QString::number(found.size()), QString::number(threshold),
                    sameAsFind ? QStringLiteral("same sizes and paths as find")
                               : QStringLiteral("SIZES OR PATHS DIFFER from find"),
                    !haveFd        ? QStringLiteral(", fd missing")
                        : sameAsFd ? QStringLiteral(", same paths as fd")
                                   : QStringLiteral(", PATHS DIFFER from fd"))
        << Qt::endl;
    for (std::size_t i = 0; i < tools.size(); ++i)
        out << "  " << BenchRounds::describe(tools[i].label, results[i]) << Qt::endl;
    for (std::size_t i = 1; i < tools.size(); ++i)
        ratios.add(out, QStringLiteral("walk_time_ratio_vs_") + tools[i].label,
                   BenchRounds::ratio(results[0], results[i]));
}

constexpr int kPageLimit = 500; // what the large-file page keeps

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = app.arguments();
    QString userRoot;
    QString work;
    Settings settings;
    bool roundsGiven = false;
    bool million = false;
    bool walksOnly = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments.at(i);
        if (option == QLatin1String("--cold")) {
            settings.cold = true;
        } else if (option == QLatin1String("--million")) {
            million = true;
        } else if (option == QLatin1String("--walks-only")) {
            walksOnly = true;
        } else if (i + 1 < arguments.size() && option == QLatin1String("--root")) {
            userRoot = QFileInfo(arguments.at(++i)).absoluteFilePath();
        } else if (i + 1 < arguments.size() && option == QLatin1String("--work")) {
            work = arguments.at(++i);
        } else if (i + 1 < arguments.size() && option == QLatin1String("--rounds")) {
            settings.rounds = std::max(1, arguments.at(++i).toInt());
            roundsGiven = true;
        } else {
            out << "usage: scanner_bench [--root DIR | --work DIR] [--rounds N] [--cold] [--million] [--walks-only]"
                << Qt::endl;
            return 2;
        }
    }
    // Every cold run drops the page cache of the whole machine; a few rounds say enough.
    if (settings.cold && !roundsGiven)
        settings.rounds = 3;
    if (settings.cold && !BenchRounds::canDropCaches()) {
        out << "the cold mode drops the page cache before every run, which takes root" << Qt::endl;
        return 2;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("jdupes")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("fdupes")).isEmpty()) {
        out << "jdupes or fdupes is missing: apt-get install jdupes fdupes (fd-find for the fd figure)" << Qt::endl;
        return 2;
    }
    const QString here = QCoreApplication::applicationDirPath();
    BenchProcess::setLauncher(QDir(here).filePath(QStringLiteral("bench_launch")));
    settings.driver = QDir(here).filePath(QStringLiteral("scan_driver"));
    settings.floor = QDir(here).filePath(QStringLiteral("read_floor"));

    // A work folder that does not exist yet is made, as the trees inside it are.
    const QString parent = work.isEmpty() ? QDir::tempPath() : work;
    QDir().mkpath(parent);
    QTemporaryDir temp(QDir(parent).filePath(QStringLiteral("scanner_bench-XXXXXX")));
    if (!temp.isValid()) {
        out << "could not make a folder for the trees in " << parent << ": " << temp.errorString() << Qt::endl;
        return 1;
    }
    std::vector<std::pair<QString, QString>> trees; // label, root
    QString walkRoot = userRoot;
    const QString manyHits = temp.filePath(QStringLiteral("d"));
    if (userRoot.isEmpty()) {
        const QString a = temp.filePath(QStringLiteral("a")), b = temp.filePath(QStringLiteral("b")),
                      c = temp.filePath(QStringLiteral("c")), e = temp.filePath(QStringLiteral("e"));
        quint64 counter = 0, random = 7;
        QElapsedTimer generation;
        generation.start();
        if (!makeIdenticalGroups(a) || !makeEqualSizeUnique(b) || !QDir().mkpath(c)
            || !makeDeepTree(c, 6, counter, random) || !makeManyHits(manyHits) || (million && !makeMillionTiny(e))) {
            out << "could not generate the trees in " << temp.path() << Qt::endl;
            return 1;
        }
        ::sync(); // keep write-back of the fresh trees out of the timings
        out << QStringLiteral("trees generated in %1 s").arg(generation.elapsed() / 1000.0, 0, 'f', 1) << Qt::endl;
        trees = {{QStringLiteral("(a) identical groups"), a},
                 {QStringLiteral("(b) equal size, different content"), b},
                 {QStringLiteral("(c) deep tree, small unique files"), c}};
        if (million)
            trees.push_back({QStringLiteral("(e) a million tiny files"), e});
        walkRoot = c;
    } else {
        trees = {{userRoot, userRoot}};
    }
    out << QStringLiteral("%1 rounds per tool, alternating, after one discarded; %2")
               .arg(QString::number(settings.rounds),
                    settings.cold ? QStringLiteral("cold: the page cache is dropped before every run")
                                  : QStringLiteral("warm"))
        << Qt::endl;

    Ratios ratios;
    if (!walksOnly) {
        for (const auto& [label, root] : trees)
            compareDuplicates(out, label, root, settings, ratios);
    }
    // The generated deep tree holds small files only; on a real tree the walk looks for files
    // of a megabyte or more, as the large-file page does.
    compareWalk(out, QStringLiteral("walk"), walkRoot, userRoot.isEmpty() ? 4000 : qint64(1) << 20, 0, settings,
                ratios);
    // Many hits, of which the page keeps its 500.
    if (userRoot.isEmpty())
        compareWalk(out, QStringLiteral("(d) walk, many hits"), manyHits, 4096, kPageLimit, settings, ratios);
    if (!ratios.agree)
        out << "result sets DIFFER between the tools" << Qt::endl;
    // Ours / theirs, each the tree with the largest median: lower is better.
    for (const auto& [name, ratio] : ratios.worst)
        out << BenchRounds::describeRatio(name, ratio) << Qt::endl;
    return ratios.agree ? 0 : 1;
}
