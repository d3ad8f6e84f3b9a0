#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMimeData;

namespace tamberlode {

// The unlocker page's target area: files and folders dragged onto it, picked with a left
// click (files) or a right click (one folder), all leave as one list of local paths, cut to
// maxFiles. Its "state" property ("idle" / "dragover") drives the style sheet.
class DropZone : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int maxFiles READ maxFiles WRITE setMaxFiles NOTIFY maxFilesChanged)

public:
    explicit DropZone(QWidget* parent = nullptr);

    int maxFiles() const { return m_maxFiles; }
    void setMaxFiles(int n);

    void setPrimaryText(const QString& text);
    // A custom hint stays when maxFiles changes later.
    void setHintText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Never empty, at most maxFiles long.
    void filesDropped(QStringList localPaths);
    // Emitted just before the filesDropped of a batch that had to be cut.
    void tooManyFiles(int requested, int maxAllowed);
    void maxFilesChanged(int n);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyStyle();
    void buildLayout();
    void setState(const char* name);
    void updateHintText();
    QStringList cutBatch(QStringList paths);
    void pickFiles();
    void pickFolder();

    static bool hasLocalFileUrl(const QMimeData* mime);
    static QStringList collectLocalPaths(const QMimeData* mime);

    int m_maxFiles = 50;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_primaryLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    bool m_hintIsCustom = false;
    QString m_lastDir;
};

} // namespace tamberlode
