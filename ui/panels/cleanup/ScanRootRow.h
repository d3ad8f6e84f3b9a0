#pragma once

#include "ui/panels/cleanup/ScanRun.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tamberlode {

// The row a file scan page starts with: the root folder field (the user's home at first),
// "浏览…", the minimum-size box, "开始扫描" and the hidden "取消", and the one scan they run.
// The widgets are the page's children; "浏览…" opens the folder dialog itself, the page
// connects start and cancel to its own slots.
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

    // True from startScan until the scan's thread has ended.
    bool scanRunning() const { return m_scan.exists(); }
    // Whether a new scan may start: none runs and the root names a folder; else false, and
    // for a root that names none `status` says so.
    bool mayStartScan(QLabel* status) const;
    // Locks the row and starts `worker` as ScanRun::start does.
    template <typename Worker, typename... EndingSignals>
    void startScan(Worker* worker, QObject* context, std::function<void()> threadEnded, EndingSignals... endingSignals)
    {
        setScanning(true);
        m_scan.start(worker, context, std::move(threadEnded), endingSignals...);
    }
    void cancelScan() { m_scan.cancel(); }
    // The worker has sent its ending signal: the row unlocks.
    void scanEnded();
    // The scan failed: the row unlocks and `status` says why.
    void scanFailed(QLabel* status, const QString& reason);
    // For the page's destruction: cancel, then wait for the thread at most `waitMs`.
    void stopScan(const char* component) { m_scan.stop(component); }

private:
    QHBoxLayout* m_layout = nullptr;
    QLineEdit* m_rootEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QComboBox* m_minSizeBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    ScanRun m_scan;
};

} // namespace tamberlode
