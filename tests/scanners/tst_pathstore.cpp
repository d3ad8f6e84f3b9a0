#include "platform/FileTreeWalker.h"
#include "scanners/PathStore.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QFile>

#include <climits>

using namespace tamberlode;
using tamberlode::test::FileTree;

namespace {

platform::FileTreeEntry entryIn(const QByteArray& directory, const QByteArray& name)
{
    platform::FileTreeEntry entry;
    entry.directory = &directory;
    entry.name = name.constData();
    return entry;
}

} // namespace

class TestPathStore : public QObject {
    Q_OBJECT

private slots:
    // Whatever the bytes, the store gives back the path the walk would name, also into a
    // buffer that last held a longer path, and among entries of other folders.
    void givesBackTheWalkedPath_data()
    {
        QTest::addColumn<QByteArray>("directory");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("/tmp/a/b") << QByteArray("file.txt");
        QTest::newRow("the root") << QByteArray("/") << QByteArray("x");
        QTest::newRow("trailing separator") << QByteArray("/tmp/a/") << QByteArray("x");
        QTest::newRow("bytes that do not decode") << QByteArray("/tmp/\xff\xfe") << QByteArray("n\x80\xff\xc3");
        QTest::newRow("empty name") << QByteArray("/tmp/a") << QByteArray();
        QTest::newRow("longest name") << QByteArray("/tmp/a") << QByteArray(NAME_MAX, 'n');
        QTest::newRow("past the path limit")
            << "/deep" + QByteArray("/" + QByteArray(200, 'd')).repeated(PATH_MAX / 100) << QByteArray("f");
    }

    void givesBackTheWalkedPath()
    {
        QFETCH(QByteArray, directory);
        QFETCH(QByteArray, name);
        const QByteArray before("/before/folder"), after("/z");
        PathStore paths;
        const PathStore::Id first = paths.add(entryIn(before, QByteArray(300, 'b')));
        const platform::FileTreeEntry entry = entryIn(directory, name);
        const PathStore::Id id = paths.add(entry);
        const PathStore::Id last = paths.add(entryIn(after, "y"));

        QCOMPARE(paths.size(), std::size_t(3));
        QCOMPARE(paths.path(id), entry.encodedPath());
        QByteArray reused = paths.path(first);
        paths.pathInto(id, reused);
        QCOMPARE(reused, entry.encodedPath());
        QCOMPARE(paths.path(first), "/before/folder/" + QByteArray(300, 'b'));
        QCOMPARE(paths.path(last), QByteArray("/z/y"));
    }

    // The walk hands out each folder's path in one object whose content changes from folder
    // to folder, and need not keep a folder's entries together.
    void foldersChangeBehindOneObject()
    {
        QByteArray directory;
        const QByteArray name("f");
        PathStore paths;
        std::vector<QByteArray> expected;
        for (int i = 0; i < 3000; ++i) {
            // Runs of a few entries per folder, folders met again, and folders that are
            // prefixes of one another.
            directory = "/r/" + QByteArray::number((i / 4) % 300) + (i % 8 < 4 ? "" : "/sub");
            expected.push_back(directory + "/f");
            QCOMPARE(paths.add(entryIn(directory, name)), PathStore::Id(i));
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(paths.path(PathStore::Id(i)), expected[i]);
    }

    // Over a real walk: many folders, a name that does not decode, a path beyond the limit.
    void keepsEveryPathOfAWalk()
    {
        FileTree tree;
        for (int f = 0; f < 60; ++f)
            for (int n = 0; n < 5; ++n)
                tree.file(QStringLiteral("d%1/e%2/n%3").arg(f % 12).arg(f).arg(n), QByteArray::number(n));
        QVERIFY(tree.rawNameFile("raw\xff\xfe", "raw"));
        tree.deepFile(QStringLiteral("deep"), "deep", PATH_MAX + 100);
        PathStore paths;
        std::vector<QByteArray> walked;
        QVERIFY(platform::FileTreeWalker::walk(tree.root(), [&](const platform::FileTreeEntry& entry) {
            walked.push_back(entry.encodedPath());
            return paths.add(entry) == PathStore::Id(walked.size() - 1);
        }));
        QCOMPARE(walked.size(), std::size_t(60 * 5 + 2));
        QByteArray path;
        for (std::size_t i = 0; i < walked.size(); ++i) {
            paths.pathInto(PathStore::Id(i), path);
            QCOMPARE(path, walked[i]);
        }
    }
};

TAMBERLODE_TEST_MAIN(TestPathStore)
#include "tst_pathstore.moc"
