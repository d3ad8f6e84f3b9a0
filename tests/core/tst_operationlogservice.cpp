/*
 * Exercises OperationLogService through its log file: entries are recorded, then looked for in the
 * file, in memory, in the signals or in a second instance that loads the file. Tests that need a
 * special file put it in place before they make the service, because loading happens as it is
 * made. The file is the state the tests share, and init() removes its whole folder before each of
 * them. The later tests cover damaged files, a save that fails and the file's permissions.
 */
#include "core/AppPaths.h"
#include "core/OperationLogService.h"
#include "support/FileSizeLimit.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace tamberlode;

class TestOperationLogService : public QObject {
    Q_OBJECT

private:
    // Call this before making the service that is to read the content. The data is flushed when
    // the QFile goes out of scope. A failed QVERIFY leaves this helper but not the test that
    // called it.
    static void writeLogFile(const QByteArray& content)
    {
        QDir().mkpath(appDataDir());
        QFile file(OperationLogService::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A missing file gives the same empty result as an empty one, so a test that expects content
    // fails on its comparison.
    static QByteArray readLogFile()
    {
        QFile file(OperationLogService::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Each entry holds just its index as target, which lets a test tell which ones were dropped.
    static QByteArray entries(int count)
    {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(QJsonObject{{"target", QString::number(i)}});
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }

private slots:
    // Runs before every test function and every data row, so each starts with no log file and no
    // .bad files.
    void init() { QDir(appDataDir()).removeRecursively(); }

    void recordRoundTripsEveryField()
    {
        // Success, source and undoable get values other than their defaults, so a field lost on
        // the way to the file and back would show.
        OperationRecord entry;
        // Whole seconds, because the stored text checked below ends at the seconds.
        entry.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        entry.category = "服务";
        entry.action = "停止服务";
        entry.target = "Spooler";
        entry.success = false;
        entry.detail = "拒绝访问";
        entry.source = "MCP";
        entry.undoable = true;
        entry.undoKind = "service";
        entry.undoTargetId = "Spooler";
        entry.undoArg = "type:2";
        {
            // This instance is gone before the reloaded one is made, so the entry has to come back
            // by way of the file.
            OperationLogService log;
            QSignalSpy spy(&log, &OperationLogService::recorded);
            log.record(entry);
            QCOMPARE(spy.count(), 1);
        }
        const QByteArray file = readLogFile();
        QVERIFY(!file.contains('\n'));
        const QJsonObject stored = QJsonDocument::fromJson(file).array().at(0).toObject();
        // One key for each of the eleven fields set above; a new field changes this count.
        QCOMPARE(stored.keys().size(), 11);
        QCOMPARE(stored.value("time").toString(), QStringLiteral("2026-03-04T05:06:07"));
        QCOMPARE(stored.value("undoTargetId").toString(), QStringLiteral("Spooler"));
        // toBool(true) returns true for a missing or mistyped value, so this passes on a stored
        // false and nothing else.
        QCOMPARE(stored.value("success").toBool(true), false);

        OperationLogService reloaded;
        QCOMPARE(reloaded.records().size(), 1);
        const OperationRecord back = reloaded.records().first();
        QCOMPARE(back.time, entry.time);
        QCOMPARE(back.category, entry.category);
        QCOMPARE(back.action, entry.action);
        QCOMPARE(back.target, entry.target);
        QCOMPARE(back.success, entry.success);
        QCOMPARE(back.detail, entry.detail);
        QCOMPARE(back.source, entry.source);
        QCOMPARE(back.undoable, entry.undoable);
        QCOMPARE(back.undoKind, entry.undoKind);
        QCOMPARE(back.undoTargetId, entry.undoTargetId);
        QCOMPARE(back.undoArg, entry.undoArg);
    }

    void missingTimeIsFilledBeforeTheSignal()
    {
        OperationLogService log;
        QSignalSpy spy(&log, &OperationLogService::recorded);
        // The second taken off leaves room for a time cut to whole seconds: filled at 05.700 it
        // might read 05.000, which is still after 04.700.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        log.recordSimple("系统还原", "创建还原点", "", false, "系统还原点仅在 Windows 平台可用");
        const auto sent = spy.at(0).at(0).value<OperationRecord>();
        QVERIFY(sent.time >= before);
        // The stored record and the one sent must have the same time, so it has to be filled in
        // once, before both.
        QCOMPARE(log.records().first().time, sent.time);
        QCOMPARE(sent.undoable, false);
        QCOMPARE(sent.source, QStringLiteral("GUI"));
    }

    // Array items that are not objects are skipped. In an object, a field of the wrong type counts
    // as missing and gets its default: "yes" becomes success, 7 becomes the source GUI. The rest
    // of the entry is kept.
    void lenientLoad()
    {
        writeLogFile("[{\"target\":\"a\"}, \"text\", 42, "
                     "{\"target\":\"b\",\"success\":\"yes\",\"source\":7,\"time\":\"not a time\",\"undoable\":true}]");
        OperationLogService log;
        const auto records = log.records();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].target, QStringLiteral("a"));
        QCOMPARE(records[0].success, true);
        QCOMPARE(records[0].source, QStringLiteral("GUI"));
        QCOMPARE(records[1].success, true);
        QCOMPARE(records[1].source, QStringLiteral("GUI"));
        QCOMPARE(records[1].undoable, true);
        QVERIFY(!records[1].time.isValid());

        // Recording saves the whole list, so the loaded entries are written back along with the
        // new one.
        log.recordSimple("c", "d", "e", true, "f");
        // An unparsable time is written back empty.
        const QJsonArray saved = QJsonDocument::fromJson(readLogFile()).array();
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved.at(1).toObject().value("time").toString(), QString());
    }

    void capKeepsTheNewest()
    {
        // Targets run from 0 to 1499. Keeping the last 1000 leaves 500 as the first, and one more
        // entry pushes that out, leaving 501.
        writeLogFile(entries(1500));
        OperationLogService log;
        QCOMPARE(log.records().size(), 1000);
        QCOMPARE(log.records().first().target, QStringLiteral("500"));
        log.recordSimple("x", "y", "newest", true, "");
        QCOMPARE(log.records().size(), 1000);
        QCOMPARE(log.records().first().target, QStringLiteral("501"));
        const QJsonArray saved = QJsonDocument::fromJson(readLogFile()).array();
        QCOMPARE(saved.size(), 1000);
        QCOMPARE(saved.last().toObject().value("target").toString(), QStringLiteral("newest"));
    }

    void unparsableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Valid JSON of the wrong shape is treated like broken JSON: neither can be loaded as a
        // list.
        QTest::newRow("object, not array") << QByteArray("{\"target\":\"a\"}");
        QTest::newRow("truncated json") << QByteArray("[{\"target\":\"a\"},{\"tar");
    }

    void unparsableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        writeLogFile(content);
        OperationLogService log;
        QVERIFY(log.records().isEmpty());
        // The new entry must go into a fresh file; if the bad one were still in place, this save
        // would destroy its content.
        log.recordSimple("x", "y", "z", true, "");
        QFile aside(OperationLogService::filePath() + ".bad");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        QCOMPARE(QJsonDocument::fromJson(readLogFile()).array().size(), 1);

        // A second bad file does not replace the first one kept aside.
        writeLogFile("garbage");
        // Making the service is enough to move the file aside; here nothing is recorded before the
        // check.
        OperationLogService again;
        QVERIFY(QFile::exists(OperationLogService::filePath() + ".bad.2"));
    }

    // A save cut short (a full disk) keeps the file as it was and says so; the entry stays in
    // memory for the next save.
    void failedSaveKeepsTheOldFile()
    {
        OperationLogService log;
        log.recordSimple("x", "y", "kept", true, "");
        const QByteArray before = readLogFile();
        // Must come before the save that warns. The test also fails if the message does not
        // arrive.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[OperationLogService\\] operation_log.json 写入失败")));
        {
            // The old content would fit with 10 bytes to spare, but the entry's 300 letters do
            // not, so the write fails partway. The limit ends with this block.
            test::FileSizeLimit limit(rlim_t(before.size()) + 10);
            log.recordSimple("x", "y", QString(300, QLatin1Char('n')), true, "");
        }
        QCOMPARE(readLogFile(), before);
        QCOMPARE(log.records().size(), 2);
    }

    // Opening a FIFO for reading would wait for a writer for ever; it is refused and kept aside.
    void fifoInPlaceOfTheFileIsRefused()
    {
        QDir().mkpath(appDataDir());
        QVERIFY(::mkfifo(QFile::encodeName(OperationLogService::filePath()).constData(), 0600) == 0);
        // Set before the service is made, because the refusal is reported while loading.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[OperationLogService\\] 操作日志无法读取")));
        OperationLogService log;
        QVERIFY(log.records().isEmpty());
        // Checks the name without opening it, as opening the FIFO could block.
        QVERIFY(QFileInfo(OperationLogService::filePath() + ".bad").exists());
        log.recordSimple("x", "y", "z", true, "");
        QCOMPARE(QJsonDocument::fromJson(readLogFile()).array().size(), 1);
    }

    // The undo fields keep previous values as they were, a secret variable's too: the file is
    // 0600, also when an older version left it 0644.
    void savedFileIsOwnerOnly()
    {
        const test::FileTree files;
        const QString path = OperationLogService::filePath();
        OperationLogService log;
        log.recordSimple("环境变量", "新增", "API_TOKEN", true, "新值: (已隐藏)");
        QCOMPARE(files.mode(path), 0600);
        // Loosens the mode between two saves: setting 0600 just when the file is first created
        // would not pass.
        files.setMode(path, 0644);
        log.recordSimple("环境变量", "删除", "API_TOKEN", true, "已删除 API_TOKEN");
        QCOMPARE(files.mode(path), 0600);
    }

    void clearWritesAnEmptyArray()
    {
        OperationLogService log;
        log.recordSimple("x", "y", "z", true, "");
        QSignalSpy spy(&log, &OperationLogService::cleared);
        log.clear();
        QCOMPARE(spy.count(), 1);
        // Clearing leaves a file with an empty list rather than removing it.
        QCOMPARE(readLogFile(), QByteArray("[]"));
        QVERIFY(log.records().isEmpty());
    }
};

TAMBERLODE_TEST_MAIN(TestOperationLogService)
#include "tst_operationlogservice.moc"
