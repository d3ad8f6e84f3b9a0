/*
 * Writes small shell scripts into temporary folders and points PATH and the program folders at
 * them, so that code which starts the real programs starts these instead. The scripts and the test
 * talk through files in the fixture folder: the test leaves output and sleep times there, and the
 * scripts leave their arguments and process ids.
 */
#include "support/FakeDefender.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace tamberlode::test {

namespace {

// The closing exec turns the shell into sleep under the same process id, so the id written by
// `echo $$` stays right and a kill leaves no child behind.
const char* const kFakePowerShell = R"SH(#!/bin/sh
d="$TAMBERLODE_FAKE_DIR"
printf '%s\n' "$@" > "$d/args"
printf '%s|%s\n' "$TAMBERLODE_SCAN_KIND" "$TAMBERLODE_SCAN_SINCE" >> "$d/runs"
echo $$ > "$d/pid"
[ -f "$d/stderr" ] && cat "$d/stderr" >&2
[ -f "$d/stdout" ] && cat "$d/stdout"
exec sleep "$(cat "$d/sleep-$TAMBERLODE_SCAN_KIND" 2>/dev/null || echo 0)"
)SH";

const char* const kFakeCommandLineScanner = R"SH(#!/bin/sh
d="$TAMBERLODE_FAKE_DIR"
echo "$*" >> "$d/mpcmdrun"
echo $$ > "$d/mpcmdrun-pid"
exec sleep "$(cat "$d/sleep-mpcmdrun" 2>/dev/null || echo 0)"
)SH";

QString executable(const FileTree& tree, const QString& relative, const QByteArray& script)
{
    const QString path = tree.file(relative, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    return path;
}

QByteArray prependedPath(const FileTree& bin)
{
    executable(bin, QStringLiteral("powershell"), kFakePowerShell);
    return QFile::encodeName(bin.root()) + ':' + qgetenv("PATH");
}

} // namespace

// The initializers read both folders, so m_bin and m_fixture must stay declared before the
// variables.
FakeDefender::FakeDefender()
    : m_path("PATH", prependedPath(m_bin))
    , m_fakeDir("TAMBERLODE_FAKE_DIR", QFile::encodeName(m_fixture.root()))
    , m_programData("ProgramData", QFile::encodeName(m_fixture.path(QStringLiteral("ProgramData"))))
    , m_programFiles("ProgramFiles", QFile::encodeName(m_fixture.path(QStringLiteral("ProgramFiles"))))
{
}

void FakeDefender::installCommandLineScanner(const QString& relative) const
{
    QByteArray script(kFakeCommandLineScanner);
    // "a/Platform/1.2/scan" gives "1.2"; a path without "Platform/" gives an empty string. The
    // extra echo goes before exec, since nothing after it would run.
    const QString which = QFileInfo(relative).path().section(QStringLiteral("Platform/"), 1);
    if (!which.isEmpty())
        script.replace("exec sleep", "echo '" + which.toUtf8() + "' >> \"$d/mpcmdrun-which\"\nexec sleep");
    executable(m_fixture, relative, script);
}

QStringList FakeDefender::lines(const QString& name) const
{
    QFile file(m_fixture.path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool FakeDefender::running(const QString& pidFile) const
{
    QFile file(m_fixture.path(pidFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int pid = file.readAll().trimmed().toInt();
    // Signal 0 only asks whether the process exists. Unreadable text converts to 0, which kill
    // would take as the caller's own process group.
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace tamberlode::test
