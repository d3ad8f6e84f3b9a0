#include "support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamberlode::test {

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
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QByteArray(size, 'x')) != size)
        return {};
    return target;
}

QString FileTree::symlink(const QString& relative, const QString& target) const
{
    const QString link = path(relative);
    QDir().mkpath(QFileInfo(link).absolutePath());
    return QFile::link(target, link) ? link : QString();
}

} // namespace tamberlode::test
