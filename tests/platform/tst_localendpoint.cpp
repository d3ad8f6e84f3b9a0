#include "platform/LocalEndpoint.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamberlode;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return mode_t(-1);
    return status.st_mode & 07777;
}

} // namespace

class TestLocalEndpoint : public QObject {
    Q_OBJECT

private slots:
    void endpointsLiveInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("prepared"); // what already stands where the folder goes
        QTest::addColumn<bool>("usable");
        QTest::newRow("nothing yet") << "" << true;
        QTest::newRow("own folder open to others") << "folder 0755" << true;
        QTest::newRow("symbolic link to a folder") << "link" << false;
        QTest::newRow("plain file") << "file" << false;
    }

    void endpointsLiveInAPrivateFolder()
    {
        QFETCH(QString, prepared);
        QFETCH(bool, usable);
        QTemporaryDir runtime;
        const QString folder = runtime.filePath(QStringLiteral("tamberlode"));
        if (prepared == QLatin1String("folder 0755")) {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        } else if (prepared == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(runtime.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(runtime.filePath(QStringLiteral("elsewhere")), folder));
        } else if (prepared == QLatin1String("file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        test::ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString name = platform::localServerName(QStringLiteral("tamberlode-drop-v1"));
        if (!usable) {
            QVERIFY(name.isEmpty());
            return;
        }
        QCOMPARE(name, folder + QStringLiteral("/tamberlode-drop-v1"));
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    void withoutARuntimeFolderTheTemporaryFolderIsUsed()
    {
        QTemporaryDir temporary;
        test::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
        test::ScopedEnvironmentVariable tmp("TMPDIR", QFile::encodeName(temporary.path()));
        const QString folder = temporary.filePath(QStringLiteral("tamberlode-%1").arg(::geteuid()));
        QCOMPARE(platform::localServerName(QStringLiteral("x")), folder + QStringLiteral("/x"));
        QCOMPARE(modeOf(folder), mode_t(0700));
    }
};

TAMBERLODE_TEST_MAIN(TestLocalEndpoint)
#include "tst_localendpoint.moc"
