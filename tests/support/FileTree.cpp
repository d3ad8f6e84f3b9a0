/*
 * Builds files, folders, links and FIFOs for a test below a temporary folder and hands back their
 * full paths. Most methods resolve their argument through `path`, make missing parent folders
 * through `prepared`, and report trouble through `failed`, which fails the running test but does
 * not stop it. The destructor first undoes what would hinder deletion: folders closed to access
 * and chains too deep for ordinary paths.
 */
#include "support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamberlode::test {

namespace {

// Returns an empty string so that a caller can report and return in one expression. The test goes
// on running, so callers may still receive that empty path.
QString failed(const char* what, const QString& relative)
{
    QTest::qFail(qPrintable(QStringLiteral("cannot %1 %2").arg(QLatin1String(what), relative)), __FILE__, __LINE__);
    return {};
}

// One folder name of the deep chain: long, so that few folders pass the path limit.
const QByteArray& deepFolderName()
{
    // Stays below the 255 bytes that common Linux file systems allow for one name.
    static const QByteArray name(250, 'd');
    return name;
}

// Empties the folder open as `folderFd` by descriptor alone, so depth does not matter.
void removeEntriesBelow(int folderFd)
{
    // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
    // `folderFd` stays usable for the caller.
    const int listFd = ::dup(folderFd);
    DIR* stream = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!stream)
        return;
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        // Following ".." would climb out of the tree, and "." would recurse without end.
        if (name == "." || name == "..")
            continue;
        // Opens real folders only. A symbolic link fails here because of O_NOFOLLOW and is then
        // unlinked itself, so what it points to is left alone.
        const int childFd = ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd >= 0) {
            removeEntriesBelow(childFd);
            ::close(childFd);
            ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folderFd, name.constData(), 0);
        }
    }
    ::closedir(stream);
}

} // namespace

FileTree::FileTree()
{
    if (!m_dir.isValid())
        QTest::qFail("cannot create a temporary folder", __FILE__, __LINE__);
}

// QDir::tempPath follows TMPDIR, which may lie below a folder other users cannot enter, so a tree
// for everyone goes into /tmp. Temporary folders are created for their owner alone, hence the 0755
// afterwards.
FileTree::FileTree(Access access)
    : m_dir((access == Access::Everyone ? QStringLiteral("/tmp") : QDir::tempPath())
            + QStringLiteral("/tamberlode-tree-XXXXXX"))
{
    if (!m_dir.isValid())
        QTest::qFail("cannot create a temporary folder", __FILE__, __LINE__);
    else if (access == Access::Everyone)
        setMode(QString(), 0755);
}

FileTree::~FileTree()
{
    // Without its permissions back, a closed folder could not be listed by an ordinary user, and
    // its contents would outlive the test.
    for (const QString& folder : std::as_const(m_closedFolders))
        ::chmod(QFile::encodeName(path(folder)).constData(), 0755);
    if (!m_madeDeep)
        return;
    const int rootFd = ::open(QFile::encodeName(root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return;
    // Empties the root but leaves the folder itself to m_dir.
    removeEntriesBelow(rootFd);
    ::close(rootFd);
}

QString FileTree::deepFile(const QString& name, const QByteArray& content, int minimumPathLength) const
{
    // Set before anything is made, so that a chain that fails halfway is cleaned up too.
    m_madeDeep = true;
    int folderFd = ::open(QFile::encodeName(root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QByteArray path = QFile::encodeName(root());
    // Each round adds 251 bytes. With a root of 30 bytes, a name of 5 and a minimum of 1000, three
    // folders reach 789 and the fourth reaches 1040, which ends the loop. Working from descriptors
    // keeps each system call's path short, however long the full one grows.
    while (folderFd >= 0 && path.size() + 1 + QFile::encodeName(name).size() < minimumPathLength) {
        ::mkdirat(folderFd, deepFolderName().constData(), 0755);
        // mkdirat also fails when an earlier call made the folder, so its result is ignored and
        // this open decides.
        const int next = ::openat(folderFd, deepFolderName().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folderFd);
        folderFd = next;
        path += '/' + deepFolderName();
    }
    if (folderFd < 0)
        return failed("make the deep folders for", name);
    const int fileFd =
        ::openat(folderFd, QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(folderFd);
    const bool written =
        fileFd >= 0 && ::write(fileFd, content.constData(), std::size_t(content.size())) == content.size();
    if (fileFd >= 0)
        ::close(fileFd);
    return written ? QFile::decodeName(path + '/' + QFile::encodeName(name)) : failed("write", name);
}

QString FileTree::path(const QString& relative) const
{
    // An empty argument gives the root itself, which the constructor uses to set the root's mode.
    return QDir::cleanPath(QDir::isAbsolutePath(relative) ? relative : root() + QLatin1Char('/') + relative);
}

QString FileTree::prepared(const QString& relative) const
{
    const QString absolute = path(relative);
    return QDir().mkpath(QFileInfo(absolute).absolutePath()) ? absolute : failed("make the folder of", relative);
}

QString FileTree::dir(const QString& relative) const
{
    const QString absolute = path(relative);
    return QDir().mkpath(absolute) ? absolute : failed("make", relative);
}

QString FileTree::file(const QString& relative, const QByteArray& content) const
{
    QFile out(prepared(relative));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        return failed("write", relative);
    return out.fileName();
}

QString FileTree::file(const QString& relative, qint64 size, char fill) const
{
    return file(relative, QByteArray(qsizetype(size), fill));
}

QString FileTree::sparseFile(const QString& relative, qint64 size) const
{
    QFile out(prepared(relative));
    // Growing the file without writing leaves a hole that reads as zeros, so a huge size takes
    // hardly any disk space where the file system supports it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !out.resize(size))
        return failed("write", relative);
    return out.fileName();
}

QString FileTree::symlink(const QString& relative, const QString& target) const
{
    const QString link = prepared(relative);
    // The target is stored as given and need not exist, so dangling links can be made.
    return QFile::link(target, link) ? link : failed("link", relative);
}

QString FileTree::hardLink(const QString& relative, const QString& existing) const
{
    // Only the new name is resolved below the root; `existing` is used as it stands, so pass a
    // full path such as `file` returns.
    const QString link = prepared(relative);
    const bool made = ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
    return made ? link : failed("hard-link", relative);
}

QString FileTree::fifo(const QString& relative) const
{
    const QString absolute = prepared(relative);
    return ::mkfifo(QFile::encodeName(absolute).constData(), 0600) == 0 ? absolute : failed("make the FIFO", relative);
}

// Takes the name as bytes, so it need not be valid text in any encoding. A refusal is returned,
// not reported as a test failure, and no parent folders are made.
bool FileTree::rawNameFile(const QByteArray& name, const QByteArray& content) const
{
    const QByteArray path = QFile::encodeName(root()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return written;
}

void FileTree::setModified(const QString& relative, const QDateTime& time) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(time, QFileDevice::FileModificationTime))
        failed("set the time of", relative);
}

QByteArray FileTree::read(const QString& relative) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        failed("read", relative);
        return {};
    }
    return file.readAll();
}

int FileTree::mode(const QString& relative) const
{
    struct stat info {};
    if (::stat(QFile::encodeName(path(relative)).constData(), &info) != 0) {
        failed("look at", relative);
        return -1;
    }
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    return int(info.st_mode & 07777);
}

void FileTree::closeFolder(const QString& relative)
{
    // Mode 0 does not stop root, so a test that relies on the refusal needs an ordinary user.
    setMode(relative, 0);
    m_closedFolders.append(relative);
}

void FileTree::setMode(const QString& relative, int mode) const
{
    if (::chmod(QFile::encodeName(path(relative)).constData(), mode_t(mode)) != 0)
        failed("change the mode of", relative);
}

} // namespace tamberlode::test
