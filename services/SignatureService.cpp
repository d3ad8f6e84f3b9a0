/*
 * Gives signature verdicts and signer names by path, asking the back-end only when no stored
 * answer serves. verify looks in memory first, then in the settings, where a verdict counts only
 * while the file's modification time matches; signer names are kept in memory alone. The maps and
 * the settings have separate locks, which are not held together or during a back-end call, so a
 * slow verification does not block other lookups.
 */
#include "services/SignatureService.h"

#include "core/records/SignatureStatus.h"
#include "platform/PlatformBackend.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>

namespace tamberlode {

namespace {

// Milliseconds since the epoch of the file's last change; 0 when it cannot be known, which
// keeps the verdict out of the persisted cache.
qint64 modificationTimeMs(const QString& path)
{
    const QDateTime modified = QFileInfo(path).lastModified(); // invalid for a missing file
    return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
}

// Guards against stored numbers outside the known verdicts; it needs NotQueried to stay the lowest
// and Unknown the highest.
bool isStatus(int value)
{
    return value >= SignatureStatus::NotQueried && value <= SignatureStatus::Unknown;
}

} // namespace

SignatureService::SignatureService()
    : m_settings(std::make_unique<QSettings>())
{
}

SignatureService::~SignatureService()
{
    QMutexLocker lock(&m_settingsMutex);
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
}

int SignatureService::cachedStatus(const QString& path) const
{
    if (path.isEmpty())
        return SignatureStatus::Unknown;
    // Looks in memory only, so a verdict persisted by an earlier run still reads as NotQueried
    // until verify has loaded it.
    QReadLocker lock(&m_lock);
    return m_statuses.value(path, SignatureStatus::NotQueried);
}

QString SignatureService::cachedSigner(const QString& path) const
{
    if (path.isEmpty())
        return {};
    QReadLocker lock(&m_lock);
    return m_signers.value(path);
}

int SignatureService::verify(const QString& path)
{
    if (path.isEmpty())
        return SignatureStatus::Unknown;
    {
        QReadLocker lock(&m_lock);
        const auto hit = m_statuses.constFind(path);
        // A hit is returned without looking at the file's time again; verifyUncached is the way to
        // a fresh verdict within the same run.
        if (hit != m_statuses.constEnd())
            return *hit;
    }
    // Taken before the verification: if the file changes meanwhile, the verdict is stored under
    // the older time and the next run does not accept it.
    const qint64 modifiedMs = modificationTimeMs(path);
    int status = modifiedMs > 0 ? loadPersisted(path, modifiedMs) : SignatureStatus::NotQueried;
    const bool fromStore = status != SignatureStatus::NotQueried;
    if (!fromStore)
        status = platformVerify(path);
    {
        QWriteLocker lock(&m_lock);
        // Unknown is remembered here too, so the same path is not verified again in this run. Two
        // threads that both missed may both verify, and the later insert stays.
        m_statuses.insert(path, status);
    }
    // An unknown verdict is asked again by the next run.
    if (!fromStore && modifiedMs > 0 && status != SignatureStatus::Unknown)
        storePersisted(path, modifiedMs, status);
    return status;
}

QString SignatureService::signer(const QString& path)
{
    if (path.isEmpty())
        return {};
    {
        QReadLocker lock(&m_lock);
        // Looks for the entry rather than a non-empty name, so a file without a signer name is not
        // asked about again.
        const auto hit = m_signers.constFind(path);
        if (hit != m_signers.constEnd())
            return *hit;
    }
    const QString name = platformSigner(path);
    QWriteLocker lock(&m_lock);
    m_signers.insert(path, name);
    return name;
}

int SignatureService::verifyWithSigner(const QString& path)
{
    const int status = verify(path);
    // Called only to fill the cache, so that cachedSigner can answer afterwards without back-end
    // work.
    if (status == SignatureStatus::Signed || status == SignatureStatus::Invalid)
        signer(path);
    return status;
}

int SignatureService::verifyUncached(const QString& path)
{
    // Neither reads nor updates the stored verdicts.
    return path.isEmpty() ? SignatureStatus::Unknown : platformVerify(path);
}

void SignatureService::flush()
{
    QMutexLocker lock(&m_settingsMutex);
    if (m_settings)
        m_settings->sync();
}

// The path exactly as given, so two spellings of one file are two entries.
QString SignatureService::cacheKey(const QString& path)
{
    // QSettings treats slashes in a key as group separators, so the path is hashed into 40 hex
    // digits that are valid in any key.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("sigcache/") + QString::fromLatin1(digest);
}

int SignatureService::loadPersisted(const QString& path, qint64 modifiedMs) const
{
    QMutexLocker lock(&m_settingsMutex);
    if (!m_settings)
        return SignatureStatus::NotQueried;
    const QString value = m_settings->value(cacheKey(path)).toString();
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    // An entry reads "time|status". A missing entry gives -1 and one without a time gives 0; both
    // count as not queried.
    if (bar <= 0)
        return SignatureStatus::NotQueried;
    bool timeOk = false;
    bool statusOk = false;
    const qint64 storedMs = value.left(bar).toLongLong(&timeOk);
    const int status = value.mid(bar + 1).toInt(&statusOk);
    // With "1700000000000|1" stored, a file time of 1700000000001 already rejects the entry, and
    // verify then asks the back-end and overwrites it if the new verdict is known.
    if (!timeOk || !statusOk || storedMs != modifiedMs || !isStatus(status))
        return SignatureStatus::NotQueried;
    return status;
}

void SignatureService::storePersisted(const QString& path, qint64 modifiedMs, int status)
{
    QMutexLocker lock(&m_settingsMutex);
    if (m_settings)
        m_settings->setValue(cacheKey(path),
                             QStringLiteral("%1|%2").arg(QString::number(modifiedMs), QString::number(status)));
}

// The operating-system work, done by the back-end in use.

// Called from pool threads: the back-end's verifier is reentrant.
int SignatureService::platformVerify(const QString& path)
{
    return platform::backend().verifySignature(path);
}

QString SignatureService::platformSigner(const QString& path)
{
    return platform::backend().signatureSigner(path);
}

} // namespace tamberlode
