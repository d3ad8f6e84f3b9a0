#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tamberlode {

// The row a file scan page starts with: the root folder field (the user's home at first),
// "浏览…", the minimum-size box, "开始扫描" and the hidden "取消". The widgets are the page's
// children; the page connects the buttons to its own slots.
class ScanRootRow {
public:
    struct MinimumSize {
        QString text;
        qint64 bytes = 0;
    };

    ScanRootRow(QWidget* page, const QList<MinimumSize>& sizes, int selected);

    QHBoxLayout* layout() const { return m_layout; }
    QLineEdit* rootEdit() const { return m_rootEdit; }
    QPushButton* browseButton() const { return m_browseButton; }
    QComboBox* minSizeBox() const { return m_minSizeBox; }
    QPushButton* startButton() const { return m_startButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // The root field's text without surrounding white space.
    QString root() const;
    // False for an empty root or one that names no folder.
    bool rootIsFolder() const;
    qint64 minimumSize() const;
    // While a scan runs: cancel instead of start, root, browse and size locked.
    void setScanning(bool running) const;
    // The folder dialog starting at the root field; a chosen folder replaces its text.
    void pickRoot(QWidget* parent) const;

private:
    QHBoxLayout* m_layout = nullptr;
    QLineEdit* m_rootEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QComboBox* m_minSizeBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace tamberlode
