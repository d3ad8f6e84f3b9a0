#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A child process over raw pipes, for the benchmarks: no event loop and no extra copies on
// our side, so what is measured is the child and the pipes. Standard error goes to
// /dev/null. What a whole run cost comes from wait4 in bench_launch, which starts it.
class BenchProcess {
public:
    struct Usage {
        bool exitedCleanly = false; // ended by itself with exit code 0
        double wallSeconds = 0;
        double cpuSeconds = 0; // user + system
        long peakRssKiB = 0;
        QByteArray output;
    };

    BenchProcess() = default;
    ~BenchProcess();
    BenchProcess(const BenchProcess&) = delete;
    BenchProcess& operator=(const BenchProcess&) = delete;

    // The bench_launch program that run() starts its programs through.
    static void setLauncher(const QString& launcher);

    // Looks `program` up in PATH unless it holds a slash.
    bool start(const QString& program, const QStringList& arguments);
    bool writeAll(const QByteArray& bytes) const;
    void closeInput();
    // The next line of standard output without its line break; false at the end of output.
    bool readLine(QByteArray& line);
    // Closes standard input, reads what is left of standard output and reaps the child.
    Usage finish();

    // Runs a program to its end through the launcher, with `input` on its standard input.
    static Usage run(const QString& program, const QStringList& arguments, const QByteArray& input = {});

private:
    bool spawn(const QStringList& command, int reportPipe);
    bool fill();

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_report = -1; // the launcher's account of the run
    QByteArray m_buffer;
    qsizetype m_consumed = 0;
    qint64 m_startNsecs = 0;
};
