#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tamberlode::test {

// A folder of fixture files in a fresh temporary directory, addressed by paths relative to its
// root (an absolute path is taken as it is); missing parent folders are created on the way.
class FileTree {
public:
    FileTree();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const;

    // Each returns the absolute path it created (forward slashes), or an empty text on failure.
    QString dir(const QString& relative) const;
    QString file(const QString& relative, qint64 size) const;
    QString symlink(const QString& relative, const QString& target) const;

private:
    QTemporaryDir m_dir;
};

} // namespace tamberlode::test
