// Measures the stdio MCP server tamberlode-mcp against the floor of its own pipes
// (mcp_echo_floor: the same reader-thread hand-over with a fixed answer of the same size),
// in microseconds per request over one persistent connection: tools/list and get_app_info,
// one request at a time and pipelined, in alternating rounds after a warm-up. It also times a
// find_large_files answer with many hits against find on the same tree (generated, under
// --work DIR if given, or --root DIR), both as whole processes in alternating rounds after one
// discarded round each, and compares the sizes and paths they list; with --cold (as root) the
// page cache is dropped before each of those runs. Every figure shows its median with the
// minimum and maximum; ratios are ours / the other round by round, median [min .. max], lower
// is better. The last line is the worst stdio ratio.
//
//   mcp_bench [--server PATH] [--floor PATH] [--requests N] [--rounds N] [--root DIR | --work DIR] [--cold]

#include "BenchRounds.h"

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
    QString work;
    int requests = 10000;
    int rounds = 5;
    bool cold = false;
};

double nowSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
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
    bool ok = false;
    BenchRounds::Result ours, floor; // microseconds per request, round by round
};

double timeRound(BenchProcess& process, const RequestMaker& request, bool pipelinedMode, int count, int firstId)
{
    const double start = nowSeconds();
    const bool ok =
        pipelinedMode ? pipelined(process, request, count, firstId) : oneAtATime(process, request, count, firstId);
    return ok ? (nowSeconds() - start) * 1e6 / count : -1;
}

// Microseconds per request of the server and the floor, each over one connection after the
// warm-up. Their rounds alternate, so a change in the machine's load falls on both.
Figure microsPerRequest(const QStringList& floorArguments, const RequestMaker& request, bool pipelinedMode,
                        const Options& options)
{
    BenchProcess ours, floor;
    if (!ours.start(options.server, {}) || !floor.start(options.floor, floorArguments)
        || !oneAtATime(ours, request, kWarmUp, 1) || !oneAtATime(floor, request, kWarmUp, 1))
        return {};
    Figure figure;
    int nextId = kWarmUp + 1;
    for (int round = 0; round < options.rounds; ++round) {
        figure.ours.walls.push_back(timeRound(ours, request, pipelinedMode, options.requests, nextId));
        figure.floor.walls.push_back(timeRound(floor, request, pipelinedMode, options.requests, nextId));
        nextId += options.requests;
    }
    ours.finish();
    floor.finish();
    figure.ours.wall = BenchRounds::spreadOf(figure.ours.walls);
    figure.floor.wall = BenchRounds::spreadOf(figure.floor.walls);
    figure.ok = std::min(figure.ours.wall.min, figure.floor.wall.min) > 0;
    return figure;
}

QString describeMicros(const char* label, const BenchRounds::Spread& spread)
{
    return QStringLiteral("%1 %2 us [%3 .. %4]")
        .arg(QLatin1String(label), QString::number(spread.median, 'f', 1), QString::number(spread.min, 'f', 1),
             QString::number(spread.max, 'f', 1));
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
            const Figure figure = microsPerRequest(floorArguments, method.request, pipelinedMode, options);
            if (!figure.ok)
                return -1;
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(method.name),
                                                             pipelinedMode ? QStringLiteral("pipelined")
                                                                           : QStringLiteral("one_at_a_time"));
            const BenchRounds::Spread ratio = BenchRounds::ratio(figure.ours, figure.floor);
            out << QStringLiteral("%1: answer %2 bytes | %3, %4 | %5")
                       .arg(name, QString::number(size), describeMicros("ours", figure.ours.wall),
                            describeMicros("floor", figure.floor.wall),
                            BenchRounds::describeRatio(name + QStringLiteral("_ratio_vs_floor"), ratio))
                << Qt::endl;
            worst = std::max(worst, ratio.median);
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

using SizedPaths = std::set<std::pair<qint64, QString>>;

SizedPaths answeredFiles(const QByteArray& output)
{
    const QJsonObject response = QJsonDocument::fromJson(output.trimmed()).object();
    const QString text = response["result"]["content"][0]["text"].toString();
    SizedPaths files;
    for (const QJsonValue& file : QJsonDocument::fromJson(text.toUtf8())["files"].toArray())
        files.insert({file["size_bytes"].toInteger(), file["path"].toString()});
    return files;
}

// find -printf '%s %p\n': a size and a path a line.
SizedPaths printedFiles(const QByteArray& output)
{
    SizedPaths files;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            files.insert({line.left(space).toLongLong(), QFile::decodeName(line.mid(space + 1))});
    }
    return files;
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
    const QString server = options.server;
    const std::vector<BenchRounds::Tool> tools{
        {QStringLiteral("ours"), [server, request] { return BenchProcess::run(server, {}, request); }},
        {QStringLiteral("find"),
         [root] {
             return BenchProcess::run(QStringLiteral("find"),
                                      {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-size"),
                                       QStringLiteral("+%1c").arg(kLargeFileThreshold - 1), QStringLiteral("-printf"),
                                       QStringLiteral("%s %p\\n")});
         }},
    };
    const std::vector<BenchRounds::Result> results = BenchRounds::run(tools, options.rounds, options.cold);
    const SizedPaths ours = answeredFiles(results[0].output);
    const SizedPaths find = printedFiles(results[1].output);
    const bool same = results[0].ok && results[1].ok && ours == find;
    out << QStringLiteral("find_large_files%1: hits ours=%2 find=%3 %4")
               .arg(options.cold ? QStringLiteral(" (cold)") : QString(), QString::number(ours.size()),
                    QString::number(find.size()),
                    same ? QStringLiteral("same sizes and paths") : QStringLiteral("SIZES OR PATHS DIFFER"))
        << Qt::endl;
    for (std::size_t i = 0; i < tools.size(); ++i)
        out << "  " << BenchRounds::describe(tools[i].label, results[i]) << Qt::endl;
    out << BenchRounds::describeRatio(QStringLiteral("large_files_time_ratio_vs_find"),
                                      BenchRounds::ratio(results[0], results[1]))
        << Qt::endl;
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
        if (option == QLatin1String("--cold")) {
            options.cold = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return false;
        const QString value = arguments.at(++i);
        if (option == QLatin1String("--server"))
            options.server = value;
        else if (option == QLatin1String("--floor"))
            options.floor = value;
        else if (option == QLatin1String("--root"))
            options.root = value;
        else if (option == QLatin1String("--work"))
            options.work = value;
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
        out << "usage: mcp_bench [--server PATH] [--floor PATH] [--requests N] [--rounds N] [--root DIR | --work "
               "DIR] [--cold]"
            << Qt::endl;
        return 2;
    }
    if (options.cold && !BenchRounds::canDropCaches()) {
        out << "the cold mode drops the page cache before every run, which takes root" << Qt::endl;
        return 2;
    }

    QTemporaryDir temp(options.work.isEmpty() ? QDir::tempPath() + QStringLiteral("/mcp_bench-XXXXXX")
                                              : QDir(options.work).filePath(QStringLiteral("mcp_bench-XXXXXX")));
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
