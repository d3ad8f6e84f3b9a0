#include "platform/LocalEndpoint.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamberlode;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestLocalEndpoint : public QObject {
    Q_OBJECT

    QByteArray m_runtime;

private slots:
    void init() { m_runtime = qgetenv("XDG_RUNTIME_DIR"); }
    void cleanup() { qputenv("XDG_RUNTIME_DIR", m_runtime); }

    // Each user's session has its own runtime folder, so two users get two endpoints and
    // both can listen at once.
    void twoRuntimeFoldersGiveTwoEndpoints()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(first.path()));
        const QString firstName = platform::localServerName(QStringLiteral("tamberlode-consent-v1"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(second.path()));
        const QString secondName = platform::localServerName(QStringLiteral("tamberlode-consent-v1"));
        QCOMPARE(firstName, first.path() + QStringLiteral("/tamberlode/tamberlode-consent-v1"));
        QCOMPARE(secondName, second.path() + QStringLiteral("/tamberlode/tamberlode-consent-v1"));
        QCOMPARE(modeOf(first.path() + QStringLiteral("/tamberlode")), mode_t(0700));

        QLocalServer firstServer;
        QLocalServer secondServer;
        QVERIFY(firstServer.listen(firstName));
        QVERIFY(secondServer.listen(secondName));
    }

    void withoutRuntimeFolderAPrivateFolderInTemp()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString name = platform::localServerName(QStringLiteral("x"));
        const QString folder = QDir::tempPath() + QStringLiteral("/tamberlode-%1").arg(::geteuid());
        QCOMPARE(name, folder + QStringLiteral("/x"));
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    // A folder of ours that others may enter is closed; one of another user, or a link put
    // in its place, is refused.
    void folderMustBeOursAndPrivate()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString folder = runtime.path() + QStringLiteral("/tamberlode");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(!platform::localServerName(QStringLiteral("x")).isEmpty());
        QCOMPARE(modeOf(folder), mode_t(0700));

        QVERIFY(QDir(folder).removeRecursively());
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), folder));
        QCOMPARE(platform::localServerName(QStringLiteral("x")), QString());

        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 4242, 4242) == 0);
        QCOMPARE(platform::localServerName(QStringLiteral("x")), QString());
    }
};

TAMBERLODE_TEST_MAIN(TestLocalEndpoint)
#include "tst_localendpoint.moc"
