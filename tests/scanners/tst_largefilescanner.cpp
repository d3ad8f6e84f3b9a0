/*
 * Tests LargeFileScanner, which walks a folder and returns its largest files, against real trees
 * built on disk. Most cases go through scan(), which runs process() synchronously and gathers the
 * emitted signals in a Run, so a test can compare the kept sizes, the scanned total, the progress
 * reports and the way the run ended. Two cases also build a scanner by hand: one cancels it before
 * it starts, the other gives it to a worker thread and waits for both to go away.
 */
#include "core/WorkerThread.h"
#include "scanners/LargeFileScanner.h"
#include "support/FileTree.h"
#include "support/TestMain.h"
#include "support/UnprivilegedScope.h"

#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>

#include <climits>

using namespace tamberlode;
using tamberlode::test::FileTree;

namespace {

// Everything one run emitted, in order.
struct Run {
    QList<QPair<int, int>> progress;
    QList<LargeFileItem> items;
    // Stays -1 unless finished arrives, so a run that never finished cannot pass for one that
    // scanned 0 files.
    int totalScanned = -1;
    // A list rather than a flag: comparing it with one name proves that the run ended that way,
    // once, and in no other.
    QStringList endings;
    QString reason;
    // Stays -1 until the unreadable signal arrives, so a test that expects 0 also checks that the
    // signal was sent.
    int unreadableFolders = -1;
};

// Runs the scan on this thread; `onProgress` may act on the scanner mid-walk.
Run scan(const QString& root, qint64 minSize, int maxResults,
         const std::function<void(LargeFileScanner&, int scanned)>& onProgress = {})
{
    Run run;
    LargeFileScanner scanner(root, minSize, maxResults);
    QObject::connect(&scanner, &LargeFileScanner::progress, [&](int scanned, int hits) {
        run.progress.append({scanned, hits});
        // The connection is direct, so the callback runs inside the scanner's own emit and the
        // walk waits for it to return.
        if (onProgress)
            onProgress(scanner, scanned);
    });
    QObject::connect(&scanner, &LargeFileScanner::finished, [&](const QList<LargeFileItem>& items, int total) {
        run.endings << QStringLiteral("finished");
        run.items = items;
        run.totalScanned = total;
    });
    QObject::connect(&scanner, &LargeFileScanner::failed, [&](const QString& reason) {
        run.endings << QStringLiteral("failed");
        run.reason = reason;
    });
    QObject::connect(&scanner, &LargeFileScanner::cancelled, [&] { run.endings << QStringLiteral("cancelled"); });
    QObject::connect(&scanner, &LargeFileScanner::unreadable, [&](int files, int folders) {
        // On a mismatch QCOMPARE marks the test as failed and leaves this lambda, so the folder
        // count keeps its -1.
        QCOMPARE(files, 0);
        run.unreadableFolders = folders;
    });
    scanner.process();
    return run;
}

QList<qint64> sizesOf(const QList<LargeFileItem>& items)
{
    QList<qint64> sizes;
    for (const LargeFileItem& item : items)
        sizes << item.sizeBytes;
    return sizes;
}

// Files of 1 to `count` bytes spread over a few folders.
void fillAscending(FileTree& tree, int count)
{
    // The size is part of the name, so paths never collide: 9 bytes goes to d2/f9, 14 bytes to
    // d0/f14. No two sizes are equal, which leaves one possible order for the results.
    for (int size = 1; size <= count; ++size)
        tree.file(QStringLiteral("d%1/f%2").arg(size % 7).arg(size), size, 'x');
}

} // namespace

class TestLargeFileScanner : public QObject {
    Q_OBJECT

private slots:
    void keepsTheLargestWithinTheLimit_data()
    {
        QTest::addColumn<int>("maxResults");
        QTest::newRow("500") << 500;
        // A limit below 1 falls back to 500, so all three rows share the expected values of the
        // test.
        QTest::newRow("0 means 500") << 0;
        QTest::newRow("negative means 500") << -4;
    }

    void keepsTheLargestWithinTheLimit()
    {
        QFETCH(int, maxResults);
        FileTree tree;
        fillAscending(tree, 900);
        const Run run = scan(tree.root(), 1, maxResults);
        QCOMPARE(run.endings, QStringList{QStringLiteral("finished")});
        QCOMPARE(run.totalScanned, 900);
        QList<qint64> expected;
        // Of the sizes 1 to 900 the 500 largest are 900 down to 401.
        for (qint64 size = 900; size > 400; --size)
            expected << size;
        QCOMPARE(sizesOf(run.items), expected);
        // The 700th match trims the buffer back to 500; hits report the buffer, not the matches.
        QCOMPARE(run.progress.size(), 4);
        // Reports come at 200, 400, 600 and 800 entries. Up to 600 nothing has been trimmed, so
        // hits equal the scanned count.
        QCOMPARE(run.progress[0], qMakePair(200, 200));
        QCOMPARE(run.progress[2], qMakePair(600, 600));
        // At 800 entries the buffer has been cut to 500 and offered 100 more. How many of those
        // stay can depend on the order of the walk, hence a range and not one number.
        QVERIFY(run.progress[3].second >= 500 && run.progress[3].second < 700);
    }

    void thresholdIsInclusiveAndEveryEntryCounts()
    {
        FileTree tree;
        tree.file(QStringLiteral("small"), 99, 'a');
        tree.file(QStringLiteral("exact"), 100, 'b');
        tree.file(QStringLiteral("big"), 5000, 'c');
        tree.file(QStringLiteral("sub/empty"), 0, 'd');
        // The minimum of 100 drops 99 and 0 but keeps exactly 100. The total still counts all four
        // files, and four are too few for a progress report.
        const Run run = scan(tree.root(), 100, 500);
        QCOMPARE(run.endings, QStringList{QStringLiteral("finished")});
        QCOMPARE(sizesOf(run.items), (QList<qint64>{5000, 100}));
        QCOMPARE(run.totalScanned, 4);
        QVERIFY(run.progress.isEmpty());

        // A minimum of 0 lets even the empty file in.
        const Run all = scan(tree.root(), 0, 500);
        QCOMPARE(sizesOf(all.items), (QList<qint64>{5000, 100, 99, 0}));
    }

    void itemsCarryPathAndTime()
    {
        FileTree tree;
        tree.file(QStringLiteral("a/b/file.bin"), 10, 'x');
        const QDateTime time(QDate(2021, 3, 4), QTime(5, 6, 7));
        tree.setModified(QStringLiteral("a/b/file.bin"), time);
        // The path is the root as given followed by the relative names.
        const Run run = scan(tree.root() + QStringLiteral("/a"), 1, 10);
        QCOMPARE(run.items.size(), 1);
        QCOMPARE(run.items[0].path, tree.root() + QStringLiteral("/a/b/file.bin"));
        QCOMPARE(run.items[0].sizeBytes, 10);
        // QDateTime equality compares moments, not how they are expressed, so the local time spec
        // needs its own check.
        QCOMPARE(run.items[0].modified, time);
        QCOMPARE(run.items[0].modified.timeSpec(), Qt::LocalTime);
    }

    void listsHiddenAndSystemEntriesButNotLinkedDirectories()
    {
        FileTree tree;
        // A separate tree, so its file can be met through linked-dir and no other way. At 4000
        // bytes it would head the size list if the walk followed the link.
        FileTree outside;
        outside.file(QStringLiteral("behind-link"), 4000, 'o');
        tree.file(QStringLiteral(".hidden"), 300, 'h');
        tree.file(QStringLiteral(".dir/inside"), 200, 'i');
        const QString target = tree.file(QStringLiteral("target"), 100, 't');
        tree.symlink(QStringLiteral("link-to-file"), target);
        tree.symlink(QStringLiteral("linked-dir"), outside.root());
        tree.symlink(QStringLiteral("broken"), tree.path(QStringLiteral("nowhere")));
        tree.fifo(QStringLiteral("pipe"));
        const Run run = scan(tree.root(), 0, 500);
        QCOMPARE(run.endings, QStringList{QStringLiteral("finished")});
        // hidden file, file in hidden folder, target, link to it, broken link, FIFO
        QCOMPARE(run.totalScanned, 6);
        // The link to a file counts with its target's 100 bytes. The broken link and the FIFO
        // count as 0 and are listed because the minimum is 0.
        QCOMPARE(sizesOf(run.items), (QList<qint64>{300, 200, 100, 100, 0, 0}));
        for (const LargeFileItem& item : run.items)
            QVERIFY2(!item.path.contains(QStringLiteral("linked-dir")), qPrintable(item.path));
    }

    void progressEveryTwoHundredEntries_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("reports");
        QTest::newRow("199") << 199 << QList<int>{};
        QTest::newRow("200") << 200 << QList<int>{200};
        // The remainder gets no closing report: entry 401 comes after the report at 400 and adds
        // none.
        QTest::newRow("401") << 401 << QList<int>{200, 400};
    }

    void progressEveryTwoHundredEntries()
    {
        QFETCH(int, files);
        QFETCH(QList<int>, reports);
        FileTree tree;
        fillAscending(tree, files);
        // No file reaches a million bytes, so hits stay 0 while scanned rises: reports follow the
        // entries looked at, not the matches.
        const Run run = scan(tree.root(), 1000000, 500);
        QList<int> scanned;
        for (const auto& report : run.progress) {
            scanned << report.first;
            QCOMPARE(report.second, 0);
        }
        QCOMPARE(scanned, reports);
        QCOMPARE(run.endings, QStringList{QStringLiteral("finished")});
    }

    void failsOnAMissingDirectory_data()
    {
        QTest::addColumn<QString>("relative"); // empty: an empty root path
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("nothing-here");
        // This path exists, so the row shows that the root has to be a directory and that the
        // message is the same if it is not.
        QTest::newRow("plain file") << QStringLiteral("plain");
    }

    void failsOnAMissingDirectory()
    {
        QFETCH(QString, relative);
        FileTree tree;
        tree.file(QStringLiteral("plain"), 10, 'p');
        const QString root = relative.isEmpty() ? QString() : tree.path(relative);
        const Run run = scan(root, 0, 500);
        QCOMPARE(run.endings, QStringList{QStringLiteral("failed")});
        QCOMPARE(run.reason, QStringLiteral("路径不存在: %1").arg(root));
        QVERIFY(run.progress.isEmpty());
    }

    void cancelEndsWithCancelledOnly()
    {
        FileTree tree;
        fillAscending(tree, 450);
        LargeFileScanner early(tree.root(), 0, 500);
        QSignalSpy progress(&early, &LargeFileScanner::progress);
        QSignalSpy finished(&early, &LargeFileScanner::finished);
        QSignalSpy cancelled(&early, &LargeFileScanner::cancelled);
        // The request comes before process() starts, so process() must honour it and not clear it
        // on entry.
        early.cancel();
        early.process();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(progress.count() + finished.count(), 0);

        // The first report, at 200 entries, cancels. Walking all 450 files would give a second at
        // 400, so a single report shows that the walk stopped in between.
        const Run midway = scan(tree.root(), 0, 500, [](LargeFileScanner& scanner, int) { scanner.cancel(); });
        QCOMPARE(midway.progress.size(), 1);
        QCOMPARE(midway.endings, QStringList{QStringLiteral("cancelled")});
    }

    void runsOnItsOwnThreadAndCleansUp()
    {
        FileTree tree;
        fillAscending(tree, 20);
        auto* scanner = new LargeFileScanner(tree.root(), 10, 5);
        QPointer<LargeFileScanner> alive(scanner);
        QList<LargeFileItem> items;
        // With a context object the slot runs on the test's thread, from the event loop that
        // QTRY_VERIFY turns, so the worker never writes to items itself.
        QObject::connect(scanner, &LargeFileScanner::finished, this,
                         [&](const QList<LargeFileItem>& found, int) { items = found; });
        QPointer<QThread> thread(startWorkerThread(scanner, &LargeFileScanner::finished, &LargeFileScanner::failed,
                                                   &LargeFileScanner::cancelled));
        QTRY_VERIFY(!alive && !thread);
        // Sizes 10 to 20 pass the minimum, eleven files, and the limit of 5 cuts them to the top
        // ones.
        QCOMPARE(sizesOf(items), (QList<qint64>{20, 19, 18, 17, 16}));
    }

    // The bytes of "bad\xffname.bin" decode to the name of another file beside it; the file is
    // left out, neither reported nor counted as scanned, so nothing acts on the other file by
    // mistake.
    void undecodableNameIsNeverReported()
    {
        FileTree tree;
        QVERIFY(tree.rawNameFile(QByteArray("bad\xff"
                                            "name.bin"),
                                 QByteArray(100, 'a')));
        // The sizes, 100 and 90 bytes, tell the two files apart although their names decode alike.
        const QString lookAlike = tree.file(QStringLiteral("bad\uFFFDname.bin"), QByteArray(90, 'b'));
        // Must come before the scan. QtTest fails the test if no such warning appears, so the
        // skipped file has to be logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FileTreeWalker\\] ")));
        const Run run = scan(tree.root(), 1, 10);
        QCOMPARE(run.totalScanned, 1);
        QCOMPARE(run.items.size(), 1);
        QCOMPARE(run.items.first().path, lookAlike);
        QCOMPARE(run.items.first().sizeBytes, qint64(90));
    }

    // Many hits, many of one size: the kept list is the reference's, however the hits come.
    void manyHitsKeepTheReferenceSizes()
    {
        FileTree tree;
        QList<qint64> all;
        // The fixed seed gives the same sizes on each run. With 1500 files and 400 possible sizes,
        // repeats are certain.
        QRandomGenerator random(63);
        for (int i = 0; i < 1500; ++i) {
            const qint64 size = 1 + random.bounded(400);
            all << size;
            tree.sparseFile(QStringLiteral("d%1/f%2").arg(i % 7).arg(i), size);
        }
        std::sort(all.begin(), all.end(), std::greater<>());
        const Run run = scan(tree.root(), 1, 120);
        // Sizes are compared, not paths: several files may tie at the cut, and any of them may
        // take the last places.
        QCOMPARE(sizesOf(run.items), all.mid(0, 120));
        QCOMPARE(run.totalScanned, 1500);
    }

    void filesBeyondThePathLimitAreFound()
    {
        FileTree tree;
        const QString deep = tree.deepFile(QStringLiteral("deep.bin"), QByteArray(300, 'd'), 5000);
        // Guards the premise: the limit applies to the encoded bytes, and a shorter path would let
        // the test pass without testing anything.
        QVERIFY(QFile::encodeName(deep).size() > PATH_MAX);
        tree.file(QStringLiteral("shallow.bin"), QByteArray(200, 's'));
        const Run run = scan(tree.root(), 1, 10);
        QCOMPARE(run.endings, QStringList({QStringLiteral("finished")}));
        QCOMPARE(sizesOf(run.items), (QList<qint64>{300, 200}));
        QCOMPARE(run.items.first().path, deep);
        QVERIFY(run.items.first().modified.isValid());
        QCOMPARE(run.unreadableFolders, 0);
    }

    // Run as root, the test acts as "nobody" for the scan, so the folders' permissions bind.
    void unreadableFoldersAreCounted()
    {
        FileTree tree(FileTree::Access::Everyone);
        tree.file(QStringLiteral("open/seen.bin"), QByteArray(100, 'o'));
        tree.file(QStringLiteral("closed/a/hidden.bin"), QByteArray(100, 'c'));
        tree.file(QStringLiteral("open/closed-too/hidden.bin"), QByteArray(100, 'c'));
        tree.closeFolder(QStringLiteral("closed"));
        tree.closeFolder(QStringLiteral("open/closed-too"));
        // Declared outside the block so that the checks run after the unprivileged scope has
        // ended.
        Run run;
        {
            const test::UnprivilegedScope unprivileged;
            QVERIFY(test::UnprivilegedScope::permissionsBind());
            run = scan(tree.root(), 1, 10);
        }
        // Two, not three: closed cannot be listed, so the folder a inside it is never met.
        QCOMPARE(run.unreadableFolders, 2);
        QCOMPARE(run.totalScanned, 1);
        QCOMPARE(run.items.size(), 1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TAMBERLODE_TEST_MAIN(TestLargeFileScanner)
#include "tst_largefilescanner.moc"
