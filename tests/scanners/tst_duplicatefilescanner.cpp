/*
 * Builds small file trees on disk, runs the duplicate scan over them and checks the signals it
 * emits, their order and the groups it reports. Most tests go through scan(), which runs process()
 * on the calling thread and gathers the signals into a Run that is complete when the call returns.
 * Tests that need the tree to change between listing and reading hang on the progress report the
 * walk makes at every 200 entries, so their file counts and distinct file sizes are part of the
 * setup. The descriptor test runs the scan in a child process instead and compares the figures it
 * prints.
 */
#include "scanners/DuplicateFileScanner.h"
#include "support/ChildProcess.h"
#include "support/FileTree.h"
#include "support/TestMain.h"
#include "support/UnprivilegedScope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>

#include <climits>
#include <cstdio>
#include <sys/resource.h>

using namespace tamberlode;
using tamberlode::test::FileTree;

namespace {

// Everything one run emitted, in order.
struct Run {
    QList<QPair<int, int>> progress;
    QList<DuplicateFileItem> items;
    // The counts start at -1, which no run reports, so a signal that did not arrive cannot pass
    // for a count of zero.
    int totalScanned = -1;
    int groupCount = -1;
    // Names of the closing signals in the order they came, so one comparison checks which were
    // sent, how often and in what sequence.
    QStringList endings;
    QString reason;
    int unreadableFiles = -1;
    int unreadableFolders = -1;

    // The groups as sets of file names, in group order.
    QList<QStringList> groups() const
    {
        QList<QStringList> result;
        // Relies on group ids starting at 1 and rising by at most one from item to item: a single
        // list is appended when a new id appears, so a jump from 1 to 3 would index past the end.
        for (const DuplicateFileItem& item : items) {
            if (item.groupId > result.size())
                result.append(QStringList());
            result[item.groupId - 1] << QFileInfo(item.path).fileName();
        }
        // Members are sorted because their order within a group depends on the walk; the order of
        // the groups themselves is kept for the tests to check.
        for (QStringList& names : result)
            names.sort();
        return result;
    }
};

// Slots run directly inside process(), since the scanner lives on the calling thread. That is why
// the lambdas may hold references to locals, and why `onProgress` can change the tree or cancel
// while the scan stands still.
Run scan(const QString& root, qint64 minSize, int maxResults,
         const std::function<void(DuplicateFileScanner&, int scanned, int dupFiles)>& onProgress = {})
{
    Run run;
    DuplicateFileScanner scanner(root, minSize, maxResults);
    QObject::connect(&scanner, &DuplicateFileScanner::progress, [&](int scanned, int dupFiles) {
        // Recorded before the callback runs, so a report that triggers a change is itself part of
        // the result.
        run.progress.append({scanned, dupFiles});
        if (onProgress)
            onProgress(scanner, scanned, dupFiles);
    });
    QObject::connect(&scanner, &DuplicateFileScanner::finished,
                     [&](const QList<DuplicateFileItem>& items, int total, int groups) {
                         run.endings << QStringLiteral("finished");
                         run.items = items;
                         run.totalScanned = total;
                         run.groupCount = groups;
                     });
    QObject::connect(&scanner, &DuplicateFileScanner::failed, [&](const QString& reason) {
        run.endings << QStringLiteral("failed");
        run.reason = reason;
    });
    QObject::connect(&scanner, &DuplicateFileScanner::cancelled, [&] { run.endings << QStringLiteral("cancelled"); });
    QObject::connect(&scanner, &DuplicateFileScanner::unreadable, [&](int files, int folders) {
        run.endings << QStringLiteral("unreadable");
        run.unreadableFiles = files;
        run.unreadableFolders = folders;
    });
    scanner.process();
    return run;
}

// 200 entries, so the walk reports once, after its last entry: `spoil` runs between the walk
// and the reading.
Run scanSpoiledAfterTheWalk(FileTree& tree, const std::function<void()>& spoil)
{
    // Only the top level is counted, so a test's own files must lie directly in the root for the
    // total to come to 200. QDir::System takes in links whose target is missing and special files,
    // which QDir::Files alone would leave out.
    const int listed = int(QDir(tree.root()).entryList(QDir::Files | QDir::System | QDir::Hidden).size());
    // Each filler has a size of its own, so none becomes a candidate: 0 to 9 give 100 to 109
    // bytes, 10 to 99 give 220 to 398, and from 100 on the sizes start at 600. With two listed
    // files there are 198 fillers.
    for (int i = 0; i < 200 - listed; ++i)
        tree.file(QStringLiteral("filler/%1").arg(i), QByteArray::number(i).repeated(i + 100));
    bool walked = false;
    return scan(tree.root(), 1, 5000, [&](DuplicateFileScanner&, int, int) {
        // Later reports come from the size classes, when reading has begun, so the flag lets only
        // the first one spoil the tree.
        if (!std::exchange(walked, true))
            spoil();
    });
}

// What the scan probe printed, as key=value pairs.
QMap<QString, int> probeFigures(const QByteArray& line)
{
    // A line such as "groups=300 files=600" becomes groups → 300 and files → 600; keys are looked
    // up by name, so their order in the line does not matter.
    QMap<QString, int> figures;
    for (const QByteArray& pair : line.split(' ')) {
        const qsizetype equals = pair.indexOf('=');
        figures.insert(QString::fromLatin1(pair.left(equals)), pair.mid(equals + 1).toInt());
    }
    return figures;
}

// A limit of 0 leaves the child's descriptors as they are. The limit is set on the child alone,
// because the test process needs its own descriptors. A probe that does not start or prints no
// line gives an empty map, in which each figure reads as 0.
QMap<QString, int> runProbe(const QString& root, quint64 descriptorLimit)
{
    test::ChildProcess probe;
    if (descriptorLimit > 0)
        probe.limitResource(RLIMIT_NOFILE, descriptorLimit);
    if (!probe.start(QStringLiteral("tests/scanners/scan_probe"), {root})) {
        qWarning() << probe.errorString();
        return {};
    }
    const std::optional<QByteArray> line = probe.readLine(60000);
    probe.waitForExit();
    return line ? probeFigures(*line) : QMap<QString, int>();
}

// Digest of the whole content, worked out independently of the scanner so that its hex text can be
// compared directly.
QString sha256Of(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// A completed scan sends its unread counts before the result, even when both are zero. The probe
// program depends on this order too, as it prints the counts from within its finished slot.
const QStringList kFinished{QStringLiteral("unreadable"), QStringLiteral("finished")};

} // namespace

class TestDuplicateFileScanner : public QObject {
    Q_OBJECT

private slots:
    // One byte is the smallest size that a minimum of 1 lets through, so this also fixes the
    // minimum as inclusive.
    void twoOneByteTwinsFormGroupOne()
    {
        FileTree tree;
        tree.file(QStringLiteral("a"), "x");
        tree.file(QStringLiteral("sub/b"), "x");
        const QDateTime time(QDate(2020, 1, 2), QTime(3, 4, 5));
        tree.setModified(QStringLiteral("sub/b"), time);
        const Run run = scan(tree.root(), 1, 5000);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, 1);
        QCOMPARE(run.totalScanned, 2);
        QCOMPARE(run.groups(), (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}}));
        for (const DuplicateFileItem& item : run.items) {
            QCOMPARE(item.groupId, 1);
            QCOMPARE(item.sizeBytes, 1);
            QCOMPARE(item.sha256Hex, sha256Of("x"));
            QVERIFY(QDir::isAbsolutePath(item.path));
            QVERIFY(QFile::exists(item.path));
            if (item.path.endsWith(QStringLiteral("/b")))
                QCOMPARE(item.modified, time);
        }
        // Two entries are too few for the walk to report, so the single report comes from the one
        // size class: 2 files scanned, 2 of them duplicates.
        QCOMPARE(run.progress, (QList<QPair<int, int>>{{2, 2}}));
    }

    // The eight files fall into sizes 5, 13, 21 and 8. The 21-byte file has no partner, and the
    // two 8-byte files share a size but not their content, so groups remain only at 5 and 13
    // bytes.
    void groupsBySizeThenContent()
    {
        FileTree tree;
        for (const char* name : {"t1", "t2", "t3"})
            tree.file(QString::fromLatin1(name), "three");
        tree.file(QStringLiteral("p1"), "pair-of-seven");
        tree.file(QStringLiteral("p2"), "pair-of-seven");
        tree.file(QStringLiteral("alone"), "only one of this size");
        tree.file(QStringLiteral("same-size-1"), "12345678");
        tree.file(QStringLiteral("same-size-2"), "87654321");
        const Run run = scan(tree.root(), 1, 5000);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, 2);
        QCOMPARE(run.items.size(), 5);
        // Sorted here because this test checks membership only; the numbering order has tests of
        // its own.
        QList<QStringList> groups = run.groups();
        std::sort(groups.begin(), groups.end());
        QCOMPARE(groups,
                 (QList<QStringList>{{QStringLiteral("p1"), QStringLiteral("p2")},
                                     {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}}));
        // One report per size class with two or more files, the differing pair included.
        QCOMPARE(run.progress.size(), 3);
        // The figures are running totals: all 8 files scanned, and 3 + 2 = 5 in groups.
        QCOMPARE(run.progress.last(), qMakePair(8, 5));
    }

    void emptyAndSmallFilesAreNoCandidates()
    {
        FileTree tree;
        tree.file(QStringLiteral("e1"), QByteArray());
        tree.file(QStringLiteral("e2"), QByteArray());
        tree.file(QStringLiteral("s1"), "ab");
        tree.file(QStringLiteral("s2"), "ab");
        // Even with a minimum of 0 the two empty files form no group; the one found is the "ab"
        // pair.
        QCOMPARE(scan(tree.root(), 0, 5000).groupCount, 1);
        const Run run = scan(tree.root(), 3, 5000);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, 0);
        // Files below the minimum still count as scanned, although no class of two is left to
        // report progress.
        QCOMPARE(run.totalScanned, 4);
        QVERIFY(run.progress.isEmpty());
    }

    // The limit counts items, not groups, and anything below 1 acts as 1. The rows with one item
    // therefore show a group with a single member, which callers must be ready for.
    void limitCutsTheResult_data()
    {
        QTest::addColumn<int>("maxResults");
        QTest::addColumn<int>("items");
        QTest::newRow("3 of a group of 4") << 3 << 3;
        QTest::newRow("0 keeps one") << 0 << 1;
        QTest::newRow("negative keeps one") << -1 << 1;
    }

    // The 16-byte files come before the 2-byte pair because larger sizes are handled first. A
    // limit of 3 is used up within the first class, so the fourth member and the whole second
    // class are dropped and the group count stays 1.
    void limitCutsTheResult()
    {
        QFETCH(int, maxResults);
        QFETCH(int, items);
        FileTree tree;
        for (int i = 0; i < 4; ++i)
            tree.file(QStringLiteral("four%1").arg(i), "the larger group");
        tree.file(QStringLiteral("other1"), "op");
        tree.file(QStringLiteral("other2"), "op");
        const Run run = scan(tree.root(), 1, maxResults);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.items.size(), items);
        QCOMPARE(run.groupCount, 1);
        QCOMPARE(run.progress.size(), 1); // the limit ends the scan within the first size class
    }

    void firstBlockFilterKeepsTheResult()
    {
        // Above the first-block filter's threshold: twins, files that differ only in their
        // first block, and files that share the first block but differ at the end.
        FileTree tree;
        // All five files have this one size and so share a class. "head" differs at byte 0, while
        // "tail" and "tail2" differ from the twins and from each other only in byte 99999, which a
        // comparison of first blocks alone would miss.
        const qint64 size = 100000;
        QByteArray twin(size, 'T');
        twin[size / 2] = 'm';
        tree.file(QStringLiteral("twin1"), twin);
        tree.file(QStringLiteral("twin2"), twin);
        QByteArray head = twin;
        head[0] = 'H';
        tree.file(QStringLiteral("head"), head);
        QByteArray tail = twin;
        tail[size - 1] = 'Z';
        tree.file(QStringLiteral("tail"), tail);
        QByteArray tail2 = twin;
        tail2[size - 1] = 'Y';
        tree.file(QStringLiteral("tail2"), tail2);
        const Run run = scan(tree.root(), 1, 5000);
        QCOMPARE(run.groups(), (QList<QStringList>{{QStringLiteral("twin1"), QStringLiteral("twin2")}}));
        // The reported digest must cover the full content, not just the block used for filtering.
        QCOMPARE(run.items[0].sha256Hex, sha256Of(twin));
    }

    void manyGroupsAreNumberedInOrder()
    {
        // Enough size classes to fill several parallel batches.
        FileTree tree;
        const int groups = 300;
        for (int g = 0; g < groups; ++g) {
            // Sizes do not repeat across groups: one digit gives 1 to 10 bytes, two digits 22 to
            // 200, three digits 303 to 900. Each value of g is thus a size class of its own, and
            // the numbering can be checked without groups of equal size.
            const QByteArray content = QByteArray::number(g).repeated(g + 1);
            // Groups have 2, 3 or 4 members in turn, 900 items in all, well under the limit passed
            // to the scan.
            for (int copy = 0; copy < 2 + g % 3; ++copy)
                tree.file(QStringLiteral("d%1/g%2_%3").arg(copy).arg(g).arg(copy), content);
            QByteArray other = content;
            other[0] = 'x'; // same size, different content
            tree.file(QStringLiteral("odd/g%1").arg(g), other);
        }
        const Run run = scan(tree.root(), 1, 100000);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, groups);
        int expectedGroup = 1;
        QString digest;
        // Items of a group must be adjacent and ids must rise by exactly one. At each step to a
        // new id the digest must differ from the previous item's, which catches one group split in
        // two.
        for (const DuplicateFileItem& item : run.items) {
            if (item.groupId != expectedGroup) {
                QCOMPARE(item.groupId, expectedGroup + 1);
                ++expectedGroup;
                QVERIFY(item.sha256Hex != digest);
            }
            QVERIFY(!item.path.contains(QStringLiteral("/odd/")));
            digest = item.sha256Hex;
        }
        QCOMPARE(expectedGroup, groups);
    }

    // Members spread over many folders under names other folders share: each group holds
    // exactly its own files' full paths, largest group first.
    void groupsAcrossManyFoldersNameTheirOwnFiles()
    {
        FileTree tree;
        constexpr int kFolders = 40;
        QList<QStringList> expected;
        for (int g = 0; g < 30; ++g) {
            // The length is exactly 40 - g, from 40 bytes down to 11, so building the groups in
            // order of g already puts the expected list in the scanner's order, largest size
            // first.
            const QByteArray content = QByteArray::number(g).repeated(40 - g).left(40 - g);
            QStringList& members = expected.emplaceBack();
            // For g = 1 the members are p2/q7/f0, p0/q20/f1 and p3/q33/f2. Since 7 and 40 share no
            // factor, two groups below 40 cannot put the same f-number into the same folder, so no
            // file overwrites another. Keep this in mind when changing the constants.
            for (int m = 0; m < 2 + g % 4; ++m)
                members << tree.file(QStringLiteral("p%1/q%2/f%3")
                                         .arg((g * 7 + m * 13) % kFolders % 5)
                                         .arg((g * 7 + m * 13) % kFolders)
                                         .arg(m),
                                     content);
            members.sort();
            QByteArray other = content;
            other[0] = '#'; // same size, different content
            // The name f9 is out of reach of the members, whose numbers end at 4, so the odd file
            // cannot replace one of them.
            tree.file(QStringLiteral("p%1/q%2/f%3").arg(g % 5).arg((g * 11 + 3) % kFolders).arg(9), other);
        }
        const Run run = scan(tree.root(), 1, 5000);
        QCOMPARE(run.endings, kFinished);
        QList<QStringList> groups(run.groupCount);
        for (const DuplicateFileItem& item : run.items)
            groups[item.groupId - 1] << item.path;
        for (QStringList& members : groups)
            members.sort();
        // Full paths are compared, since names like f0 occur in many folders and a path joined to
        // the wrong folder would go unnoticed by name alone.
        QCOMPARE(groups, expected);
    }

    void aLinkOrSecondHardLinkIsNoDuplicate()
    {
        FileTree tree;
        const QString original = tree.file(QStringLiteral("original"), "only copy");
        tree.symlink(QStringLiteral("symlink"), original);
        tree.hardLink(QStringLiteral("hardlink"), original);
        // Three names lead to one file on disk. Each counts as scanned, but together they give a
        // single candidate, because deleting one of them would not free a second copy.
        const Run alone = scan(tree.root(), 1, 5000);
        QCOMPARE(alone.endings, kFinished);
        QCOMPARE(alone.groupCount, 0);
        QCOMPARE(alone.totalScanned, 3);

        // A real copy pairs with one name of the original, whichever the walk met first.
        tree.file(QStringLiteral("copy"), "only copy");
        const Run run = scan(tree.root(), 1, 5000);
        QCOMPARE(run.groupCount, 1);
        QCOMPARE(run.items.size(), 2);
        QCOMPARE(run.totalScanned, 4);
        // Only the real copy is certain to be listed; which of the three other names stands beside
        // it depends on the walk.
        QVERIFY(run.groups()[0].contains(QStringLiteral("copy")));
    }

    void linkedDirectoriesAreNotFollowed()
    {
        FileTree tree;
        FileTree outside;
        outside.file(QStringLiteral("twin"), "same bytes");
        tree.file(QStringLiteral("mine"), "same bytes");
        tree.symlink(QStringLiteral("linked"), outside.root());
        const Run run = scan(tree.root(), 1, 5000);
        QCOMPARE(run.groupCount, 0);
        // The link to the folder adds nothing to the count, and the twin behind it is not met.
        QCOMPARE(run.totalScanned, 1);
    }

    void anUnreadableTwinYieldsNoGroup_data()
    {
        QTest::addColumn<bool>("replaceWithDirectory");
        QTest::newRow("cannot be opened") << false;
        QTest::newRow("cannot be read") << true;
    }

    // The listed twin disappears or turns into a folder after its size was recorded. The other
    // twin is still readable, but one digest alone must not make a group.
    void anUnreadableTwinYieldsNoGroup()
    {
        QFETCH(bool, replaceWithDirectory);
        // 200 entries, so the walk reports once, after its last entry: the twin is spoiled
        // between the walk and the reading. (Permissions would not stop a root test run.)
        FileTree tree;
        for (int i = 0; i < 198; ++i)
            tree.file(QStringLiteral("filler/%1").arg(i), QByteArray::number(i).repeated(i + 100));
        tree.file(QStringLiteral("twin1"), "twin content");
        const QString spoiled = tree.file(QStringLiteral("twin2"), "twin content");
        bool walked = false;
        const Run run = scan(tree.root(), 1, 5000, [&](DuplicateFileScanner&, int, int) {
            if (std::exchange(walked, true))
                return;
            // A failed check in here leaves only the lambda, not the test function; the test is
            // still marked as failed while the scan goes on.
            QVERIFY(QFile::remove(spoiled));
            if (replaceWithDirectory)
                QVERIFY(QDir().mkdir(spoiled));
        });
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, 0);
        // The count comes from the walk, so a file that later proves unreadable stays in it.
        QCOMPARE(run.totalScanned, 200);
    }

    void failsOnABadRoot_data()
    {
        QTest::addColumn<QString>("relative"); // empty: an empty root path
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("plain file") << QStringLiteral("plain");
    }

    void failsOnABadRoot()
    {
        QFETCH(QString, relative);
        FileTree tree;
        tree.file(QStringLiteral("plain"), "p");
        const QString root = relative.isEmpty() ? QString() : tree.path(relative);
        const Run run = scan(root, 1, 5000);
        // A bad root ends the run with this one signal: no unread counts go before it, unlike in a
        // finished run.
        QCOMPARE(run.endings, QStringList{QStringLiteral("failed")});
        QCOMPARE(run.reason, QStringLiteral("目录不存在或不可访问: %1").arg(root));
        QVERIFY(run.progress.isEmpty());
    }

    void cancelInEachPhase_data()
    {
        QTest::addColumn<int>("cancelAt"); // 0: before the start; else at the n-th progress
        QTest::newRow("before the walk") << 0;
        QTest::newRow("during the walk") << 1;
        QTest::newRow("while digesting") << 3;
    }

    void cancelInEachPhase()
    {
        QFETCH(int, cancelAt);
        // 410 entries: the walk reports at 200 and 400, then each of five pairs reports.
        FileTree tree;
        for (int i = 0; i < 400; ++i)
            tree.file(QStringLiteral("w/%1").arg(i), QByteArray::number(i).repeated(20 + i));
        for (int g = 0; g < 5; ++g) {
            tree.file(QStringLiteral("g/%1a").arg(g), QByteArray(10 + g, 'g'));
            tree.file(QStringLiteral("g/%1b").arg(g), QByteArray(10 + g, 'g'));
        }
        // Confirms the schedule the rows depend on: two reports from the walk and five from the
        // pairs. The fillers' sizes are distinct and start at 20 bytes, above the pairs' 10 to 14,
        // so they add no class.
        QCOMPARE(scan(tree.root(), 1, 5000).progress.size(), 7);

        DuplicateFileScanner scanner(tree.root(), 1, 5000);
        // The spy must be connected before the lambda below. Slots run in the order of connection,
        // so the count the lambda reads already includes the current report.
        QSignalSpy progress(&scanner, &DuplicateFileScanner::progress);
        QSignalSpy finished(&scanner, &DuplicateFileScanner::finished);
        QSignalSpy cancelled(&scanner, &DuplicateFileScanner::cancelled);
        // A cancel made before process() must hold; a start that reset the flag would run to the
        // end and fail this row.
        if (cancelAt == 0)
            scanner.cancel();
        connect(&scanner, &DuplicateFileScanner::progress, &scanner, [&] {
            if (progress.count() == cancelAt)
                scanner.cancel();
        });
        scanner.process();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(finished.count(), 0);
        // No further report may follow the one that cancelled.
        QCOMPARE(progress.count(), cancelAt);
        if (cancelAt == 3)
            QCOMPARE(progress.last(), (QVariantList{410, 2})); // the first size class was digested
    }

    // "bad\xffname.bin" would be reported under the name of the different file beside it and
    // land in that file's group; it is left out (and not counted as scanned), and only real names
    // form groups.
    void undecodableNameIsNeverReported()
    {
        FileTree tree;
        QVERIFY(tree.rawNameFile(QByteArray("bad\xff"
                                            "name.bin"),
                                 QByteArray(64, 'a')));
        tree.file(QStringLiteral("bad\uFFFDname.bin"), QByteArray(64, 'b'));
        tree.file(QStringLiteral("twin-of-a.bin"), QByteArray(64, 'a'));
        tree.file(QStringLiteral("twin-of-b.bin"), QByteArray(64, 'b'));
        // Expected before the scan because the walker warns while it runs; the test fails if the
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FileTreeWalker\\] ")));
        const Run run = scan(tree.root(), 1, 100);
        // Three of the four files count. Had the undecodable one been read, its 64 bytes of 'a'
        // would have paired with twin-of-a.bin and made a second group.
        QCOMPARE(run.totalScanned, 3);
        QCOMPARE(run.groups(),
                 QList<QStringList>({{QStringLiteral("bad\uFFFDname.bin"), QStringLiteral("twin-of-b.bin")}}));
    }

    // Whatever takes a listed file's place between the walk and the reading is not read: a FIFO
    // would read as empty, a device as an endless stream. Such a twin is counted as unread.
    void onlyTheListedFileIsRead_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<int>("unread");
        QTest::newRow("both twins replaced by FIFOs") << "fifo" << 2;
        QTest::newRow("a twin replaced by a link to /dev/zero") << "zero" << 1;
        QTest::newRow("a listed link turned to /dev/zero") << "relink" << 1;
        // Equal content is not enough: the copy is another file than the one listed, so it counts
        // as unread.
        QTest::newRow("a twin replaced by a copy of itself") << "copy" << 1;
    }

    // In every row at most one of the twins is still the listed file at reading time, so no group
    // may form. The totals stay at 200 because the swaps happen after the counting.
    void onlyTheListedFileIsRead()
    {
        QFETCH(QString, swap);
        QFETCH(int, unread);
        FileTree tree;
        const QByteArray content("twin content");
        const QString first = tree.file(QStringLiteral("twin1"), content);
        const QString second = tree.file(QStringLiteral("twin2"), content);
        // A listed link reads its target; here the link is the one name the target has in the tree.
        FileTree outside;
        const QString target = outside.file(QStringLiteral("target"), content);
        if (swap == QStringLiteral("relink")) {
            QVERIFY(QFile::remove(second));
            tree.symlink(QStringLiteral("twin2"), target);
        }
        const Run run = scanSpoiledAfterTheWalk(tree, [&] {
            if (swap == QStringLiteral("copy")) {
                // Made before the listed file goes, so it cannot get its inode.
                const QString copy = tree.file(QStringLiteral("copy.tmp"), content);
                // rename() replaces the listed file in one step while it still exists, so the path
                // keeps working and only the file behind it changes.
                QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(second).constData()), 0);
                return;
            }
            QVERIFY(QFile::remove(second));
            if (swap == QStringLiteral("fifo")) {
                QVERIFY(QFile::remove(first));
                tree.fifo(QStringLiteral("twin1"));
                tree.fifo(QStringLiteral("twin2"));
            } else {
                tree.symlink(QStringLiteral("twin2"), QStringLiteral("/dev/zero"));
            }
        });
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, 0);
        QCOMPARE(run.unreadableFiles, unread);
        QCOMPARE(run.unreadableFolders, 0);
        QCOMPARE(run.totalScanned, 200);
    }

    void aListedLinkStillReadsItsTarget()
    {
        FileTree tree;
        FileTree outside;
        const QString target = outside.file(QStringLiteral("target"), "linked content");
        tree.symlink(QStringLiteral("link"), target);
        tree.file(QStringLiteral("copy"), "linked content");
        const Run run = scan(tree.root(), 1, 10);
        // The target lies outside the tree, so the link is its only listed name and may stand for
        // it in a group.
        QCOMPARE(run.groups(), QList<QStringList>({{QStringLiteral("copy"), QStringLiteral("link")}}));
        QCOMPARE(run.unreadableFiles, 0);
    }

    // Out of descriptors the readers wait for one rather than dropping files: every group of a
    // reference run is found, and nothing is left unread.
    void aLowDescriptorLimitLosesNoGroup()
    {
        FileTree tree;
        for (int i = 0; i < 300; ++i) {
            // Sizes are distinct for each i, from 10 bytes up to 927, so the 600 files make
            // exactly 300 pairs.
            const QByteArray content = QByteArray::number(i).repeated(10 + i);
            tree.file(QStringLiteral("a/%1").arg(i), content);
            tree.file(QStringLiteral("b/%1").arg(i), content);
        }
        const QMap<QString, int> reference = runProbe(tree.root(), 0);
        // Checked before the comparison below: if both probes failed, their empty maps would be
        // equal and the test would pass without a scan.
        QCOMPARE(reference.value(QStringLiteral("groups")), 300);
        const QMap<QString, int> limited = runProbe(tree.root(), 24);
        QCOMPARE(limited, reference);
        QCOMPARE(limited.value(QStringLiteral("unreadable_files")), 0);
    }

    void filesBeyondThePathLimitAreRead()
    {
        FileTree tree;
        const QString deep = tree.deepFile(QStringLiteral("deep-twin"), "deep content", 5000);
        // Makes sure the fixture really exceeds the limit. Such a path cannot be handed to open()
        // in one piece, so the scan has to reach the file in another way.
        QVERIFY(QFile::encodeName(deep).size() > PATH_MAX);
        tree.deepFile(QStringLiteral("deep-copy"), "deep content", 5000);
        tree.file(QStringLiteral("shallow-copy"), "deep content");
        const Run run = scan(tree.root(), 1, 10);
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groups(),
                 QList<QStringList>(
                     {{QStringLiteral("deep-copy"), QStringLiteral("deep-twin"), QStringLiteral("shallow-copy")}}));
        QCOMPARE(run.totalScanned, 3);
        QVERIFY(run.items.at(0).sha256Hex == sha256Of("deep content"));
        // The deep folders must have been entered as well; a skipped one would show up here.
        QCOMPARE(run.unreadableFolders, 0);
    }

    // Run as root, the test acts as "nobody" for the scan, so the folder's permissions bind.
    void anUnreadableFolderIsCounted()
    {
        FileTree tree(FileTree::Access::Everyone);
        tree.file(QStringLiteral("open/twin1"), "twin");
        tree.file(QStringLiteral("open/twin2"), "twin");
        tree.file(QStringLiteral("closed/hidden-twin"), "twin");
        tree.closeFolder(QStringLiteral("closed"));
        // Declared outside the block so the checks run after the scope object is gone, with the
        // result kept.
        Run run;
        {
            const test::UnprivilegedScope unprivileged;
            // Without this check a user whom permissions do not stop would read the closed folder,
            // and the counts below would fail for a misleading reason.
            QVERIFY(test::UnprivilegedScope::permissionsBind());
            run = scan(tree.root(), 1, 10);
        }
        QCOMPARE(run.endings, kFinished);
        QCOMPARE(run.groupCount, 1);
        // The file in the closed folder is not listed and so not counted; the folder itself is
        // reported instead, and it does not add to the unread files.
        QCOMPARE(run.totalScanned, 2);
        QCOMPARE(run.unreadableFolders, 1);
        QCOMPARE(run.unreadableFiles, 0);
    }
};

TAMBERLODE_TEST_MAIN(TestDuplicateFileScanner)
#include "tst_duplicatefilescanner.moc"
