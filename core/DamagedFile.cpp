#include "core/DamagedFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace tamberlode {

namespace {

// A dangling symbolic link holds a name as well; renaming onto it would lose the link.
bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString freeAsideName(const QString& path)
{
    QString aside = path + QStringLiteral(".bad");
    for (int n = 2; nameTaken(aside); ++n)
        aside = path + QStringLiteral(".bad.%1").arg(n);
    return aside;
}

} // namespace

QString moveDamagedFileAside(const QString& tag, const QString& path, const QString& reason)
{
    const QString aside = freeAsideName(path);
    if (QFile::rename(path, aside)) {
        qWarning().noquote() << tag << reason << "— 原文件已移至" << aside;
        return aside;
    }
    qWarning().noquote() << tag << reason << "— 无法移走原文件" << path;
    return {};
}

} // namespace tamberlode
