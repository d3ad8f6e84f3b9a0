/*
 * Follows a signature verdict through the memory cache, the persisted store under "sigcache" and
 * the platform backend. A fake counts the backend calls, so the tests can tell which of the three
 * answered. Stored entries are tied to a file's modification time, which is why real temporary
 * files with exact times are used wherever persistence matters. New verdicts are looked for in the
 * store only after flush() or the service's destruction. The last test reads the cache while pool
 * threads fill it.
 */
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtConcurrent>

using namespace tamberlode;

namespace {

// Ends in 123 ms on purpose: a time cut to whole seconds would no longer match the stored one.
constexpr qint64 kModifiedMs = 1700000000123;

// Must build the same key as the service. Hashing also keeps the path's slashes out of the key,
// since QSettings would take them as nested groups.
QString persistedKey(const QString& path)
{
    return "sigcache/" + QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
}

QVariant persistedValue(const QString& path)
{
    return QSettings().value(persistedKey(path));
}

// Puts an entry in place before the service exists, as if an earlier run had left it; sync()
// writes it out at once.
void persist(const QString& path, const QString& value)
{
    QSettings settings;
    settings.setValue(persistedKey(path), value);
    settings.sync();
}

// Returns only the direct children of the group, so its size is the number of stored verdicts.
QStringList persistedKeys()
{
    QSettings settings;
    settings.beginGroup("sigcache");
    return settings.childKeys();
}

// setFileTime needs an open file, and ReadWrite opens it without truncating. False if either step
// fails.
bool setModified(const QString& path, qint64 ms)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime);
}

// Each match adds 1. The prefix leaves signatureSigner entries out of the count.
int verifyCalls(const test::FakePlatform& fake)
{
    int n = 0;
    for (const QString& call : fake.calls())
        n += call.startsWith("verifySignature:");
    return n;
}

} // namespace

class TestSignatureService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns an empty path on failure, because QVERIFY can't be used in a function that returns a
    // value; callers check it instead. The file is closed before its time is set, as a later write
    // of buffered data would change the time again.
    QString makeFile(const QString& name, qint64 modifiedMs = kModifiedMs)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("MZ") != 2)
            return {};
        file.close();
        return setModified(path, modifiedMs) ? path : QString();
    }

private slots:
    void init()
    {
        QSettings settings;
        settings.remove("sigcache");
        settings.sync();
    }

    void cachedValuesNeverVerify()
    {
        test::FakePlatform fake;
        SignatureService signatures;
        // An empty path is Unknown at once, while a real path nobody asked about is NotQueried.
        // Neither answer may involve the platform.
        QCOMPARE(signatures.cachedStatus(QString()), int(SignatureStatus::Unknown));
        QCOMPARE(signatures.cachedStatus("/bin/never"), int(SignatureStatus::NotQueried));
        QCOMPARE(signatures.cachedSigner("/bin/never"), QString());
        QCOMPARE(signatures.verify(QString()), int(SignatureStatus::Unknown));
        QCOMPARE(signatures.signer(QString()), QString());
        QVERIFY(fake.calls().isEmpty());
    }

    void missingFileIsKeptInMemoryOnly()
    {
        test::FakePlatform fake;
        // The file is never created, so there is no modification time to tie a stored entry to.
        // The verdict still counts as cached: two verify calls, one backend call.
        const QString path = m_dir.filePath("gone.exe");
        fake.signatureStatuses.insert(path, SignatureStatus::Signed);
        SignatureService signatures;
        QCOMPARE(signatures.verify(path), int(SignatureStatus::Signed));
        QCOMPARE(signatures.verify(path), int(SignatureStatus::Signed));
        QCOMPARE(signatures.cachedStatus(path), int(SignatureStatus::Signed));
        QCOMPARE(verifyCalls(fake), 1);
        signatures.flush();
        QVERIFY(persistedKeys().isEmpty());
    }

    void verdictSurvivesRestartWhileTheFileIsUnchanged()
    {
        const QString path = makeFile("app.exe");
        QVERIFY(!path.isEmpty());
        test::FakePlatform fake;
        fake.signatureStatuses.insert(path, SignatureStatus::Signed);
        {
            SignatureService signatures;
            QCOMPARE(signatures.verify(path), int(SignatureStatus::Signed));
        } // the destructor writes the store
        // The stored form is time, bar, status: 1700000000123|1 for Signed.
        QCOMPARE(persistedValue(path).toString(), QStringLiteral("%1|1").arg(kModifiedMs));

        // The backend now disagrees with the store, so a Signed result below can only come from
        // the stored entry.
        fake.signatureStatuses.insert(path, SignatureStatus::Unsigned);
        {
            SignatureService signatures;
            // cachedStatus looks at memory alone. The stored verdict becomes visible to it only
            // after verify has loaded it.
            QCOMPARE(signatures.cachedStatus(path), int(SignatureStatus::NotQueried));
            QCOMPARE(signatures.verify(path), int(SignatureStatus::Signed));
            QCOMPARE(signatures.cachedStatus(path), int(SignatureStatus::Signed));
        }
        QCOMPARE(verifyCalls(fake), 1);

        // One millisecond later is a changed file: asked again, entry replaced.
        QVERIFY(setModified(path, kModifiedMs + 1));
        {
            SignatureService signatures;
            QCOMPARE(signatures.verify(path), int(SignatureStatus::Unsigned));
            signatures.flush();
        }
        QCOMPARE(verifyCalls(fake), 2);
        // The new entry takes the place of the old one under the same key: 1700000000124|3, where
        // 3 is Unsigned.
        QCOMPARE(persistedValue(path).toString(), QStringLiteral("%1|3").arg(kModifiedMs + 1));
    }

    void unknownVerdictIsNeverPersisted()
    {
        const QString path = makeFile("changed.exe", kModifiedMs + 5);
        QVERIFY(!path.isEmpty());
        // The entry is for a time 5 ms before the file's, so it doesn't apply and the backend is
        // asked. Unknown is then remembered in memory, hence one call for two verifies, but the
        // old entry stays as it was.
        persist(path, QStringLiteral("%1|1").arg(kModifiedMs));
        test::FakePlatform fake; // answers Unknown for every path
        {
            SignatureService signatures;
            QCOMPARE(signatures.verify(path), int(SignatureStatus::Unknown));
            QCOMPARE(signatures.verify(path), int(SignatureStatus::Unknown));
        }
        QCOMPARE(verifyCalls(fake), 1);
        QCOMPARE(persistedValue(path).toString(), QStringLiteral("%1|1").arg(kModifiedMs));
    }

    void malformedPersistedValueReadsAsNoEntry_data()
    {
        QTest::addColumn<QString>("stored"); // %1 is the file's modification time
        QTest::addColumn<bool>("backendAsked");
        // The one usable row: the time matches and the status is in range. The others each break
        // one part of the format, the status or the time, and must lead to a new backend call.
        QTest::newRow("valid") << "%1|2" << false;
        QTest::newRow("starts with the bar") << "|2" << true;
        QTest::newRow("no bar") << "%1" << true;
        QTest::newRow("time not a number") << "soon|1" << true;
        QTest::newRow("status missing") << "%1|" << true;
        QTest::newRow("status 7") << "%1|7" << true;
        QTest::newRow("status -1") << "%1|-1" << true;
        QTest::newRow("second bar") << "%1|1|" << true;
        QTest::newRow("stored zero") << "%1|0" << true;
        QTest::newRow("other time") << "1700000000122|1" << true;
    }

    void malformedPersistedValueReadsAsNoEntry()
    {
        QFETCH(QString, stored);
        QFETCH(bool, backendAsked);
        const QString path = makeFile("stored.exe");
        QVERIFY(!path.isEmpty());
        // arg() is used only where there is a %1, since Qt prints a warning when the marker is
        // missing.
        persist(path, stored.contains("%1") ? stored.arg(kModifiedMs) : stored);
        test::FakePlatform fake;
        // Differs from the status 2 (Invalid) in the valid row, so the returned value shows
        // whether store or backend answered.
        fake.signatureStatuses.insert(path, SignatureStatus::Unsigned);
        SignatureService signatures;
        const int status = signatures.verify(path);
        QCOMPARE(verifyCalls(fake), backendAsked ? 1 : 0);
        QCOMPARE(status, backendAsked ? int(SignatureStatus::Unsigned) : int(SignatureStatus::Invalid));
    }

    void twoSpellingsOfOneFileAreTwoEntries()
    {
        const QString path = makeFile("twice.exe");
        QVERIFY(!path.isEmpty());
        // The same file on disk but a different string. Paths are not normalised, so it costs a
        // second backend call and a second entry.
        const QString other = m_dir.path() + "/./twice.exe";
        test::FakePlatform fake;
        fake.signatureStatuses.insert(path, SignatureStatus::Signed);
        fake.signatureStatuses.insert(other, SignatureStatus::Signed);
        SignatureService signatures;
        signatures.verify(path);
        signatures.verify(other);
        signatures.flush();
        QCOMPARE(verifyCalls(fake), 2);
        QCOMPARE(persistedKeys().size(), 2);
    }

    void signerIsMemoisedEvenWhenEmpty()
    {
        test::FakePlatform fake;
        fake.signers.insert("/a.exe", "Vendor Ltd");
        SignatureService signatures;
        QCOMPARE(signatures.signer("/a.exe"), QStringLiteral("Vendor Ltd"));
        QCOMPARE(signatures.signer("/a.exe"), QStringLiteral("Vendor Ltd"));
        QCOMPARE(signatures.signer("/b.exe"), QString());
        QCOMPARE(signatures.signer("/b.exe"), QString());
        QCOMPARE(signatures.cachedSigner("/a.exe"), QStringLiteral("Vendor Ltd"));
        // One call for each path, although both were asked twice: an empty signer is a remembered
        // answer too, not a reason to ask again.
        QCOMPARE(fake.calls(), (QStringList{"signatureSigner:/a.exe", "signatureSigner:/b.exe"}));
    }

    void linuxVerifiesEverythingAsUnknown()
    {
        const QString path = makeFile("linux.exe");
        QVERIFY(!path.isEmpty());
        // There is no fake here, so the answers come from the Linux platform. The recorder is in
        // place before the service, and the notice must appear once for two verified paths.
        test::MessageRecorder recorder;
        SignatureService signatures;
        QCOMPARE(signatures.verify(path), int(SignatureStatus::Unknown));
        QCOMPARE(signatures.verify(m_dir.filePath("none.exe")), int(SignatureStatus::Unknown));
        signatures.flush();
        QVERIFY(persistedKeys().isEmpty());
        QCOMPARE(recorder.count(QtInfoMsg, "[SignatureService] 当前平台不支持 Authenticode 签名验证"), 1);
    }

    void poolThreadsVerifyWhileTheCacheIsRead()
    {
        test::FakePlatform fake;
        QStringList paths;
        for (int i = 0; i < 400; ++i) {
            const QString path = QStringLiteral("/pool/%1.exe").arg(i);
            // Statuses run 1, 2, 3, 1, 2, 3 and so on, so the right answer for a path can be
            // computed from its index.
            fake.signatureStatuses.insert(path, 1 + i % 3);
            fake.signers.insert(path, QStringLiteral("Signer %1").arg(i));
            paths.append(path);
        }
        SignatureService signatures;
        // The lambda holds the service by reference, so the service must outlive the work.
        QFuture<void> work = QtConcurrent::map(paths, [&signatures](const QString& path) {
            if (signatures.verify(path) <= SignatureStatus::Invalid)
                signatures.signer(path);
            // Must be answered from memory; otherwise the final count would exceed one backend
            // call per path.
            signatures.verify(path);
        });
        int inconsistent = 0;
        while (!work.isFinished()) {
            for (int i = 0; i < paths.size(); ++i) {
                const int status = signatures.cachedStatus(paths[i]);
                // A reader may see "not queried yet" or the final verdict, nothing else.
                // Mismatches are counted, not compared on the spot, because a failing QCOMPARE
                // would leave the function while pool threads still use the service.
                inconsistent += status != SignatureStatus::NotQueried && status != 1 + i % 3;
            }
        }
        work.waitForFinished();
        QCOMPARE(inconsistent, 0);
        for (int i = 0; i < paths.size(); ++i) {
            QCOMPARE(signatures.cachedStatus(paths[i]), 1 + i % 3);
            // Indexes 2, 5, 8 and so on have status 3, above Invalid, so their signer was never
            // asked for and reads as empty.
            QCOMPARE(signatures.cachedSigner(paths[i]), i % 3 == 2 ? QString() : QStringLiteral("Signer %1").arg(i));
        }
        QCOMPARE(verifyCalls(fake), paths.size());
    }
};

TAMBERLODE_TEST_MAIN(TestSignatureService)
#include "tst_signatureservice.moc"
