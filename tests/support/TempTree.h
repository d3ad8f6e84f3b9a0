#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace tamberlode::test {

// A temporary folder to build file trees in; paths are relative to its root and parent
// folders are made on demand. Every step fails the current test when it cannot be done.
class TempTree {
public:
    TempTree();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const;

    // Returns the absolute path of what it made.
    QString file(const QString& relative, const QByteArray& content);
    QString file(const QString& relative, qint64 size, char fill);
    QString directory(const QString& relative);
    QString symlink(const QString& relative, const QString& target);
    QString hardLink(const QString& relative, const QString& existing);
    QString fifo(const QString& relative);
    void setModified(const QString& relative, const QDateTime& time);

private:
    QString prepared(const QString& relative);

    QTemporaryDir m_dir;
};

} // namespace tamberlode::test
