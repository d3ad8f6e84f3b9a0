/*
 * Redirects the home, XDG and temporary folders of the process into one temporary folder through
 * environment variables. It must be built before code that reads those variables, which is why the
 * test main creates it ahead of the application object.
 */
#include "support/TestSandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace tamberlode::test {

namespace {

TestSandbox* activeSandbox = nullptr;

void pointAt(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

TestSandbox::TestSandbox()
{
    Q_ASSERT(m_dir.isValid());
    pointAt("HOME", home());
    pointAt("XDG_CONFIG_HOME", root() + QStringLiteral("/config"));
    pointAt("XDG_DATA_HOME", root() + QStringLiteral("/data"));
    pointAt("XDG_CACHE_HOME", root() + QStringLiteral("/cache"));
    pointAt("XDG_STATE_HOME", root() + QStringLiteral("/state"));
    pointAt("TMPDIR", root() + QStringLiteral("/tmp")); // local sockets of tests live here
    const QString runtime = root() + QStringLiteral("/runtime");
    pointAt("XDG_RUNTIME_DIR", runtime);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    activeSandbox = this;
}

TestSandbox::~TestSandbox()
{
    // A sandbox built later may have taken this place, and its pointer must stay.
    if (activeSandbox == this)
        activeSandbox = nullptr;
}

QString TestSandbox::home() const
{
    return root() + QStringLiteral("/home");
}

TestSandbox* TestSandbox::current()
{
    return activeSandbox;
}

void TestSandbox::markUpdateCheckedNow()
{
    // The default QSettings depends on the application's identity, so that must be set first.
    QSettings().setValue(QStringLiteral("update/lastCheckAt"), QDateTime::currentMSecsSinceEpoch());
}

} // namespace tamberlode::test
