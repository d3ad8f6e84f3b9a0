#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tamberlode::test {

// Points HOME, the XDG folders, XDG_RUNTIME_DIR (0700) and TMPDIR at a fresh temporary folder, so
// settings, data files, keys and sockets of a test never touch the real user's. Create it
// before the application object and before the first QSettings.
class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();

    QString root() const { return m_dir.path(); }
    QString home() const;
    static TestSandbox* current();

    // Records an update check made just now, so a GUI started in the sandbox, in this process
    // or as a child, skips its daily check and stays off the network. Needs the program's
    // identity, like every QSettings of the sandbox.
    static void markUpdateCheckedNow();

private:
    QTemporaryDir m_dir;
};

} // namespace tamberlode::test
