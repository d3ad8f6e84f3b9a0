#include "core/AppPaths.h"
#include "platform/Dpapi.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>

using namespace tamberlode;
using platform::Dpapi;

// The key is loaded once per process and kept, so the cases run in the order a user's
// machine meets them: no key yet, an unsafe key file, then a good key.
class TestDpapi : public QObject {
    Q_OBJECT

private:
    static QString keyFile() { return sharedDataDir() + "/secret.key"; }

    static int dpapiWarnings(const test::MessageRecorder& recorder) { return recorder.count(QtWarningMsg, "[Dpapi]"); }

private slots:
    void emptyInOut()
    {
        QCOMPARE(Dpapi::protect({}), QByteArray());
        QCOMPARE(Dpapi::unprotect({}), QByteArray());
    }

    void legacyValuePassesThrough() { QCOMPARE(Dpapi::unprotect(QByteArray("abc").toBase64()), QByteArray("abc")); }

    void missingKeyGivesEmptyAndOneWarning()
    {
        // A protected value from some other installation, with no key file here.
        const QByteArray foreign = QByteArray("TLK\x00\x01", 5).append(40, 'x').toBase64();
        test::MessageRecorder recorder;
        QCOMPARE(Dpapi::unprotect(foreign), QByteArray());
        QCOMPARE(dpapiWarnings(recorder), 1);
        QVERIFY2(!QFile::exists(keyFile()), "unprotect must not invent a key");
    }

    void worldReadableKeyFileIsRefused()
    {
        QDir().mkpath(sharedDataDir());
        QFile file(keyFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(32, 'k'));
        file.close();
        QVERIFY(::chmod(QFile::encodeName(keyFile()).constData(), 0644) == 0);

        test::MessageRecorder recorder;
        QCOMPARE(Dpapi::protect("secret"), QByteArray());
        QCOMPARE(dpapiWarnings(recorder), 1);
        QCOMPARE(recorder.count(QtWarningMsg, "已拒绝"), 1); // the one line says why
        QVERIFY(!Dpapi::isAvailable());
        QFile::remove(keyFile());
    }

    // A FIFO in the key's place is no key, and says so: not as a permission problem.
    void fifoKeyFileIsRefusedAsNotARegularFile()
    {
        QDir().mkpath(sharedDataDir());
        QVERIFY(::mkfifo(QFile::encodeName(keyFile()).constData(), 0600) == 0);
        const auto removeFifo = qScopeGuard([] { QFile::remove(keyFile()); }); // the later cases make the key
        test::MessageRecorder recorder;
        QCOMPARE(Dpapi::protect("secret"), QByteArray());
        QCOMPARE(recorder.count(QtWarningMsg,
                                "[Dpapi] 没有可用的密钥, 无法加密: 无法读取密钥文件 " + keyFile() + ": 不是普通文件"),
                 1);
        QCOMPARE(recorder.count(QtWarningMsg, "权限不安全"), 0);
    }

    void keyFileIsCreatedOwnerOnly()
    {
        QVERIFY(!QFile::exists(keyFile()));
        const QByteArray sealed = Dpapi::protect("sk-ant-123");
        QVERIFY(!sealed.isEmpty());
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(keyFile()).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(int(info.st_size), 32);
        QVERIFY(Dpapi::isAvailable());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("ascii") << QByteArray("sk-ant-api03-abcdef");
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("utf8") << QString("密钥🔑").toUtf8();
        QTest::newRow("binary") << QByteArray("\x00\xff\x01", 3);
        QTest::newRow("long") << QByteArray(100000, 'z');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        const QByteArray sealed = Dpapi::protect(plain);
        QVERIFY(!sealed.isEmpty());
        if (plain.size() >= 8)
            QVERIFY(!QByteArray::fromBase64(sealed).contains(plain));
        QCOMPARE(Dpapi::unprotect(sealed), plain);
        QVERIFY2(Dpapi::protect(plain) != sealed, "each protection uses a fresh nonce");
    }

    void damagedValuesGiveEmptyAndOneWarning_data()
    {
        QTest::addColumn<int>("flipAt"); // byte of the decoded form to flip; -1: not base64
        QTest::newRow("not base64") << -1;
        QTest::newRow("nonce") << 6;
        QTest::newRow("ciphertext") << 20;
        QTest::newRow("tag") << 1000; // clamped to the last byte
    }

    void damagedValuesGiveEmptyAndOneWarning()
    {
        QFETCH(int, flipAt);
        QByteArray stored;
        if (flipAt < 0) {
            stored = "this is #not# base64!";
        } else {
            QByteArray raw = QByteArray::fromBase64(Dpapi::protect("a secret worth keeping"));
            const int at = qMin<int>(flipAt, raw.size() - 1);
            raw[at] = char(raw[at] ^ 0x01);
            stored = raw.toBase64();
        }
        test::MessageRecorder recorder;
        QCOMPARE(Dpapi::unprotect(stored), QByteArray());
        QCOMPARE(dpapiWarnings(recorder), 1);
    }
};

TAMBERLODE_TEST_MAIN(TestDpapi)
#include "tst_dpapi.moc"
