#include "platform/LocalEndpoint.h"
#include "platform/LocalEndpointServer.h"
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

    // Without XDG_RUNTIME_DIR the per-user runtime folder counts when it is this user's own and
    // closed to others; else the temporary folder.
    void userRuntimeFolderBeforeTheTemporaryOne_data()
    {
        QTest::addColumn<QString>("kind"); // "private", "open", "missing"
        QTest::addColumn<bool>("chosen");
        QTest::newRow("private") << "private" << true;
        QTest::newRow("open to others") << "open" << false;
        QTest::newRow("missing") << "missing" << false;
    }

    void userRuntimeFolderBeforeTheTemporaryOne()
    {
        QFETCH(QString, kind);
        QFETCH(bool, chosen);
        QTemporaryDir parent;
        const QString user = parent.path() + QStringLiteral("/1000");
        if (kind != "missing") {
            QVERIFY(QDir().mkdir(user));
            QVERIFY(::chmod(QFile::encodeName(user).constData(), kind == "private" ? 0700 : 0755) == 0);
        }
        const QString temp = QDir::tempPath() + QStringLiteral("/tamberlode-%1").arg(::geteuid());
        QCOMPARE(platform::localEndpointFolder({}, user), chosen ? user + QStringLiteral("/tamberlode") : temp);
        QCOMPARE(platform::localEndpointFolder(QStringLiteral("/run/x"), user), QStringLiteral("/run/x/tamberlode"));
        if (kind == "open")
            QCOMPARE(modeOf(user), mode_t(0755)); // a system folder is never changed
    }

    // One holder per name, also inside one process; the name is free again once let go.
    void oneHolderPerName()
    {
        QTemporaryDir runtime;
        const QString name = runtime.path() + QStringLiteral("/x");
        const int first = platform::lockLocalEndpoint(name);
        QVERIFY(first >= 0);
        QCOMPARE(platform::lockLocalEndpoint(name), -1);
        QVERIFY(platform::lockLocalEndpoint(runtime.path() + QStringLiteral("/y")) >= 0);
        platform::unlockLocalEndpoint(first);
        const int second = platform::lockLocalEndpoint(name);
        QVERIFY(second >= 0);
        platform::unlockLocalEndpoint(second);
    }

    // Closing removes the socket file only while it is still the one this process made.
    void closingRemovesOnlyItsOwnFile()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString name = platform::localServerName(QStringLiteral("e"));
        {
            platform::LocalEndpointServer endpoint(QStringLiteral("e"), nullptr);
            QString error;
            QVERIFY2(endpoint.start(&error), qPrintable(error));
            QCOMPARE(endpoint.serverName(), name);
            QVERIFY(platform::localEndpointAnswers(name));
        }
        QVERIFY(!QFile::exists(name));
        QLocalServer other;
        {
            platform::LocalEndpointServer endpoint(QStringLiteral("e"), nullptr);
            QString error;
            QVERIFY(endpoint.start(&error));
            QVERIFY(QFile::remove(name));
            QVERIFY(other.listen(name));
        }
        QVERIFY(platform::localEndpointAnswers(name));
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
