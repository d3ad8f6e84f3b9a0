/*
 * Copies the helper under the wanted name, starts the copy and reports success only after it
 * prints "listening".
 */
#include "support/ConsentPeer.h"

#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>

namespace tamberlode::test {

ConsentPeer::~ConsentPeer()
{
    stop();
}

bool ConsentPeer::start(const QString& helperProgram, const QString& programName)
{
    stop();
    const QString dir = TestSandbox::current()->root() + QStringLiteral("/bin");
    QDir().mkpath(dir);
    const QString copy = dir + QLatin1Char('/') + programName;
    // QFile::copy() never overwrites, so a copy left by an earlier start would make this one fail.
    QFile::remove(copy);
    if (!QFile::copy(helperProgram, copy))
        return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_process.start(copy, {});
    // Reading the line here also keeps it out of output().
    return m_process.waitForStarted() && m_process.waitForReadyRead(5000)
        && m_process.readLine().trimmed() == QByteArrayLiteral("listening");
}

void ConsentPeer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

} // namespace tamberlode::test
