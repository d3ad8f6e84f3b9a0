#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;

namespace tamberlode {

// Verifies, on the global thread pool, the signatures of the executables behind the rows a
// list page shows at the moment (after search and filter). The run only fills the signature
// service's cache; the page's table, filter and reports read that cache and so show the
// result once the signature column is repainted. The page's verify button turns into the
// cancel button while a run lasts; a page holds one verifier and at most one run.
class VisibleRowVerifier : public QObject {
    Q_OBJECT

public:
    // The executable path of a source-model row; empty for a row that has none.
    using PathOfRow = std::function<QString(int sourceRow)>;
    // Writes one status-line text; a null colour keeps the line's present colour.
    using StatusWriter = std::function<void(const QString& text, const char* color)>;

    struct Settings {
        QString idleText;                    // the verify button's text between runs
        int signatureColumn = 0;             // repainted in every row at the end of a run
        QList<int> repaintRoles;             // the roles that repaint names
        const char* progressColor = nullptr; // the start text's colour; null keeps the line's
    };

    VisibleRowVerifier(QSortFilterProxyModel* proxy, PathOfRow pathOf, QPushButton* button, QProgressBar* progress,
                       StatusWriter writeStatus, Settings settings, QObject* parent = nullptr);
    // Cancels a run in progress and waits for the paths being verified; no report follows.
    ~VisibleRowVerifier() override;

    bool isRunning() const;
    // The unique non-empty paths of the rows the proxy shows now.
    QSet<QString> visiblePaths() const;
    // As the destructor: for a page that must be sure no pool thread runs before it goes on.
    void cancelAndWait();

public slots:
    // Starts a run over the visible rows, or cancels the running one.
    void onVerifySignaturesClicked();

signals:
    // After the cache was written to disk, the column repainted and the button reset.
    void finished(bool cancelled);

private slots:
    void onVerifyProgress(int value);
    void onVerifyFinished();

private:
    QSortFilterProxyModel* m_proxy = nullptr;
    PathOfRow m_pathOf;
    QPushButton* m_button = nullptr;
    QProgressBar* m_progress = nullptr;
    StatusWriter m_writeStatus;
    Settings m_settings;
    // The pool works on this list in place: it is replaced only when a new run starts.
    QStringList m_verifyPaths;
    QFutureWatcher<void> m_verifyWatcher;
};

} // namespace tamberlode
