/*
 * Turns three kinds of user input into one signal: a drop, a left click and a right click all end
 * in filesDropped with local paths. A drag is judged by hasLocalFileUrl while it hovers, and its
 * paths are collected at the drop itself. Drops and multi-file picks pass through cutBatch, which
 * enforces the limit and reports a cut before the shortened list goes out. setState keeps the look
 * in step with the drag, and m_lastDir is shared by both dialogs so each opens near the last pick.
 */
#include "ui/panels/unlocker/DropZone.h"

#include "gui/IconHelper.h"
#include "gui/Theme.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tamberlode {

DropZone::DropZone(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dropzone"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(QStringLiteral("拖入文件或文件夹\n左键选择文件,右键选择文件夹"));
    applyStyle();
    buildLayout();
    updateHintText();
    // The style sheet from applyStyle matches on the "state" property, so the property gets its
    // first value here, after the sheet is set.
    setState("idle");
    m_lastDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void DropZone::applyStyle()
{
    // Without the styled background a plain QWidget subclass never paints the frame below.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("QWidget#dropzone { background: transparent; border: 2px dashed %1; border-radius: 8px; }"
                       "QWidget#dropzone:hover, QWidget#dropzone[state=\"dragover\"] {"
                       " border: 2px dashed %2; background: %3; }"
                       "QLabel#dropzone-icon { background: transparent; }"
                       "QLabel#dropzone-primary { color: %4; font-size: 14px; font-weight: 500;"
                       " background: transparent; }"
                       "QLabel#dropzone-hint { color: %5; font-size: 12px; background: transparent; }")
            .arg(QLatin1String(themeColorBorderStrong()), QLatin1String(themeColorAccent()),
                 QLatin1String(themeColorAccentSoft()), QLatin1String(themeColorText()),
                 QLatin1String(themeColorTextSecondary())));
}

void DropZone::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("dropzone-icon"));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel->setPixmap(IconHelper::pixmap(QStringLiteral("misc/upload.svg"), QColor(themeColorIconMuted()), 36));

    m_primaryLabel = new QLabel(QStringLiteral("拖入文件 / 文件夹到此处"), this);
    m_primaryLabel->setObjectName(QStringLiteral("dropzone-primary"));
    m_primaryLabel->setAlignment(Qt::AlignCenter);

    m_hintLabel = new QLabel(this);
    m_hintLabel->setObjectName(QStringLiteral("dropzone-hint"));
    m_hintLabel->setAlignment(Qt::AlignCenter);

    layout->addStretch();
    layout->addWidget(m_iconLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_primaryLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_hintLabel, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void DropZone::setMaxFiles(int n)
{
    // Anything below 1 is stored as 1, so 0 and -5 both give a limit of one path and cutBatch can
    // never resize to an empty list or a negative size.
    n = qMax(1, n);
    if (n == m_maxFiles)
        return;
    m_maxFiles = n;
    if (!m_hintIsCustom)
        updateHintText();
    emit maxFilesChanged(n);
}

void DropZone::setPrimaryText(const QString& text)
{
    if (m_primaryLabel->text() != text)
        m_primaryLabel->setText(text);
}

void DropZone::setHintText(const QString& text)
{
    // Set even when the text is unchanged, and nothing resets it: from here on setMaxFiles leaves
    // the label alone.
    m_hintIsCustom = true;
    if (m_hintLabel->text() != text)
        m_hintLabel->setText(text);
}

QSize DropZone::sizeHint() const
{
    return {360, 200};
}

QSize DropZone::minimumSizeHint() const
{
    return {200, 140};
}

void DropZone::updateHintText()
{
    m_hintLabel->setText(QStringLiteral("点击选择 · 右键文件夹 · 支持批量(最多 %1 个)").arg(m_maxFiles));
}

// The style sheet selects on the property; the style only reads it again when re-polished.
void DropZone::setState(const char* name)
{
    setProperty("state", QString::fromLatin1(name));
    style()->unpolish(this);
    style()->polish(this);
    update();
}

bool DropZone::hasLocalFileUrl(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    // One local file is enough to accept a mixed drag; collectLocalPaths drops the rest later.
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
}

QStringList DropZone::collectLocalPaths(const QMimeData* mime)
{
    QStringList paths;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QStringList DropZone::cutBatch(QStringList paths)
{
    if (paths.size() > m_maxFiles) {
        // With the default limit of 50, a drop of 60 paths emits tooManyFiles(60, 50) and keeps
        // the first 50. The signal must come before the resize, which loses the original count.
        emit tooManyFiles(int(paths.size()), m_maxFiles);
        paths.resize(m_maxFiles);
    }
    return paths;
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!hasLocalFileUrl(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setState("dragover");
}

void DropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (hasLocalFileUrl(event->mimeData()))
        event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setState("idle");
    event->accept();
}

void DropZone::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, before the
    // early return as well.
    setState("idle");
    QStringList paths = collectLocalPaths(event->mimeData());
    // A URL can count as local and still yield an empty path, so a drag that was accepted may
    // bring nothing; filesDropped promises a list that is never empty.
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    paths = cutBatch(std::move(paths));
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void DropZone::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        pickFiles();
        event->accept();
        break;
    case Qt::RightButton:
        pickFolder();
        event->accept();
        break;
    default: QWidget::mousePressEvent(event);
    }
}

void DropZone::pickFiles()
{
    QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("选择被占用的文件"), m_lastDir,
                                                      QStringLiteral("所有文件 (*.*)"), nullptr, {});
    // A cancelled dialog returns an empty list: no signal is sent and the remembered folder stays
    // as it was.
    if (files.isEmpty())
        return;
    m_lastDir = QFileInfo(files.first()).absolutePath();
    files = cutBatch(std::move(files));
    emit filesDropped(files);
}

void DropZone::pickFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择被占用的文件夹"), m_lastDir,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // For a folder this is its parent: after picking D:/work/logs the next dialog opens in
    // D:/work, where the sibling folders are. The single path needs no cutBatch because the limit
    // is at least 1.
    m_lastDir = QFileInfo(folder).absolutePath();
    emit filesDropped({folder});
}

} // namespace tamberlode
