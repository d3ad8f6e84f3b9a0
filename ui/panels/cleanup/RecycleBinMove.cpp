#include "ui/panels/cleanup/RecycleBinMove.h"

#include "platform/Platform.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

namespace tamberlode {

namespace {

// Read afresh: between the scan and the consent the file may have been replaced, and a
// link put in its place would send something else to the recycle bin.
bool isStillListed(const ListedFile& file)
{
    const QFileInfo info(file.path);
    if (info.isSymbolicLink() || !info.isFile())
        return false;
    return !file.sizeBytes || info.size() == *file.sizeBytes;
}

} // namespace

ToolResult moveListedFilesToRecycleBin(const QList<ListedFile>& files)
{
    QStringList paths;
    QStringList changed;
    for (const ListedFile& file : files) {
        paths << file.path;
        if (!isStillListed(file))
            changed << file.path;
    }
    if (!changed.isEmpty())
        return ToolResult::failure(
            QStringLiteral("文件已变化或已不存在, 未删除任何文件:\n%1").arg(changed.join(QLatin1Char('\n'))));
    return platform::moveToRecycleBin(paths);
}

bool openRecycleBinFolder()
{
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QStringLiteral("shell:RecycleBinFolder")});
}

void warnDeleteFailed(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("删除失败"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace tamberlode
