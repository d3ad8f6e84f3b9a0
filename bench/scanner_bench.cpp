// Measures the duplicate-file scanner against jdupes (also in its -Q mode, which like ours
// trusts the digests) and fdupes, and the large-file scanner's walk against find and fd, on
// trees generated in a temporary folder or on the tree given with --root. Every tool runs as
// a whole process (ours through scan_driver), the same number of times, and counts with its
// medians of wall time, user+system CPU and peak RSS; the result sets are compared. The
// last lines are the ratios ours / theirs of the worst tree, lower is better.
//
//   scanner_bench [--root DIR] [--rounds N]

#include "BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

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

struct Tool {
    QString label;
    QString program;
    QStringList arguments;
};

struct Measured {
    double wall = 0, cpu = 0, rssMiB = 0;
    QByteArray output;
    bool ok = true;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The same runs for every tool: one to warm the caches, then `rounds` timed ones whose
// medians count. Each run is a whole process started through bench_launch.
Measured measure(const Tool& tool, int rounds)
{
    Measured measured;
    measured.output = BenchProcess::run(tool.program, tool.arguments).output;
    std::vector<double> walls, cpus, rss;
    for (int round = 0; round < rounds; ++round) {
        const BenchProcess::Usage usage = BenchProcess::run(tool.program, tool.arguments);
        measured.ok = measured.ok && usage.exitedCleanly;
        walls.push_back(usage.wallSeconds);
        cpus.push_back(usage.cpuSeconds);
        rss.push_back(double(usage.peakRssKiB) / 1024);
    }
    measured.wall = median(walls);
    measured.cpu = median(cpus);
    measured.rssMiB = median(rss);
    return measured;
}

QString describe(const QString& label, const Measured& measured)
{
    return QStringLiteral("%1 %2 s (cpu %3 s, peak %4 MiB)")
        .arg(label, QString::number(measured.wall, 'f', 3), QString::number(measured.cpu, 'f', 3),
             QString::number(measured.rssMiB, 'f', 1));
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

struct Ratios {
    std::map<QString, double> worst; // ratio name -> worst (largest) value over the trees
    bool agree = true;

    void add(const QString& name, double ratio) { worst[name] = std::max(worst[name], ratio); }
};

void compareDuplicates(QTextStream& out, const QString& label, const QString& root, const QString& driver, int rounds,
                       Ratios& ratios)
{
    const std::vector<Tool> tools{
        {QStringLiteral("ours"), driver, {QStringLiteral("dup"), root}},
        {QStringLiteral("jdupes"), QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), root}},
        // Same work as ours: digests decide, no byte-by-byte confirmation.
        {QStringLiteral("jdupes_quick"),
         QStringLiteral("jdupes"),
         {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-Q"), root}},
        {QStringLiteral("fdupes"),
         QStringLiteral("fdupes"),
         {QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("-q"), root}},
    };
    std::vector<Measured> results;
    for (const Tool& tool : tools)
        results.push_back(measure(tool, rounds));
    const GroupSet ours = groupsOf(results[0].output);
    bool agree = results[0].ok;
    QStringList parts;
    for (size_t i = 0; i < tools.size(); ++i) {
        const bool same = results[i].ok && groupsOf(results[i].output) == ours;
        agree = agree && same;
        parts << describe(tools[i].label, results[i]) + (same ? QString() : QStringLiteral(" GROUPS DIFFER"));
    }
    ratios.agree = ratios.agree && agree;
    out << QStringLiteral("%1: %2 groups, %3 | %4")
               .arg(label, QString::number(ours.size()),
                    agree ? QStringLiteral("same groups") : QStringLiteral("GROUPS DIFFER"),
                    parts.join(QStringLiteral(" | ")))
        << Qt::endl;
    for (size_t i = 1; i < tools.size(); ++i)
        ratios.add(QStringLiteral("dup_time_ratio_vs_") + tools[i].label, results[0].wall / results[i].wall);
}

void compareWalk(QTextStream& out, const QString& root, const QString& driver, int rounds, Ratios& ratios)
{
    constexpr qint64 threshold = 4000;
    const QString sizeTest = QStringLiteral("+%1c").arg(threshold - 1); // find's +Nc is "more than N bytes"
    const std::vector<Tool> tools{
        {QStringLiteral("ours"), driver, {QStringLiteral("walk"), root, QString::number(threshold)}},
        {QStringLiteral("find"),
         QStringLiteral("find"),
         {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-size"), sizeTest}},
        {QStringLiteral("fd"),
         QStringLiteral("fdfind"),
         {QStringLiteral("--type"), QStringLiteral("f"), QStringLiteral("--hidden"), QStringLiteral("--no-ignore"),
          QStringLiteral("--absolute-path"), QStringLiteral("--size"),
          QStringLiteral("+%1b").arg(threshold), // fd's +N is "at least N"
          QStringLiteral("."), root}},
    };
    std::vector<Measured> results;
    QStringList parts;
    std::set<QString> ours;
    bool agree = true;
    for (size_t i = 0; i < tools.size(); ++i) {
        if (QStandardPaths::findExecutable(tools[i].program).isEmpty() && !tools[i].program.contains('/')) {
            parts << tools[i].label + QStringLiteral(" missing");
            results.push_back({});
            continue;
        }
        results.push_back(measure(tools[i], rounds));
        const std::set<QString> paths = pathsOf(results[i].output);
        if (i == 0)
            ours = paths;
        const bool same = results[i].ok && paths == ours;
        agree = agree && same;
        parts << describe(tools[i].label, results[i]) + (same ? QString() : QStringLiteral(" PATHS DIFFER"));
    }
    ratios.agree = ratios.agree && agree;
    out << QStringLiteral("walk: %1 files of %2 bytes or more, %3 | %4")
               .arg(QString::number(ours.size()), QString::number(threshold),
                    agree ? QStringLiteral("same paths") : QStringLiteral("PATHS DIFFER"),
                    parts.join(QStringLiteral(" | ")))
        << Qt::endl;
    for (size_t i = 1; i < tools.size(); ++i)
        if (results[i].wall > 0)
            ratios.add(QStringLiteral("walk_time_ratio_vs_") + tools[i].label, results[0].wall / results[i].wall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = app.arguments();
    QString userRoot;
    int rounds = 5;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--root"))
            userRoot = QFileInfo(arguments.at(i + 1)).absoluteFilePath();
        else if (arguments.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, arguments.at(i + 1).toInt());
    }
    if (QStandardPaths::findExecutable(QStringLiteral("jdupes")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("fdupes")).isEmpty()) {
        out << "jdupes or fdupes is missing: apt-get install jdupes fdupes (fd-find for the fd figure)" << Qt::endl;
        return 2;
    }
    const QString here = QCoreApplication::applicationDirPath();
    BenchProcess::setLauncher(QDir(here).filePath(QStringLiteral("bench_launch")));
    const QString driver = QDir(here).filePath(QStringLiteral("scan_driver"));

    QTemporaryDir temp;
    std::vector<std::pair<QString, QString>> trees; // label, root
    QString walkRoot = userRoot;
    if (userRoot.isEmpty()) {
        const QString a = temp.filePath(QStringLiteral("a")), b = temp.filePath(QStringLiteral("b")),
                      c = temp.filePath(QStringLiteral("c"));
        quint64 counter = 0, random = 7;
        QElapsedTimer generation;
        generation.start();
        if (!makeIdenticalGroups(a) || !makeEqualSizeUnique(b) || !QDir().mkpath(c)
            || !makeDeepTree(c, 6, counter, random)) {
            out << "could not generate the trees in " << temp.path() << Qt::endl;
            return 1;
        }
        ::sync(); // keep write-back of the fresh trees out of the timings
        out << QStringLiteral("trees generated in %1 s; reader threads up to %2")
                   .arg(QString::number(generation.elapsed() / 1000.0, 'f', 1),
                        QString::number(std::min(QThread::idealThreadCount(), 8)))
            << Qt::endl;
        trees = {{QStringLiteral("(a) identical groups"), a},
                 {QStringLiteral("(b) equal size, different content"), b},
                 {QStringLiteral("(c) deep tree, small unique files"), c}};
        walkRoot = c;
    } else {
        trees = {{userRoot, userRoot}};
    }

    Ratios ratios;
    for (const auto& [label, root] : trees)
        compareDuplicates(out, label, root, driver, rounds, ratios);
    compareWalk(out, walkRoot, driver, rounds, ratios);
    if (!ratios.agree)
        out << "result sets DIFFER between the tools" << Qt::endl;
    // Ours / theirs, the worst tree for each: lower is better.
    for (const auto& [name, ratio] : ratios.worst)
        out << QStringLiteral("%1=%2").arg(name, QString::number(ratio, 'f', 3)) << Qt::endl;
    return ratios.agree ? 0 : 1;
}
