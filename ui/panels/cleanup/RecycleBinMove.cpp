/*
 * Checks a batch of listed files before passing it to the platform's recycle bin, and wraps the
 * Explorer and warning-box calls that go with it.
 */
#include "ui/panels/cleanup/RecycleBinMove.h"

#include "platform/Platform.h"

#include <QMessageBox>
#include <QProcess>

namespace tamberlode {

ToolResult moveListedFilesToRecycleBin(const QList<ListedFile>& files)
{
    QStringList paths;
    QStringList changed;
    for (const ListedFile& file : files) {
        // The loop goes on after a changed file, so the failure message can list them all.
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
    // True means that Explorer was started, not that the folder opened.
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QStringLiteral("shell:RecycleBinFolder")});
}

void warnDeleteFailed(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("删除失败"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace tamberlode
