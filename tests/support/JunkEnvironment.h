#pragma once

#include "support/TestSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace tamberlode::test {

inline const char* const windowsBaseVariables[] = {"LOCALAPPDATA", "APPDATA", "SystemRoot", "windir", "ProgramData"};

// The junk table reads these on every call; a test starts from none of them set, as on Linux.
inline void clearWindowsBases()
{
    for (const char* variable : windowsBaseVariables)
        qunsetenv(variable);
}

inline void pointVariableAt(const char* variable, const QString& folder)
{
    QDir().mkpath(folder);
    qputenv(variable, QFile::encodeName(folder));
}

// Empties the sandbox home, so each test sees only the junk folders it creates.
inline void resetHome()
{
    const TestSandbox* sandbox = TestSandbox::current();
    if (!sandbox)
        qFatal("resetHome needs the test sandbox");
    QDir(sandbox->home()).removeRecursively();
    QDir().mkpath(sandbox->home());
}

} // namespace tamberlode::test
