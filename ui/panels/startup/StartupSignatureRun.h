#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamberlode {

// Verifies the signatures of the executables behind a page's visible rows on the global
// thread pool, filling SignatureService's cache while the page stays usable. It drives the
// page's verify button (which becomes the cancel button), progress bar and status line; the
// page collects the paths and repaints from the cache when `finished` arrives.
//
// Owned by the page as a plain member, so it is destroyed, cancelling and waiting for the
// paths in progress, before the page's widgets are.
class StartupSignatureRun : public QObject {
    Q_OBJECT

public:
    StartupSignatureRun();
    ~StartupSignatureRun() override;

    void bind(QPushButton* button, QProgressBar* progressBar, QLabel* statusLabel, const QString& idleText);
    bool isRunning() const { return m_watcher.isRunning(); }

    // Cancels a running run; otherwise starts one over `paths` (each non-empty path once), or,
    // with nothing to verify, says so in the status line and starts nothing.
    void startOrCancel(const QStringList& paths);

signals:
    // After the cache was written to disk and the button and the bar are idle again.
    void finished(bool cancelled);

private:
    void onProgress(int value);
    void onFinished();
    void setStatusText(const QString& text);

    QFutureWatcher<void> m_watcher;
    // The map works on this list in place: it is replaced only when no run is going.
    QStringList m_paths;
    QPointer<QPushButton> m_button;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_statusLabel;
    QString m_idleText;
};

} // namespace tamberlode
