// Measures the stdio MCP server tamberlode-mcp against the floor of its own pipes
// (mcp_echo_floor: the same reader-thread hand-over with a fixed answer of the same size),
// in microseconds per request over one persistent connection: tools/list and get_app_info,
// one request at a time and pipelined. It also times a find_large_files answer with many
// hits against find on the same tree, both as whole processes. Ratios are ours / the other,
// lower is better; the last line is the worst stdio ratio.
//
//   mcp_bench [--server PATH] [--floor PATH] [--requests N] [--rounds N] [--root DIR]

#include "BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kWarmUp = 200;
constexpr qint64 kLargeFileThreshold = 4096;

struct Options {
    QString server;
    QString floor;
    QString root;
    int requests = 10000;
    int rounds = 5;
};

double nowSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

using RequestMaker = std::function<QByteArray(int id)>;

QByteArray toolsListRequest(int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) + R"(,"method":"tools/list"})" + '\n';
}

QByteArray appInfoRequest(int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id)
        + R"(,"method":"tools/call","params":{"name":"get_app_info","arguments":{}}})" + '\n';
}

bool oneAtATime(BenchProcess& process, const RequestMaker& request, int count, int firstId)
{
    QByteArray line;
    for (int i = 0; i < count; ++i) {
        if (!process.writeAll(request(firstId + i)) || !process.readLine(line))
            return false;
    }
    return true;
}

// The client sends every request without waiting; a second thread writes so that neither
// side stalls on a full pipe.
bool pipelined(BenchProcess& process, const RequestMaker& request, int count, int firstId)
{
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += request(firstId + i);
    std::thread writer([&process, &all] { process.writeAll(all); });
    QByteArray line;
    bool complete = true;
    for (int i = 0; i < count && complete; ++i)
        complete = process.readLine(line);
    writer.join();
    return complete;
}

struct Figure {
    double ours = -1;
    double floor = -1;
};

double timeRound(BenchProcess& process, const RequestMaker& request, bool pipelinedMode, int count, int firstId)
{
    const double start = nowSeconds();
    const bool ok =
        pipelinedMode ? pipelined(process, request, count, firstId) : oneAtATime(process, request, count, firstId);
    return ok ? (nowSeconds() - start) * 1e6 / count : -1;
}

// Median microseconds per request of the server and the floor, each over one connection
// after the warm-up. Their rounds alternate, so a change in the machine's load falls on both.
Figure microsPerRequest(const QStringList& floorArguments, const RequestMaker& request, bool pipelinedMode,
                        const Options& options)
{
    BenchProcess ours, floor;
    if (!ours.start(options.server, {}) || !floor.start(options.floor, floorArguments)
        || !oneAtATime(ours, request, kWarmUp, 1) || !oneAtATime(floor, request, kWarmUp, 1))
        return {};
    std::vector<double> oursRounds, floorRounds;
    int nextId = kWarmUp + 1;
    for (int round = 0; round < options.rounds; ++round) {
        oursRounds.push_back(timeRound(ours, request, pipelinedMode, options.requests, nextId));
        floorRounds.push_back(timeRound(floor, request, pipelinedMode, options.requests, nextId));
        nextId += options.requests;
    }
    ours.finish();
    floor.finish();
    if (std::min(*std::min_element(oursRounds.begin(), oursRounds.end()),
                 *std::min_element(floorRounds.begin(), floorRounds.end()))
        <= 0)
        return {};
    return {median(oursRounds), median(floorRounds)};
}

qsizetype answerSize(const QString& server, const RequestMaker& request)
{
    BenchProcess process;
    QByteArray line;
    if (!process.start(server, {}) || !process.writeAll(request(1)) || !process.readLine(line))
        return -1;
    process.finish();
    return line.size();
}

// Every stdio figure; returns the worst ratio to the floor, negative when a run failed.
double compareStdio(QTextStream& out, const Options& options)
{
    struct Method {
        const char* name;
        RequestMaker request;
    };
    const Method methods[] = {{"tools_list", toolsListRequest}, {"get_app_info", appInfoRequest}};
    double worst = 0;
    for (const Method& method : methods) {
        const qsizetype size = answerSize(options.server, method.request);
        if (size < 0)
            return -1;
        const QStringList floorArguments{QString::number(size)};
        for (const bool pipelinedMode : {false, true}) {
            const auto [ours, floor] = microsPerRequest(floorArguments, method.request, pipelinedMode, options);
            if (ours <= 0 || floor <= 0)
                return -1;
            const QString figure = QStringLiteral("%1_%2").arg(QLatin1String(method.name),
                                                               pipelinedMode ? QStringLiteral("pipelined")
                                                                             : QStringLiteral("one_at_a_time"));
            out << QStringLiteral("%1: answer %2 bytes | ours %3 us, floor %4 us | %1_ratio_vs_floor=%5")
                       .arg(figure, QString::number(size), QString::number(ours, 'f', 1),
                            QString::number(floor, 'f', 1), QString::number(ours / floor, 'f', 3))
                << Qt::endl;
            worst = std::max(worst, ours / floor);
        }
    }
    return worst;
}

// 100,000 files of exactly the threshold (sparse: no data blocks) and 20,000 smaller ones.
bool makeLargeFileTree(const QString& root)
{
    for (int folder = 0; folder < 100; ++folder) {
        const QString dir = QStringLiteral("%1/d%2").arg(root, QString::number(folder));
        if (!QDir().mkpath(dir))
            return false;
        for (int file = 0; file < 1200; ++file) {
            const QByteArray path = QFile::encodeName(QStringLiteral("%1/file_%2.bin").arg(dir, QString::number(file)));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            const off_t size = file < 1000 ? kLargeFileThreshold + file : kLargeFileThreshold - 1 - file;
            const bool sized = ::ftruncate(fd, size) == 0;
            ::close(fd);
            if (!sized)
                return false;
        }
    }
    return true;
}

struct Timing {
    double wall = 0, cpu = 0, rssMiB = 0;
    std::set<QString> paths;
    bool ok = true;
};

Timing medianRuns(int rounds, const std::function<BenchProcess::Usage()>& run,
                  const std::function<std::set<QString>(const QByteArray&)>& paths)
{
    run(); // warms the caches for every tool alike
    std::vector<double> walls, cpus, rss;
    Timing timing;
    for (int round = 0; round < rounds; ++round) {
        const BenchProcess::Usage usage = run();
        timing.ok = timing.ok && usage.exitedCleanly;
        walls.push_back(usage.wallSeconds);
        cpus.push_back(usage.cpuSeconds);
        rss.push_back(double(usage.peakRssKiB) / 1024);
        if (round == 0)
            timing.paths = paths(usage.output);
    }
    timing.wall = median(walls);
    timing.cpu = median(cpus);
    timing.rssMiB = median(rss);
    return timing;
}

std::set<QString> answeredPaths(const QByteArray& output)
{
    const QJsonObject response = QJsonDocument::fromJson(output.trimmed()).object();
    const QString text = response["result"]["content"][0]["text"].toString();
    std::set<QString> paths;
    for (const QJsonValue& file : QJsonDocument::fromJson(text.toUtf8())["files"].toArray())
        paths.insert(file["path"].toString());
    return paths;
}

std::set<QString> printedPaths(const QByteArray& output)
{
    std::set<QString> paths;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            paths.insert(QFile::decodeName(line.mid(space + 1)));
    }
    return paths;
}

QString describe(const char* name, const Timing& timing)
{
    return QStringLiteral("%1 %2 s (cpu %3 s, peak %4 MiB)")
        .arg(QLatin1String(name), QString::number(timing.wall, 'f', 3), QString::number(timing.cpu, 'f', 3),
             QString::number(timing.rssMiB, 'f', 1));
}

bool compareLargeFiles(QTextStream& out, const Options& options, const QString& root)
{
    const QJsonObject call{
        {"jsonrpc", "2.0"},
        {"id", 1},
        {"method", "tools/call"},
        {"params",
         QJsonObject{
             {"name", "find_large_files"},
             {"arguments",
              QJsonObject{{"root_path", root}, {"min_size_bytes", kLargeFileThreshold}, {"max_results", 100000000}}}}}};
    const QByteArray request = QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n';
    const Timing ours = medianRuns(
        options.rounds, [&] { return BenchProcess::run(options.server, {}, request); }, answeredPaths);
    const Timing find = medianRuns(
        options.rounds,
        [&] {
            return BenchProcess::run(QStringLiteral("find"),
                                     {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-size"),
                                      QStringLiteral("+%1c").arg(kLargeFileThreshold - 1), QStringLiteral("-printf"),
                                      QStringLiteral("%s %p\\n")});
        },
        printedPaths);
    const bool same = ours.ok && find.ok && ours.paths == find.paths;
    out << QStringLiteral("find_large_files: hits ours=%1 find=%2 %3 | %4 | %5")
               .arg(QString::number(ours.paths.size()), QString::number(find.paths.size()),
                    same ? QStringLiteral("same paths") : QStringLiteral("PATHS DIFFER"), describe("ours", ours),
                    describe("find", find))
        << Qt::endl;
    out << QStringLiteral("large_files_time_ratio_vs_find=%1").arg(ours.wall / find.wall, 0, 'f', 3) << Qt::endl;
    return same;
}

bool parseOptions(const QStringList& arguments, Options& options)
{
    const QString here = QCoreApplication::applicationDirPath();
    options.server = QDir(here).filePath(QStringLiteral("../tamberlode-mcp"));
    options.floor = QDir(here).filePath(QStringLiteral("mcp_echo_floor"));
    BenchProcess::setLauncher(QDir(here).filePath(QStringLiteral("bench_launch")));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments.at(i);
        if (i + 1 >= arguments.size())
            return false;
        const QString value = arguments.at(++i);
        if (option == QLatin1String("--server"))
            options.server = value;
        else if (option == QLatin1String("--floor"))
            options.floor = value;
        else if (option == QLatin1String("--root"))
            options.root = value;
        else if (option == QLatin1String("--requests"))
            options.requests = std::max(1, value.toInt());
        else if (option == QLatin1String("--rounds"))
            options.rounds = std::max(1, value.toInt());
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    Options options;
    if (!parseOptions(app.arguments(), options)) {
        out << "usage: mcp_bench [--server PATH] [--floor PATH] [--requests N] [--rounds N] [--root DIR]" << Qt::endl;
        return 2;
    }

    QTemporaryDir temp;
    QString root = options.root;
    if (root.isEmpty()) {
        root = temp.filePath(QStringLiteral("large"));
        if (!makeLargeFileTree(root)) {
            out << "could not generate the tree in " << temp.path() << Qt::endl;
            return 1;
        }
    }
    const bool samePaths = compareLargeFiles(out, options, root);

    const double worst = compareStdio(out, options);
    if (worst < 0) {
        out << "a server did not answer every request" << Qt::endl;
        return 1;
    }
    out << QStringLiteral("stdio_ratio_vs_floor=%1").arg(worst, 0, 'f', 3) << Qt::endl;
    return samePaths ? 0 : 1;
}
