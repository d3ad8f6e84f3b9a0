/*
 * Drives the clipboard history through the application's clipboard and checks both the items in
 * memory and the JSON file behind them. A service loads the file when it is constructed and
 * records copies once start() has been called, saving as it goes. The file and the clipboard are
 * shared by all tests, so init() resets both before each one. Because the file is gone at that
 * point, its mere existence later proves that something was saved.
 */
#include "guiservices/ClipboardService.h"
#include "support/FileSizeLimit.h"
#include "support/GuiTestMain.h"

#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace tamberlode;

class TestClipboardService : public QObject {
    Q_OBJECT

private:
    // The tests read the result as soon as this returns, without running the event loop, so they
    // rely on capture happening during the clipboard's change signal.
    static void copy(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    static QStringList texts(const ClipboardService& service)
    {
        QStringList list;
        for (const ClipboardItem& item : service.items())
            list << item.text;
        return list;
    }

    // A missing file gives an empty array, which differs from the "[]" of a saved but empty
    // history.
    static QByteArray fileContent()
    {
        QFile file(ClipboardService::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file is closed on return, so the content is on disk before a service is constructed to
    // load it.
    static void writeFile(const QByteArray& content)
    {
        QFile file(ClipboardService::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    void init()
    {
        // This has to happen before a test constructs its service, or entries from the previous
        // test would be loaded.
        QFile::remove(ClipboardService::filePath());
        QGuiApplication::clipboard()->clear();
    }

    void capturesNewestFirstWithoutRepeats()
    {
        ClipboardService service;
        service.start();
        service.start(); // connects once
        QSignalSpy changed(&service, &ClipboardService::itemsChanged);
        copy(QStringLiteral("A"));
        copy(QStringLiteral("A"));
        QCOMPARE(texts(service), QStringList({"A"}));
        QCOMPARE(changed.count(), 1);
        copy(QStringLiteral("B"));
        copy(QStringLiteral("A"));
        copy(QStringLiteral("a"));
        copy(QStringLiteral(" a "));
        copy(QStringLiteral("   "));
        // A copy is skipped when it equals the newest entry, not when it appears further down: the
        // second "A" in a row is dropped, but "A" after "B" is recorded again. Comparison is
        // exact, so letter case and surrounding spaces make a new entry, and blank text counts as
        // text.
        QCOMPARE(texts(service), QStringList({"   ", " a ", "a", "A", "B", "A"}));
        QVERIFY(service.items().first().time.isValid());
    }

    void capturesNothingWithoutText()
    {
        ClipboardService service;
        service.start();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
        copy(QString());
        QVERIFY(service.items().isEmpty());
        QVERIFY(!QFile::exists(ClipboardService::filePath()));
    }

    void markedContentIsNotCaptured_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("captured");
        // The format's presence is enough to block capture; its data is empty here.
        QTest::newRow("monitor exclusion") << "ExcludeClipboardContentFromMonitorProcessing" << QByteArray() << false;
        // The explicit length keeps the zero bytes, where a plain literal would end at the first
        // of them.
        QTest::newRow("history opt-out") << "CanIncludeInClipboardHistory" << QByteArray("\1\0\0\0", 4) << false;
        // Qt on Windows can present a native format under this wrapped name, so the marker must
        // also be found inside it.
        QTest::newRow("windows wrapped name")
            << "application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\"" << QByteArray()
            << false;
        // For this format the value decides: "secret" blocks capture, while "none" in the next row
        // lets it through.
        QTest::newRow("password manager secret") << "x-kde-passwordManagerHint" << QByteArray("secret") << false;
        QTest::newRow("password manager other hint") << "x-kde-passwordManagerHint" << QByteArray("none") << true;
        QTest::newRow("unrelated format") << "text/html" << QByteArray("<b>x</b>") << true;
    }

    void markedContentIsNotCaptured()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QFETCH(bool, captured);
        ClipboardService service;
        service.start();
        // The clipboard takes ownership in setMimeData(), so the test must not delete this object.
        auto* content = new QMimeData;
        content->setText(QStringLiteral("hunter2"));
        content->setData(format, data);
        QGuiApplication::clipboard()->setMimeData(content);
        QCOMPARE(texts(service), captured ? QStringList({"hunter2"}) : QStringList());
        // Content that is skipped must leave no trace on disk either.
        QCOMPARE(QFile::exists(ClipboardService::filePath()), captured);
    }

    void aiProfileShareTextIsNotCaptured_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("captured");
        // The leading line break and spaces check that share text is recognised even when it does
        // not begin with the brace.
        QTest::newRow("share text") << "\n  {\"kind\": \"ai.profile\", \"v\": 1, \"data\": {\"apiKey\": \"sk-x\"}}"
                                    << false;
        QTest::newRow("other kind") << R"({"kind": "ai.preset", "data": {}})" << true;
        // The kind counts only on a top-level object, so the same object inside an array is
        // ordinary text, as is the bare word in the next row.
        QTest::newRow("array") << R"([{"kind": "ai.profile"}])" << true;
        QTest::newRow("ordinary text") << "ai.profile" << true;
    }

    void aiProfileShareTextIsNotCaptured()
    {
        QFETCH(QString, text);
        QFETCH(bool, captured);
        ClipboardService service;
        service.start();
        copy(text);
        QCOMPARE(texts(service), captured ? QStringList({text}) : QStringList());
        QCOMPARE(QFile::exists(ClipboardService::filePath()), captured);
    }

    void historyIsCappedAndPersisted()
    {
        {
            ClipboardService service;
            service.start();
            // One copy more than the limit: of 201 copies "entry 1" falls out, leaving "entry 201"
            // first and "entry 2" last.
            for (int i = 1; i <= ClipboardService::kMaxItems + 1; ++i)
                copy(QStringLiteral("entry %1").arg(i));
            QCOMPARE(service.items().size(), ClipboardService::kMaxItems);
            QCOMPARE(service.items().first().text, QStringLiteral("entry 201"));
            QCOMPARE(service.items().last().text, QStringLiteral("entry 2"));
        }
        const QByteArray content = fileContent();
        // The JSON is written in compact form, on a single line.
        QVERIFY(!content.contains('\n'));
        const QJsonArray entries = QJsonDocument::fromJson(content).array();
        QCOMPARE(entries.size(), ClipboardService::kMaxItems);
        QCOMPARE(entries.first().toObject().value("text").toString(), QStringLiteral("entry 201"));
        QVERIFY(QDateTime::fromString(entries.first().toObject().value("time").toString(), Qt::ISODate).isValid());
        // The history can hold private text, so group and others must have no access at all. The
        // owner's bits are masked out and not checked.
        const auto othersAndGroup = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(ClipboardService::filePath()) & othersAndGroup, QFileDevice::Permissions());

        // Loading happens in the constructor; start() is not needed to see the saved history.
        ClipboardService restarted;
        QCOMPARE(restarted.items().size(), ClipboardService::kMaxItems);
        QCOMPARE(restarted.items().first().text, QStringLiteral("entry 201"));
    }

    void loadingIsLenient_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        // Each array element yields an entry, even one without text or one that is not an object,
        // so three elements give three entries and two of them are empty.
        QTest::newRow("missing fields") << QByteArray(R"([{"text":"kept"},{"time":"x"},7])")
                                        << QStringList({"kept", "", ""});
        QTest::newRow("no text at all") << QByteArray("[]") << QStringList();
    }

    void loadingIsLenient()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        writeFile(content);
        ClipboardService service;
        QCOMPARE(texts(service), expected);
        QCOMPARE(fileContent(), content); // loading never rewrites
    }

    // A history that does not parse would be overwritten by the next capture; it is moved aside
    // first, and a second damaged file does not replace the first one kept.
    void damagedFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // This is valid JSON, but a history must be an array, so it is treated like damaged text.
        QTest::newRow("object") << QByteArray(R"({"time":"2024-01-01T00:00:00","text":"x"})");
        QTest::newRow("damaged") << QByteArray(R"([{"time":)");
    }

    void damagedFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        const QString path = ClipboardService::filePath();
        // init() removes only the history file. Copies left by the previous data row would push
        // this row's copy to another name.
        QFile::remove(path + ".bad");
        QFile::remove(path + ".bad.2");
        writeFile(content);
        // The expected message must be registered before the constructor logs it, and the test
        // fails if it never comes. The closing $ keeps a path ending in ".bad.2" from matching
        // here.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[ClipboardService\\] .* 原文件已移至 "
                                                + QRegularExpression::escape(path + ".bad") + '$'));
        ClipboardService service;
        QVERIFY(service.items().isEmpty());
        service.start();
        copy(QStringLiteral("new"));
        // The new capture begins a fresh history, with nothing taken over from the damaged one.
        QCOMPARE(QJsonDocument::fromJson(fileContent()).array().size(), 1);
        QFile aside(path + ".bad");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);

        // The ".bad" name is now taken, so this second damaged file must go to ".bad.2".
        writeFile(content);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("原文件已移至 " + QRegularExpression::escape(path + ".bad.2")));
        ClipboardService again;
        QVERIFY(QFile::exists(path + ".bad.2"));
    }

    void removeIgnoresIndicesOutOfRange()
    {
        ClipboardService service;
        service.start();
        copy(QStringLiteral("one"));
        copy(QStringLiteral("two"));
        QSignalSpy changed(&service, &ClipboardService::itemsChanged);
        service.remove(-1);
        // With two items the valid indices are 0 and 1, so 2 is the first one past the end. A
        // refused index sends no signal.
        service.remove(2);
        QCOMPARE(changed.count(), 0);
        service.remove(0);
        QCOMPARE(texts(service), QStringList({"one"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QJsonDocument::fromJson(fileContent()).array().size(), 1);
    }

    void clearAlwaysWritesAndSignals()
    {
        ClipboardService service;
        QSignalSpy changed(&service, &ClipboardService::itemsChanged);
        // The history is already empty and start() was not called, yet the file is written and the
        // signal sent.
        service.clear();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fileContent(), QByteArray("[]"));
    }

    // A save cut short (a full disk) keeps the history file as it was and says so.
    void failedSaveKeepsTheOldFile()
    {
        ClipboardService service;
        service.start();
        copy(QStringLiteral("kept"));
        const QByteArray before = fileContent();
        QVERIFY(before.contains("kept"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[ClipboardService\\] clipboard.json 写入失败")));
        {
            // The cap lies ten bytes above the present file size, so a history with 300 more
            // characters cannot fit. It ends with the block, before the file is read again.
            test::FileSizeLimit limit(rlim_t(before.size()) + 10);
            copy(QString(300, QLatin1Char('n')));
        }
        // The new entry stays in memory although it could not be saved.
        QCOMPARE(service.items().size(), 2);
        QCOMPARE(fileContent(), before);
    }

    void copyBackReturnsAsNewest()
    {
        ClipboardService service;
        service.start();
        copy(QStringLiteral("old"));
        copy(QStringLiteral("new"));
        // The text goes through the clipboard and is captured like any other copy, so the older
        // "old" stays and a second one appears on top.
        service.copyBack(QStringLiteral("old"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        QCOMPARE(texts(service), QStringList({"old", "new", "old"}));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestClipboardService)
#include "tst_clipboardservice.moc"
