/*
 * Drives a child program through blocking QProcess calls, so a test needs no running event loop.
 * Limits and environment are collected first and take effect in start(); after that, lines go in
 * and out until the child ends or the destructor kills it.
 */
#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>

#include <csignal>
#include <sys/resource.h>

namespace tamberlode::test {

ChildProcess::ChildProcess()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

ChildProcess::~ChildProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ChildProcess::builtProgram(const QString& name)
{
    const QString buildDir = qEnvironmentVariable("TAMBERLODE_BUILD_DIR");
    return QDir(buildDir.isEmpty() ? QDir::currentPath() : buildDir).filePath(name);
}

void ChildProcess::limitResource(int resource, quint64 limit)
{
    m_limits.emplace_back(resource, limit);
}

void ChildProcess::setEnvironment(const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
}

bool ChildProcess::start(const QString& name, const QStringList& arguments)
{
    if (!m_limits.empty()) {
        // Runs in the forked child before exec; an ignored signal stays ignored across exec.
        m_process.setChildProcessModifier([limits = m_limits] {
            std::signal(SIGXFSZ, SIG_IGN);
            for (const auto& [resource, value] : limits) {
                // The cast is needed because glibc declares the resource as an enum in C++, while
                // the limits store a plain int.
                const rlimit limit{rlim_t(value), rlim_t(value)};
                ::setrlimit(static_cast<decltype(RLIMIT_FSIZE)>(resource), &limit);
            }
        });
    }
    m_process.start(builtProgram(name), arguments);
    return m_process.waitForStarted(10000);
}

QString ChildProcess::errorString() const
{
    return m_process.errorString();
}

void ChildProcess::writeLine(const QByteArray& line)
{
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(5000);
}

void ChildProcess::closeInput()
{
    m_process.closeWriteChannel();
}

std::optional<QByteArray> ChildProcess::readLine(int timeoutMs)
{
    // One deadline spans the whole call: if half a line arrives after 4000 of 10000 ms, the next
    // wait gets the remaining 6000.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    // Checked again because the last wait may have brought the line. An unfinished line stays
    // buffered for remainingOutput().
    if (!m_process.canReadLine())
        return std::nullopt;
    QByteArray line = m_process.readLine();
    line.chop(1);
    return line;
}

void ChildProcess::terminate(int timeoutMs)
{
    m_process.terminate();
    m_process.waitForFinished(timeoutMs);
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    // The state comes first because waitForFinished() returns false for a process that has already
    // ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QByteArray ChildProcess::remainingOutput()
{
    return m_process.readAllStandardOutput();
}

int ChildProcess::exitCode() const
{
    return m_process.exitCode();
}

QProcess::ExitStatus ChildProcess::exitStatus() const
{
    return m_process.exitStatus();
}

bool ChildProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 ChildProcess::processId() const
{
    return m_process.processId();
}

QByteArray ChildProcess::standardError()
{
    return m_process.readAllStandardError();
}

} // namespace tamberlode::test
