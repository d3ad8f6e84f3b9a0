/*
 * Builds files, folders, links and FIFOs under one temporary folder and returns their absolute
 * paths. Methods that create an entry inside a folder go through prepared, which makes the parents
 * first. QTest::qFail records a failure but does not leave the function, so a path comes back even
 * after a failed step.
 */
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace tamberlode::test {

TempTree::TempTree()
{
    if (!m_dir.isValid())
        QTest::qFail("cannot create a temporary folder", __FILE__, __LINE__);
}

QString TempTree::path(const QString& relative) const
{
    return m_dir.filePath(relative);
}

// Makes only the parents: "a/b/c.txt" creates a/b and leaves c.txt to the caller.
QString TempTree::prepared(const QString& relative)
{
    const QString absolute = path(relative);
    if (!QDir().mkpath(QFileInfo(absolute).absolutePath()))
        QTest::qFail(qPrintable(QStringLiteral("cannot make the folder of %1").arg(relative)), __FILE__, __LINE__);
    return absolute;
}

QString TempTree::file(const QString& relative, const QByteArray& content)
{
    const QString absolute = prepared(relative);
    QFile out(absolute);
    // An existing file is emptied first, and a short write counts as a failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(relative)), __FILE__, __LINE__);
    return absolute;
}

QString TempTree::file(const QString& relative, qint64 size, char fill)
{
    return file(relative, QByteArray(qsizetype(size), fill));
}

QString TempTree::directory(const QString& relative)
{
    const QString absolute = path(relative);
    if (!QDir().mkpath(absolute))
        QTest::qFail(qPrintable(QStringLiteral("cannot make %1").arg(relative)), __FILE__, __LINE__);
    return absolute;
}

QString TempTree::symlink(const QString& relative, const QString& target)
{
    const QString absolute = prepared(relative);
    // The target is not resolved against the root and need not exist.
    if (!QFile::link(target, absolute))
        QTest::qFail(qPrintable(QStringLiteral("cannot link %1").arg(relative)), __FILE__, __LINE__);
    return absolute;
}

QString TempTree::hardLink(const QString& relative, const QString& existing)
{
    const QString absolute = prepared(relative);
    // The existing file is also taken as given, so pass the absolute path that file() returned.
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(absolute).constData()) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot hard-link %1").arg(relative)), __FILE__, __LINE__);
    return absolute;
}

QString TempTree::fifo(const QString& relative)
{
    const QString absolute = prepared(relative);
    if (::mkfifo(QFile::encodeName(absolute).constData(), 0600) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot make the FIFO %1").arg(relative)), __FILE__, __LINE__);
    return absolute;
}

void TempTree::setModified(const QString& relative, const QDateTime& time)
{
    QFile file(path(relative));
    // ReadWrite keeps the content, where WriteOnly alone would empty the file.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(time, QFileDevice::FileModificationTime))
        QTest::qFail(qPrintable(QStringLiteral("cannot set the time of %1").arg(relative)), __FILE__, __LINE__);
}

} // namespace tamberlode::test
