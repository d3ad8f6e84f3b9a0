#include "support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamberlode::test {

namespace {

bool openEmpty(QFile& out)
{
    QDir().mkpath(QFileInfo(out.fileName()).absolutePath());
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace

FileTree::FileTree()
{
    Q_ASSERT(m_dir.isValid());
}

QString FileTree::path(const QString& relative) const
{
    return QDir::cleanPath(QDir::isAbsolutePath(relative) ? relative : root() + QLatin1Char('/') + relative);
}

QString FileTree::dir(const QString& relative) const
{
    const QString target = path(relative);
    return QDir().mkpath(target) ? target : QString();
}

QString FileTree::file(const QString& relative, qint64 size) const
{
    QFile out(path(relative));
    if (!openEmpty(out) || out.write(QByteArray(size, 'x')) != size)
        return {};
    return out.fileName();
}

QString FileTree::sparseFile(const QString& relative, qint64 size) const
{
    QFile out(path(relative));
    if (!openEmpty(out) || !out.resize(size))
        return {};
    return out.fileName();
}

QString FileTree::symlink(const QString& relative, const QString& target) const
{
    const QString link = path(relative);
    QDir().mkpath(QFileInfo(link).absolutePath());
    return QFile::link(target, link) ? link : QString();
}

} // namespace tamberlode::test
