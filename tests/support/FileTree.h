#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tamberlode::test {

// A folder of fixture files in a fresh temporary directory, addressed by paths relative to its
// root (an absolute path is taken as it is); missing parent folders are created on the way.
// A step that cannot be done fails the current test and returns an empty text.
class FileTree {
public:
    FileTree();
    // Who may reach the files: the test alone, or every user (a folder in /tmp, mode 0755), for
    // a test that scans as another user (UnprivilegedScope).
    enum class Access { Owner, Everyone };
    explicit FileTree(Access access);
    // Removes what deepFile() made, which lies beyond the reach of a removal by path.
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const;

    // Each returns the absolute path it created (forward slashes).
    QString dir(const QString& relative) const;
    QString file(const QString& relative, const QByteArray& content) const;
    QString file(const QString& relative, qint64 size, char fill = 'x') const;
    // A file of `size` bytes that takes next to no disk space (a hole where the file system allows).
    QString sparseFile(const QString& relative, qint64 size) const;
    QString symlink(const QString& relative, const QString& target) const;
    QString hardLink(const QString& relative, const QString& existing) const;
    QString fifo(const QString& relative) const;
    // A file in the root under a name given as raw bytes, which need not decode (Linux names
    // are bytes). Returns whether it was made.
    bool rawNameFile(const QByteArray& name, const QByteArray& content) const;
    void setModified(const QString& relative, const QDateTime& time) const;
    // A file named `name` in a chain of folders below the root so deep that its path is at
    // least `minimumPathLength` bytes long: beyond the system's path limit, made one folder at
    // a time. Every call uses the same chain. Returns the path.
    QString deepFile(const QString& name, const QByteArray& content, int minimumPathLength) const;
    // The whole content of a file; one that cannot be read fails the test and gives an empty text.
    QByteArray read(const QString& relative) const;
    // The permission bits of a file (0644), or -1 (failing the test) when there is none; and
    // setting them.
    int mode(const QString& relative) const;
    void setMode(const QString& relative, int mode) const;
    // Makes a folder unreadable (mode 0) until the tree goes.
    void closeFolder(const QString& relative);

private:
    // The absolute path with its parent folder made, or an empty text when that fails.
    QString prepared(const QString& relative) const;

    QTemporaryDir m_dir;
    mutable bool m_madeDeep = false;
    QStringList m_closedFolders;
};

} // namespace tamberlode::test
