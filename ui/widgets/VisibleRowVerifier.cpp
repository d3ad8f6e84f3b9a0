/*
 * Runs signature checks for the rows a proxy shows and keeps the page's button, progress bar and
 * status line in step with the run. A click collects the paths and hands them to
 * QtConcurrent::map, whose watcher brings progress and the end back to the slots here. A click
 * during a run asks for cancellation instead, and the same finish slot then resets the page. Only
 * the verify call runs on pool threads.
 */
#include "ui/widgets/VisibleRowVerifier.h"

#include "services/SignatureService.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace tamberlode {

namespace {

const QString kCancelText = QStringLiteral("取消验签");
const QString kCancellingText = QStringLiteral("取消中...");
const QString kProgressText = QStringLiteral("验签中 (后台进行, 可继续操作)... %1 / %2");

} // namespace

VisibleRowVerifier::VisibleRowVerifier(QSortFilterProxyModel* proxy, PathOfRow pathOf, QPushButton* button,
                                       QProgressBar* progress, StatusWriter writeStatus, Settings settings,
                                       QObject* parent)
    : QObject(parent)
    , m_proxy(proxy)
    , m_pathOf(std::move(pathOf))
    , m_button(button)
    , m_progress(progress)
    , m_writeStatus(std::move(writeStatus))
    , m_settings(std::move(settings))
{
    // Connected before any future is set, so that even a run that ends at once is reported.
    connect(&m_verifyWatcher, &QFutureWatcher<void>::finished, this, &VisibleRowVerifier::onVerifyFinished);
    connect(&m_verifyWatcher, &QFutureWatcher<void>::progressValueChanged, this, &VisibleRowVerifier::onVerifyProgress);
}

VisibleRowVerifier::~VisibleRowVerifier()
{
    cancelAndWait();
}

void VisibleRowVerifier::cancelAndWait()
{
    if (!m_verifyWatcher.isRunning())
        return;
    // The page is going: nothing of the run may reach it any more.
    m_verifyWatcher.disconnect(this);
    m_verifyWatcher.cancel();
    // Cancelling only keeps waiting paths from starting. Those in hand run to their end and still
    // use m_verifyPaths, so the list must outlive this wait.
    m_verifyWatcher.waitForFinished();
}

bool VisibleRowVerifier::isRunning() const
{
    return m_verifyWatcher.isRunning();
}

QSet<QString> VisibleRowVerifier::visiblePaths() const
{
    QSet<QString> paths;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
        if (!source.isValid())
            continue;
        const QString path = m_pathOf(source.row());
        if (!path.isEmpty())
            paths.insert(path);
    }
    return paths;
}

void VisibleRowVerifier::onVerifySignaturesClicked()
{
    if (m_verifyWatcher.isRunning()) {
        m_verifyWatcher.cancel();
        m_button->setText(kCancellingText);
        // Stays disabled until onVerifyFinished(), as the paths already being verified still have
        // to end.
        m_button->setEnabled(false);
        return;
    }
    const QSet<QString> paths = visiblePaths();
    if (paths.isEmpty()) {
        m_writeStatus(QStringLiteral("当前可见行无需验签"), nullptr);
        return;
    }
    m_verifyPaths = QStringList(paths.cbegin(), paths.cend());
    // Runs on pool threads and touches no page.
    const auto verifyPath = [](const QString& path) { SignatureService::instance().verifyWithSigner(path); };
    m_verifyWatcher.setFuture(QtConcurrent::map(QThreadPool::globalInstance(), m_verifyPaths, verifyPath));

    m_button->setText(kCancelText);
    // The total counts distinct paths: five rows over three executables start at 0 / 3.
    m_progress->setRange(0, int(m_verifyPaths.size()));
    m_progress->setValue(0);
    m_progress->show();
    m_writeStatus(kProgressText.arg(QString::number(0), QString::number(m_verifyPaths.size())),
                  m_settings.progressColor);
}

void VisibleRowVerifier::onVerifyProgress(int value)
{
    // Drops a report that comes after the bar was hidden, which would overwrite the closing
    // status. isHidden() tells only of the bar itself, so a run goes on reporting while its page
    // is out of view.
    if (m_progress->isHidden())
        return;
    m_progress->setValue(value);
    m_writeStatus(kProgressText.arg(QString::number(value), QString::number(m_progress->maximum())), nullptr);
}

void VisibleRowVerifier::onVerifyFinished()
{
    const bool cancelled = m_verifyWatcher.isCanceled();
    SignatureService::instance().flush();
    QAbstractItemModel* model = m_proxy->sourceModel();
    // An empty model has no last row to name. Rows filtered out are included, as they can share a
    // path with a verified one.
    if (model && model->rowCount() > 0) {
        const int column = m_settings.signatureColumn;
        emit model->dataChanged(model->index(0, column), model->index(model->rowCount() - 1, column),
                                m_settings.repaintRoles);
    }
    m_progress->hide();
    m_button->setEnabled(true);
    m_button->setText(m_settings.idleText);
    // Comes last, so a slot that starts another run from here does not have its button and bar
    // reset afterwards.
    emit finished(cancelled);
}

} // namespace tamberlode
