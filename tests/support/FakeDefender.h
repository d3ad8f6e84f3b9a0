#pragma once

#include "support/FileTree.h"
#include "support/ScopedEnvironmentVariable.h"

#include <QStringList>

namespace tamberlode::test {

// Stand-ins for the programs the virus scanner drives, for its whole life: a "powershell" first
// on PATH and, on request, copies of Defender's command-line scanner below the ProgramData and
// ProgramFiles folders, which point into the fixture folder. Both write how they were called
// into the fixture folder ("args", "runs", "pid"; "mpcmdrun", "mpcmdrun-pid"), the fake
// PowerShell prints the fixture files "stderr" and "stdout", and then each sleeps for the
// seconds in "sleep-<job>" ("sleep-status", "sleep-quick", "sleep-full", "sleep-custom-collect",
// "sleep-mpcmdrun"), so a kill ends it entirely. The scanner only starts them where the platform
// says Defender is there (FakePlatform::defenderSupported).
class FakeDefender {
public:
    FakeDefender();

    const FileTree& fixture() const { return m_fixture; }
    // A command-line scanner at `relative` in the fixture folder; one below a "Platform/<version>"
    // folder also appends that version path to "mpcmdrun-which" when it runs.
    void installCommandLineScanner(const QString& relative) const;
    // The lines of a fixture file, none when it does not exist.
    QStringList lines(const QString& name) const;
    // Whether the process whose id a fake wrote into the fixture file `pidFile` still runs.
    bool running(const QString& pidFile) const;

private:
    FileTree m_bin;
    FileTree m_fixture;
    ScopedEnvironmentVariable m_path;
    ScopedEnvironmentVariable m_fakeDir;
    ScopedEnvironmentVariable m_programData;
    ScopedEnvironmentVariable m_programFiles;
};

} // namespace tamberlode::test
