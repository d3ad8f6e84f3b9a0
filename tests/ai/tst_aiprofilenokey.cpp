/*
 * Checks that the profile store fails as a whole, without losing stored keys, when new keys cannot
 * be encrypted. A key file with too open permissions is laid down once for the process, and each
 * test then writes a store file, calls the service and compares the file afterwards. Keys that are
 * already protected can be carried along unread, while a new or plain key needs encryption and
 * makes the change fail.
 */
#include "ProfileStoreFixture.h"
#include "ai/AiProfileService.h"
#include "support/FileTree.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QSignalSpy>

#include <sys/stat.h>

using namespace tamberlode;
using namespace tamberlode::test;

// Key protection is down for this whole run: the key file is readable by others and refused,
// before anything first asks for the key (it is loaded once per process).
class TestAiProfileNoKey : public QObject {
    Q_OBJECT

private:
    FileTree m_files;

    void writeStore(const QList<QJsonObject>& profiles)
    {
        m_files.file(AiProfileService::storePath(), storeJson("a", profiles));
    }

private slots:
    void initTestCase()
    {
        const QString keyFile = m_files.file(AiProfileService::sharedDir() + "/secret.key", QByteArray(32, 'k'));
        QVERIFY(::chmod(QFile::encodeName(keyFile).constData(), 0644) == 0);
    }

    void init() { removeStoreFiles(); }

    void changesThatNeedProtectionFailAndWriteNothing()
    {
        writeStore({profileJson("a", "A", sealedElsewhere()), profileJson("b", "B", sealedElsewhere())});
        // The raw bytes are kept, so even a rewrite with equal content but another layout would be
        // noticed.
        const QByteArray before = fileBytes(AiProfileService::storePath());
        AiProfileService service;
        QSignalSpy changed(&service, &AiProfileService::profileChanged);
        MessageRecorder recorder;

        AiProfile profile;
        profile.name = QStringLiteral("新的");
        profile.apiKey = QStringLiteral("sk-new");
        profile.model = QStringLiteral("gpt-4o");
        // An empty id is how upsertProfile() reports failure.
        QCOMPARE(service.upsertProfile(profile), QString());
        QVERIFY(!service.saveActiveProfile(profile));
        profile.id = QStringLiteral("a"); // replacing a stored profile needs protection too
        QCOMPARE(service.upsertProfile(profile), QString());
        QString message;
        // Exporting works without protection, since the envelope is built from the plain profile
        // in memory. The failure comes from storing what was imported.
        QVERIFY(!service.importFromEnvelope(AiProfileService::exportEnvelope(profile), &message));
        QCOMPARE(message, QStringLiteral("保存失败 (DPAPI 加密或 JSON 落盘出错)"));

        // One warning for each failed attempt: two upserts, one saveActiveProfile() and one import
        // make 4.
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] DPAPI 加密失败, 跳过 profile: 新的"), 4);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fileBytes(AiProfileService::storePath()), before);
    }

    void changesWithoutNewKeysLoseNothing_data()
    {
        QTest::addColumn<QString>("keyOfB");
        QTest::addColumn<bool>("saved"); // a readable key must be protected again, which cannot be done
        QTest::newRow("only protected keys") << sealedElsewhere() << true;
        QTest::newRow("a legacy plain key") << legacyPlainKey("sk-plain") << false;
    }

    void changesWithoutNewKeysLoseNothing()
    {
        QFETCH(QString, keyOfB);
        QFETCH(bool, saved);
        const QJsonObject c = profileJson("c", "C", sealedElsewhere());
        writeStore({profileJson("a", "A", sealedElsewhere()), profileJson("b", "B", keyOfB), c});
        const QByteArray before = fileBytes(AiProfileService::storePath());
        AiProfileService service;

        QCOMPARE(service.setActiveProfile("b"), saved);
        QCOMPARE(service.removeProfile("c"), saved);
        if (!saved) {
            // With the plain key both calls fail, so the file must still hold the old active id
            // and profile c.
            QCOMPARE(fileBytes(AiProfileService::storePath()), before);
            return;
        }
        QCOMPARE(storeRoot().value("activeId").toString(), QStringLiteral("b"));
        const QMap<QString, QString> keys = storedKeys();
        // The protected keys must come through as the very same text, because they cannot be
        // opened and sealed again in this run.
        QCOMPARE(keys, (QMap<QString, QString>{{"a", sealedElsewhere()}, {"b", keyOfB}}));
    }
};

TAMBERLODE_TEST_MAIN(TestAiProfileNoKey)
#include "tst_aiprofilenokey.moc"
