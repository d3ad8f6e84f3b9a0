#include "ui/panels/startup/StartupSignatureRun.h"

#include "core/records/SignatureStatus.h"
#include "services/SignatureService.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace tamberlode {

namespace {

// Runs on a pool thread and never touches the page. A signer is looked up only where one can
// exist, so tooltips and reports later read it from the cache.
void verifyPathIntoCache(const QString& path)
{
    SignatureService& signatures = SignatureService::instance();
    const int status = signatures.verify(path);
    if (status == SignatureStatus::Signed || status == SignatureStatus::Invalid)
        signatures.signer(path);
}

} // namespace

StartupSignatureRun::StartupSignatureRun()
{
    connect(&m_watcher, &QFutureWatcher<void>::progressValueChanged, this, &StartupSignatureRun::onProgress);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &StartupSignatureRun::onFinished);
}

StartupSignatureRun::~StartupSignatureRun()
{
    // No pool thread may read m_paths once it is gone; the results reached so far stay in the
    // service's memory.
    if (m_watcher.isRunning()) {
        m_watcher.cancel();
        m_watcher.waitForFinished();
    }
}

void StartupSignatureRun::bind(QPushButton* button, QProgressBar* progressBar, QLabel* statusLabel,
                               const QString& idleText)
{
    m_button = button;
    m_progressBar = progressBar;
    m_statusLabel = statusLabel;
    m_idleText = idleText;
}

void StartupSignatureRun::startOrCancel(const QStringList& paths)
{
    if (m_watcher.isRunning()) {
        m_watcher.cancel();
        m_button->setText(QStringLiteral("取消中..."));
        m_button->setEnabled(false);
        return;
    }
    QSet<QString> unique;
    for (const QString& path : paths) {
        if (!path.isEmpty())
            unique.insert(path);
    }
    if (unique.isEmpty()) {
        setStatusText(QStringLiteral("当前可见行无需验签"));
        return;
    }
    m_paths = QStringList(unique.cbegin(), unique.cend());
    m_watcher.setFuture(QtConcurrent::map(QThreadPool::globalInstance(), m_paths, verifyPathIntoCache));
    m_button->setText(QStringLiteral("取消验签"));
    m_progressBar->setRange(0, int(m_paths.size()));
    m_progressBar->setValue(0);
    m_progressBar->show();
    setStatusText(QStringLiteral("验签中 (后台进行, 可继续操作)... 0 / %1").arg(m_paths.size()));
}

void StartupSignatureRun::onProgress(int value)
{
    if (!m_progressBar || m_progressBar->isHidden())
        return;
    m_progressBar->setValue(value);
    setStatusText(QStringLiteral("验签中 (后台进行, 可继续操作)... %1 / %2").arg(value).arg(m_progressBar->maximum()));
}

void StartupSignatureRun::onFinished()
{
    const bool cancelled = m_watcher.future().isCanceled();
    // Once per run, not per file.
    SignatureService::instance().flush();
    if (m_progressBar)
        m_progressBar->hide();
    if (m_button) {
        m_button->setEnabled(true);
        m_button->setText(m_idleText);
    }
    emit finished(cancelled);
}

// The colour stays what the page last gave the line.
void StartupSignatureRun::setStatusText(const QString& text)
{
    if (m_statusLabel)
        m_statusLabel->setText(text);
}

} // namespace tamberlode
