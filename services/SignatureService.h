#pragma once

#include "core/Singleton.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <memory>

class QSettings;

namespace tamberlode {

// Signature verdicts (SignatureStatus) of executables, kept in memory for the run and
// persisted per path in the settings group "sigcache/" while the file's modification time
// stays the same. verify and signer run on pool threads while models read the cache.
class SignatureService : public QObject, public Singleton<SignatureService> {
    Q_OBJECT
public:
    SignatureService();
    ~SignatureService() override;

    // Never touch the file: safe for every repaint.
    int cachedStatus(const QString& path) const;
    QString cachedSigner(const QString& path) const;

    // May block on file access and verification.
    int verify(const QString& path);
    QString signer(const QString& path);
    // verify, then signer where a file can have one (signed or invalid): one background step
    // that leaves both in the cache for the tooltips, cards and reports that read it later.
    int verifyWithSigner(const QString& path);
    // Asks the platform afresh, past both caches, and stores nothing: for a file about to be
    // started, which may have been replaced since it was last judged.
    int verifyUncached(const QString& path);

    // Writes the persisted verdicts to disk; callers call it once after a batch of verify.
    void flush();

private:
    static QString cacheKey(const QString& path);
    int loadPersisted(const QString& path, qint64 modifiedMs) const;
    void storePersisted(const QString& path, qint64 modifiedMs, int status);

    int platformVerify(const QString& path);
    QString platformSigner(const QString& path);

    // The lock and the settings mutex are never held together, and neither while the
    // platform verifies, so there is no lock order to respect.
    mutable QReadWriteLock m_lock;
    QHash<QString, int> m_statuses;
    QHash<QString, QString> m_signers;
    mutable QMutex m_settingsMutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tamberlode
