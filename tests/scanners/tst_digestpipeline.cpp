#include "scanners/DigestPipeline.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace tamberlode;
using tamberlode::test::FileTree;

namespace {

QString sha256Of(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// What a walk would have listed for the file.
platform::ListedIdentity identityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {quint64(status.st_ino), quint64(status.st_dev), false};
}

// The file at `path` in the store, as a walk would have added it.
PathStore::Id stored(PathStore& paths, const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray folder = encoded.left(slash);
    const QByteArray name = encoded.mid(slash + 1);
    platform::FileTreeEntry entry;
    entry.directory = &folder;
    entry.name = name.constData();
    return paths.add(entry);
}

// Size classes over fixture files, with the digests the pipeline must give for them.
struct Fixture {
    FileTree tree;
    PathStore paths;
    std::vector<DigestPipeline::SizeClass> classes;
    std::vector<std::vector<QString>> expected;

    // One class of files of one size; an empty expected digest marks a file that cannot
    // have a twin or cannot be read.
    void addClass(const QList<QPair<QByteArray, QString>>& files)
    {
        DigestPipeline::SizeClass& sizeClass = classes.emplace_back();
        std::vector<QString>& digests = expected.emplace_back();
        for (const auto& [content, digest] : files) {
            const QString path = tree.file(QStringLiteral("c%1/f%2").arg(classes.size()).arg(digests.size()), content);
            sizeClass.sizeBytes = content.size();
            sizeClass.paths.push_back(stored(paths, path));
            sizeClass.identities.push_back(identityOf(path));
            digests.push_back(digest);
        }
    }
};

std::vector<std::vector<QString>> takeAll(DigestPipeline& pipeline, std::size_t classCount)
{
    std::vector<std::vector<QString>> taken;
    std::vector<QString> digests;
    while (taken.size() <= classCount && pipeline.takeClass(digests))
        taken.push_back(digests);
    return taken;
}

} // namespace

class TestDigestPipeline : public QObject {
    Q_OBJECT

private slots:
    // Classes come back in their order and their digests in path order, however many readers
    // finish in whatever order; the narrowed classes keep only files with a twin.
    void classesComeBackInOrder_data()
    {
        QTest::addColumn<int>("readers");
        QTest::addColumn<int>("prefetchFiles");
        QTest::newRow("one reader") << 1 << 0;
        QTest::newRow("many readers, prefetched") << 64 << 256;
    }

    void classesComeBackInOrder()
    {
        QFETCH(int, readers);
        QFETCH(int, prefetchFiles);
        Fixture fixture;
        for (int c = 0; c < 120; ++c) {
            const QByteArray twin = QByteArray::number(c).repeated(c + 5).left(c + 5);
            QByteArray other = twin;
            other[0] = '#';
            fixture.addClass({{twin, sha256Of(twin)}, {other, sha256Of(other)}, {twin, sha256Of(twin)}});
        }
        // Large enough to be narrowed by first blocks: a twin pair, a file that shares only
        // its first block with them (read in full, no twin), and one whose first block differs.
        const QByteArray large(40000, 'L');
        QByteArray lateDifference = large, earlyDifference = large;
        lateDifference[39999] = 'x';
        earlyDifference[0] = 'x';
        fixture.addClass({{large, sha256Of(large)},
                          {earlyDifference, QString()},
                          {lateDifference, sha256Of(lateDifference)},
                          {large, sha256Of(large)}});

        std::atomic_bool cancel{false};
        DigestPipeline::Limits limits;
        limits.stretchFiles = 32;
        limits.readers = readers;
        limits.prefetchFiles = std::size_t(prefetchFiles);
        limits.prefetchAtStart = true;
        DigestPipeline pipeline(fixture.paths, fixture.classes, cancel, limits);
        QCOMPARE(takeAll(pipeline, fixture.classes.size()), fixture.expected);
    }

    // A new stretch is admitted only while fewer than two stretches' worth of files are held,
    // so what is held does not grow with the number of candidates.
    void heldFilesStayBounded()
    {
        Fixture fixture;
        for (int c = 0; c < 400; ++c) {
            const QByteArray content = QByteArray::number(c).repeated(4);
            fixture.addClass(
                {{content, sha256Of(content)}, {content, sha256Of(content)}, {content, sha256Of(content)}});
        }
        std::atomic_bool cancel{false};
        DigestPipeline::Limits limits;
        limits.stretchFiles = 16;
        DigestPipeline pipeline(fixture.paths, fixture.classes, cancel, limits);
        // Let the readers run ahead of a slow scan thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(takeAll(pipeline, fixture.classes.size()), fixture.expected);
        QVERIFY(pipeline.peakHeldFiles() >= limits.stretchFiles);
        // Under two stretches' worth, plus one more stretch that may end with a whole class.
        QVERIFY2(pipeline.peakHeldFiles() <= 3 * limits.stretchFiles + 3,
                 qPrintable(QString::number(pipeline.peakHeldFiles())));
    }

    // A cancel during the read of a huge file ends the wait at once, and the pipeline stops
    // without reading the file to its end.
    void cancelAbandonsAReadUnderWay()
    {
        FileTree tree;
        PathStore paths;
        constexpr qint64 kHuge = qint64(64) << 30; // minutes to hash; a hole, no disk space
        DigestPipeline::SizeClass sizeClass;
        sizeClass.sizeBytes = kHuge;
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
            const QString path = tree.sparseFile(name, kHuge);
            sizeClass.paths.push_back(stored(paths, path));
            sizeClass.identities.push_back(identityOf(path));
        }
        const std::vector<DigestPipeline::SizeClass> classes{sizeClass};
        std::atomic_bool cancel{false};
        QElapsedTimer clock;
        clock.start();
        std::vector<QString> digests;
        {
            DigestPipeline pipeline(paths, classes, cancel, DigestPipeline::Limits{});
            std::thread canceller([&cancel] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                cancel = true;
            });
            QVERIFY(!pipeline.takeClass(digests));
            canceller.join();
        }
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    void noClassesEndAtOnce()
    {
        std::atomic_bool cancel{false};
        const PathStore paths;
        const std::vector<DigestPipeline::SizeClass> none;
        DigestPipeline pipeline(paths, none, cancel, DigestPipeline::Limits{});
        std::vector<QString> digests;
        QVERIFY(!pipeline.takeClass(digests));
    }
};

TAMBERLODE_TEST_MAIN(TestDigestPipeline)
#include "tst_digestpipeline.moc"
