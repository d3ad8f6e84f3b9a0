/*
 * Runs a JunkScanner on a worker thread over a small tree of files with known sizes and checks
 * what a receiver on the GUI thread gets: one progress signal per table row, then either finished
 * or cancelled. init lays out the files, and scan connects the signals, starts the thread and
 * returns its record once both scanner and thread are deleted. The tests compare that record with
 * the table built from the same folders, for a full run and for cancelling at either end of it.
 */
#include "core/WorkerThread.h"
#include "scanners/JunkCategories.h"
#include "scanners/JunkScanner.h"
#include "support/FileTree.h"
#include "support/JunkEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// What the page sees of one run, in arrival order on the GUI thread.
struct Run {
    QStringList events;
    QList<JunkItem> items;
    // A real total cannot be negative, so -1 shows that finished did not arrive.
    qlonglong totalBytes = -1;
    // Starts true and is combined with &=, so one signal from the wrong thread leaves it false for
    // good.
    bool emittedOnWorker = true;
};

} // namespace

class TestJunkScanner : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FileTree> m_tree;

    // The page's pattern: one scanner and one thread per run, both deleted when the thread ends.
    // `onProgress` runs on the worker thread, straight from the progress signal.
    static Run scan(const std::function<void(JunkScanner*)>& beforeStart = {},
                    const std::function<void(JunkScanner*, int index, int total)>& onProgress = {})
    {
        Run run;
        // Has no parent, because Qt refuses to move an object with a parent to another thread.
        auto* scanner = new JunkScanner;
        QPointer<JunkScanner> scannerAlive(scanner);
        // Lives on the test's thread, so signals from the worker are queued to it. Declared after
        // run, it is destroyed first, and its connections go with it before the record does.
        QObject receiver;

        const auto noteThread = [&run, scanner] {
            run.emittedOnWorker &= QThread::currentThread() == scanner->thread();
        };
        // Direct delivery runs the handler on whichever thread emits. A queued one would always
        // run on the scanner's thread and hide a wrong emitter. It also lets onProgress cancel
        // before the scan goes on.
        connect(
            scanner, &JunkScanner::progress, scanner,
            [=](const QString&, int index, int total) {
                noteThread();
                if (onProgress)
                    onProgress(scanner, index, total);
            },
            Qt::DirectConnection);
        connect(scanner, &JunkScanner::finished, scanner, noteThread, Qt::DirectConnection);
        connect(scanner, &JunkScanner::cancelled, scanner, noteThread, Qt::DirectConnection);

        connect(scanner, &JunkScanner::progress, &receiver, [&run](const QString& name, int index, int total) {
            run.events.append(QStringLiteral("progress %1 %2/%3").arg(name).arg(index).arg(total));
        });
        connect(scanner, &JunkScanner::finished, &receiver, [&run](const QList<JunkItem>& items, qlonglong total) {
            run.events.append(QStringLiteral("finished"));
            run.items = items;
            run.totalBytes = total;
        });
        connect(scanner, &JunkScanner::cancelled, &receiver,
                [&run] { run.events.append(QStringLiteral("cancelled")); });

        // Runs while no worker exists yet, so a cancel made here is in place before the first row.
        if (beforeStart)
            beforeStart(scanner);
        QPointer<QThread> threadAlive(startWorkerThread(scanner, &JunkScanner::finished, &JunkScanner::cancelled));
        // Waiting handles events, which delivers the queued signals meanwhile. On a timeout the
        // process is aborted, since a scanner still running could write to the local record after
        // this function has returned.
        if (!QTest::qWaitFor([&] { return threadAlive.isNull() && scannerAlive.isNull(); }, 10000))
            qFatal("the scan thread did not end");
        QCoreApplication::processEvents(); // any late queued signal would land now
        return run;
    }

    static QStringList progressEvents(const QList<JunkCategory>& table)
    {
        QStringList events;
        // Positions count from 1, so a table of three rows gives 1/3, 2/3 and 3/3.
        for (int i = 0; i < table.size(); ++i)
            events.append(QStringLiteral("progress %1 %2/%3").arg(table.at(i).name).arg(i + 1).arg(table.size()));
        return events;
    }

private slots:
    void init()
    {
        clearWindowsBases();
        resetHome();
        m_tree = std::make_unique<FileTree>();
        qputenv("TMPDIR", QFile::encodeName(m_tree->dir("tmp")));
        // The folder appears with the first file below it; it only has to exist by the time the
        // table is built.
        pointVariableAt("LOCALAPPDATA", m_tree->path("local"));

        const QString home = QDir::homePath();
        m_tree->file("tmp/a", 300);                                        // user_temp, system
        m_tree->file("local/CrashDumps/x.dmp", 500);                       // crash_dumps, system
        m_tree->file("local/Google/Chrome/User Data/Default/Cache/c", 50); // chrome_cache, browser
        m_tree->file("local/uv/cache/p", 10);                              // uv_cache, devtools
        m_tree->file(home + "/.gradle/caches/modules/jar", 900);           // gradle_cache, devtools
        m_tree->dir(home + "/.m2/repository/empty");                       // maven_repo: no files
    }

    void cleanup()
    {
        clearWindowsBases();
        qunsetenv("TMPDIR");
    }

    void scanReportsEveryRowThenSortedItems()
    {
        // Built before the scan from the same folders, so the progress signals must match it row
        // by row.
        const QList<JunkCategory> table = junkCategories();
        // A row whose folders hold no files is measured but reported by no item.
        QVERIFY(
            std::any_of(table.cbegin(), table.cend(), [](const JunkCategory& row) { return row.id == "maven_repo"; }));
        const Run run = scan();

        QCOMPARE(run.events, progressEvents(table) << QStringLiteral("finished"));
        QVERIFY(run.emittedOnWorker);
        QStringList order;
        qlonglong sum = 0;
        for (const JunkItem& item : run.items) {
            order.append(item.id);
            sum += item.sizeBytes;
        }
        // Items are sorted by group first and by falling size within it: system 500 and 300,
        // browser 50, devtools 900 and 10. The largest item, gradle_cache, therefore comes only
        // fourth.
        QCOMPARE(order, QStringList({"crash_dumps", "user_temp", "chrome_cache", "gradle_cache", "uv_cache"}));
        QCOMPARE(run.totalBytes, qlonglong(500 + 300 + 50 + 900 + 10));
        QCOMPARE(run.totalBytes, sum);
        QCOMPARE(run.items.at(0).samplePaths, QStringList{m_tree->path("local/CrashDumps/x.dmp")});
    }

    void cancelBeforeTheFirstRowEndsWithCancelledAlone()
    {
        const Run run = scan([](JunkScanner* scanner) { scanner->cancel(); });
        // No progress signal at all: the flag is checked before the first row is announced.
        QCOMPARE(run.events, QStringList{QStringLiteral("cancelled")});
    }

    void cancelDuringTheLastRowEndsWithCancelledAlone()
    {
        const QList<JunkCategory> table = junkCategories();
        // Cancels from the worker thread after the last row has been announced. No further row
        // follows, so the flag has to be checked once more before finished is emitted.
        const Run run = scan({}, [](JunkScanner* scanner, int index, int total) {
            if (index == total)
                scanner->cancel();
        });
        QCOMPARE(run.events, progressEvents(table) << QStringLiteral("cancelled"));
        QVERIFY(run.emittedOnWorker);
    }
};

TAMBERLODE_TEST_MAIN(TestJunkScanner)
#include "tst_junkscanner.moc"
