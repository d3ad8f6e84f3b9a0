/*
 * Spawns a child with pipes on its standard input and output, talks to it in blocking calls and
 * measures it. A line dialogue goes start, writeAll, readLine, then finish; run does a whole run
 * in one call, through a launcher that sends its figures back over a third pipe. Reads collect in
 * one buffer shared by readLine and finish, with m_consumed marking how much has been handed out.
 * The object owns its pipe ends and the child until finish or the destructor.
 */
#include "BenchProcess.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

qint64 nowNsecs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sets the descriptor to -1 after closing, so a second call, as in closeInput and then finish,
// does nothing.
void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString& launcherPath()
{
    static QString path;
    return path;
}

} // namespace

void BenchProcess::setLauncher(const QString& launcher)
{
    launcherPath() = launcher;
}

BenchProcess::~BenchProcess()
{
    closeIfOpen(m_input);
    closeIfOpen(m_output);
    closeIfOpen(m_report);
    // Still positive only when finish() has not reaped the child; the wait after the kill keeps it
    // from staying behind as a zombie.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool BenchProcess::start(const QString& program, const QStringList& arguments)
{
    return spawn(QStringList{program} + arguments, -1);
}

bool BenchProcess::spawn(const QStringList& command, int reportPipe)
{
    int toChild[2], fromChild[2];
    // Close-on-exec keeps our ends out of the child: if it inherited the write end of its own
    // input, it would never see end of file there. The dup2 copies on 0 and 1 lose the flag.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    std::vector<QByteArray> encoded;
    for (const QString& argument : command)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (reportPipe >= 0)
        posix_spawn_file_actions_adddup2(&actions, reportPipe, 3);
    m_startNsecs = nowNsecs();
    const int status = ::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_input = toChild[1];
    m_output = fromChild[0];
    if (status != 0) {
        // After a failed spawn the pid is unspecified, and the destructor would otherwise signal
        // it.
        m_pid = -1;
        closeIfOpen(m_input);
        closeIfOpen(m_output);
        return false;
    }
    return true;
}

bool BenchProcess::writeAll(const QByteArray& bytes) const
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_input, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

void BenchProcess::closeInput()
{
    closeIfOpen(m_input);
}

bool BenchProcess::fill()
{
    if (m_consumed > 0) {
        m_buffer.remove(0, m_consumed);
        m_consumed = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + 65536);
    ssize_t got;
    do
        got = ::read(m_output, m_buffer.data() + old, 65536);
    while (got < 0 && errno == EINTR);
    m_buffer.resize(old + (got > 0 ? got : 0));
    return got > 0;
}

bool BenchProcess::readLine(QByteArray& line)
{
    qsizetype searchFrom = m_consumed;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', searchFrom);
        if (end >= 0) {
            line = m_buffer.mid(m_consumed, end - m_consumed);
            m_consumed = end + 1;
            return true;
        }
        // Only the new bytes need scanning: with 10 bytes held and 4 consumed, fill() moves the
        // other 6 to the front and new data starts at 6.
        searchFrom = m_buffer.size() - m_consumed; // offsets move when fill() drops consumed bytes
        if (!fill())
            return false;
    }
}

BenchProcess::Usage BenchProcess::finish()
{
    closeInput();
    // Draining to end of file comes before the wait: a child blocked on a full pipe would never
    // exit.
    while (fill()) {}
    Usage usage;
    usage.output = m_buffer.mid(m_consumed);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    usage.wallSeconds = double(nowNsecs() - m_startNsecs) / 1e9;
    m_pid = -1;
    closeIfOpen(m_output);
    usage.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (m_report >= 0) {
        char report[128] = {};
        const ssize_t got = ::read(m_report, report, sizeof report - 1);
        double wall = 0, cpu = 0;
        long rss = 0;
        // The launcher's figures replace our own wall time; a missing or malformed report makes
        // the run count as failed.
        if (got > 0 && std::sscanf(report, "%lf %lf %ld", &wall, &cpu, &rss) == 3) {
            usage.wallSeconds = wall;
            usage.cpuSeconds = cpu;
            usage.peakRssKiB = rss;
        } else {
            usage.exitedCleanly = false;
        }
        closeIfOpen(m_report);
    }
    return usage;
}

BenchProcess::Usage BenchProcess::run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    BenchProcess process;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {};
    // dup2 onto descriptor 3 clears close-on-exec for the launcher's copy only.
    const bool started = process.spawn(QStringList{launcherPath(), program} + arguments, report[1]);
    ::close(report[1]);
    // Handed over before the check, so the destructor closes it after a failed start too.
    process.m_report = report[0];
    if (!started)
        return {};
    process.writeAll(input);
    return process.finish();
}
