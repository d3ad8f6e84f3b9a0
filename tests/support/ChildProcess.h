#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tamberlode::test {

// Runs one of the built programs as a child process over pipes: lines in on its standard
// input, lines out of its standard output, each read bounded by a timeout. Standard error
// is kept apart so it never mixes with the protocol lines. A child still running when the
// helper dies is killed.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Path of a program in the build folder named by TAMBERLODE_BUILD_DIR.
    static QString builtProgram(const QString& name);

    // Caps a resource of the child (setrlimit: RLIMIT_FSIZE, RLIMIT_NOFILE, ...), soft and
    // hard alike, so the child cannot raise it again. A child over its file-size limit gets
    // a failed write, as on a full disk, instead of being killed. Set before start().
    void limitResource(int resource, quint64 limit);

    // The child's whole environment in place of this process's. Set before start().
    void setEnvironment(const QProcessEnvironment& environment);

    // Starts the built program `name`; false (with the reason in errorString) when it does not start.
    bool start(const QString& name, const QStringList& arguments = {});
    QString errorString() const;

    void writeLine(const QByteArray& line);
    void closeInput();

    // The next line of standard output without its line break; nothing when no whole line
    // came within the timeout or the output ended.
    std::optional<QByteArray> readLine(int timeoutMs = 10000);

    // Asks the program to end (SIGTERM) and waits for it.
    void terminate(int timeoutMs = 10000);

    // Waits for the program to end, true when it did; remainingOutput() then holds what it
    // still wrote.
    bool waitForExit(int timeoutMs = 10000);
    QByteArray remainingOutput();
    int exitCode() const;
    bool isRunning() const;
    qint64 processId() const;
    QProcess::ExitStatus exitStatus() const;
    QByteArray standardError();

private:
    QProcess m_process;
    std::vector<std::pair<int, quint64>> m_limits;
};

} // namespace tamberlode::test
