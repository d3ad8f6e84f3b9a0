/*
 * Times several tools against each other and condenses the rounds into minimum, median and
 * maximum. The results of run can be merged by bestOf or compared by ratio, and the describe
 * functions turn the figures into text. Wall times stay in round order in each result, because
 * bestOf and ratio pair the two sides by round index; spreadOf therefore sorts a copy.
 */
#include "BenchRounds.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>

bool BenchRounds::canDropCaches()
{
    return ::geteuid() == 0 && QFile::exists(QStringLiteral("/proc/sys/vm/drop_caches"));
}

// Written-back first, so that the next run neither waits for dirty pages nor finds them.
bool BenchRounds::dropCaches()
{
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

std::vector<BenchRounds::Result> BenchRounds::run(const std::vector<Tool>& tools, int rounds, bool cold)
{
    std::vector<Result> results(tools.size());
    std::vector<std::vector<double>> cpus(tools.size()), rss(tools.size());
    // Round 0 is a warm-up whose figures are dropped, so rounds = 5 runs each tool six times.
    // Tools take turns within a round, so a slow drift of the machine touches them alike.
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t i = 0; i < tools.size(); ++i) {
            if (cold && !dropCaches())
                results[i].ok = false;
            BenchProcess::Usage usage = tools[i].run();
            if (round == 0)
                continue;
            Result& result = results[i];
            result.ok = result.ok && usage.exitedCleanly;
            if (round == 1)
                result.output = std::move(usage.output);
            result.walls.push_back(usage.wallSeconds);
            cpus[i].push_back(usage.cpuSeconds);
            rss[i].push_back(double(usage.peakRssKiB) / 1024);
        }
    }
    for (std::size_t i = 0; i < tools.size(); ++i) {
        results[i].wall = spreadOf(results[i].walls);
        results[i].cpu = spreadOf(cpus[i]);
        results[i].rssMiB = spreadOf(rss[i]);
    }
    return results;
}

BenchRounds::Result BenchRounds::bestOf(const Result& a, const Result& b)
{
    Result best = a;
    best.ok = a.ok && b.ok;
    for (std::size_t i = 0; i < best.walls.size() && i < b.walls.size(); ++i)
        best.walls[i] = std::min(a.walls[i], b.walls[i]);
    best.wall = spreadOf(best.walls);
    // CPU and memory are kept only as spreads, not by round, so both come whole from the side with
    // the lower median wall time; a tie goes to a.
    best.cpu = a.wall.median <= b.wall.median ? a.cpu : b.cpu;
    best.rssMiB = a.wall.median <= b.wall.median ? a.rssMiB : b.rssMiB;
    return best;
}

BenchRounds::Spread BenchRounds::ratio(const Result& a, const Result& b)
{
    // Each round gives its own quotient: walls 1 and 3 against 2 and 2 give 0.5 and 1.5, so the
    // median is 1.0. A zero time in b is skipped, as it cannot divide.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.walls.size() && i < b.walls.size(); ++i)
        if (b.walls[i] > 0)
            ratios.push_back(a.walls[i] / b.walls[i]);
    return spreadOf(ratios);
}

BenchRounds::Spread BenchRounds::spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values: for 1, 2, 4, 9 the median is (2 + 4) / 2 = 3.
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

QString BenchRounds::describe(const QString& label, const Result& result)
{
    return QStringLiteral("%1 %2 s [%3 .. %4] (cpu %5 s, peak %6 MiB)")
        .arg(label, QString::number(result.wall.median, 'f', 3), QString::number(result.wall.min, 'f', 3),
             QString::number(result.wall.max, 'f', 3), QString::number(result.cpu.median, 'f', 3),
             QString::number(result.rssMiB.median, 'f', 1));
}

QString BenchRounds::describeRatio(const QString& name, const Spread& ratio)
{
    return QStringLiteral("%1=%2 [%3 .. %4]")
        .arg(name, QString::number(ratio.median, 'f', 3), QString::number(ratio.min, 'f', 3),
             QString::number(ratio.max, 'f', 3));
}
