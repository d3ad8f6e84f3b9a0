/*
 * Checks how chat sessions are written to and read from the JSON file at
 * ChatSessionStore::filePath(). The load cases put a hand-built file, a damaged one or a FIFO at
 * that path and look at what load returns: the sessions, the next free id through its reference
 * argument and, when asked for, a problem text. The save cases go the other way and read the
 * result back through load, the raw bytes or the file mode. They all share that one path, so init
 * clears it before each case.
 */
#include "ai/ChatSessionStore.h"
#include "core/AppPaths.h"
#include "support/FifoWatchdog.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace tamberlode;

class TestChatSessionStore : public QObject {
    Q_OBJECT

private:
    // Builds a session as it stands in the file. With turns = 0 the "turns" array is there but
    // empty, which is the case load is expected to drop.
    static QJsonObject session(int id, int turns)
    {
        QJsonArray list;
        for (int i = 0; i < turns; ++i)
            list.append(QJsonObject{{"role", "user"}, {"content", "c"}, {"view", "v"}});
        return {{"id", id},
                {"title", QStringLiteral("会话 %1").arg(id)},
                {"updatedAt", "2024-05-01T10:20:30"},
                {"turns", list}};
    }

    // The version is a parameter only so that one row can write a number other than 1.
    static QByteArray file(const QList<QJsonObject>& sessions, int version = 1)
    {
        QJsonArray list;
        for (const QJsonObject& entry : sessions)
            list.append(entry);
        return QJsonDocument(QJsonObject{{"version", version}, {"sessions", list}}).toJson();
    }

    // The smallest session that survives a load, as it has one turn. Its time is the present
    // moment, so callers can compare the id but not the time.
    static QList<ChatSession> oneSession()
    {
        return {{1, QStringLiteral("t"), QDateTime::currentDateTime(), {{"user", "c", "v"}}}};
    }

    // Keeps the order of the sessions, so comparing two id lists also checks that load did not
    // reorder them.
    static QList<int> ids(const QList<ChatSession>& sessions)
    {
        QList<int> list;
        for (const ChatSession& entry : sessions)
            list << entry.id;
        return list;
    }

private slots:
    // Qt Test runs this before every data row too. A missing file only makes remove return false,
    // which is ignored here.
    void init() { QFile::remove(ChatSessionStore::filePath()); }

    void filePathMakesTheDataFolder()
    {
        // The folder has to be gone first: only then does its existence at the end prove that
        // filePath() made it.
        QVERIFY(QDir(appDataDir()).removeRecursively());
        QCOMPARE(ChatSessionStore::filePath(), appDataDir() + "/ai_sessions.json");
        QVERIFY(QDir(appDataDir()).exists());
    }

    void loadKeepsSessionsWithTurns_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("nextId");
        QTest::newRow("no file") << QByteArray() << QList<int>() << 1;
        // The next id is one above the highest id kept: max(3, 7) + 1 = 8.
        QTest::newRow("3 and 7") << file({session(3, 1), session(7, 2)}) << QList<int>({3, 7}) << 8;
        // A dropped session does not count towards the next id: 3 + 1 = 4, not 10.
        QTest::newRow("turnless 9 dropped") << file({session(3, 1), session(9, 0)}) << QList<int>({3}) << 4;
        QTest::newRow("only turnless") << file({session(5, 0)}) << QList<int>() << 1;
        // The highest id is -1, which would give 0, but the next id does not go below 1.
        QTest::newRow("negative ids") << file({session(-4, 1), session(-1, 1)}) << QList<int>({-4, -1}) << 1;
        // An id stored as text reads as 0 and the session is still kept. The next id comes from
        // the other session, 1 + 1 = 2, not from the 6 in the text.
        QJsonObject textId = session(2, 1);
        textId.insert("id", "6");
        QTest::newRow("id not a number") << file({textId, session(1, 1)}) << QList<int>({0, 1}) << 2;
        // Load reads a file of another version just as it reads version 1.
        QTest::newRow("version 5") << file({session(2, 1)}, 5) << QList<int>({2}) << 3;
    }

    void loadKeepsSessionsWithTurns()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, ids);
        QFETCH(int, nextId);
        test::FileTree files;
        if (!content.isNull())
            files.file(ChatSessionStore::filePath(), content);
        // No row expects -99, so load has to set the value itself, also when there is no file.
        int next = -99;
        // The fetched list named ids hides the static helper of the same name, hence the call
        // through this.
        QCOMPARE(this->ids(ChatSessionStore::load(next)), ids);
        QCOMPARE(next, nextId);
    }

    // The next save would overwrite a file that does not parse, and every chat in it: it is moved
    // aside first, and a second damaged file does not replace the first one kept.
    void damagedFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("damaged") << QByteArray(R"({"sessions":[{"id":3,)");
        QTest::newRow("not an object") << QByteArray("[1,2]");
    }

    void damagedFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        const QString path = ChatSessionStore::filePath();
        // init removes only the session file. A ".bad" left by the previous row would push this
        // row's copy on to ".bad.2" and break the names expected below.
        QFile::remove(path + ".bad");
        QFile::remove(path + ".bad.2");
        test::FileTree files;
        files.file(path, content);
        // The test fails if this warning does not come. The closing '$' keeps a path ending in
        // ".bad.2" from matching as well.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[ChatSessionStore\\] .* 原文件已移至 "
                                                + QRegularExpression::escape(path + ".bad") + '$'));
        int next = 0;
        QString problem;
        QVERIFY(ChatSessionStore::load(next, &problem).isEmpty());
        QCOMPARE(next, 1);
        QCOMPARE(problem, QStringLiteral("历史会话无法读取,原文件已移至 ") + path + ".bad");
        // Saving now creates a new file at the old path, and the copy set aside must still hold
        // the damaged bytes.
        ChatSessionStore::save(oneSession());
        QCOMPARE(files.read(path + ".bad"), content);
        // problem still holds the text of the failed load, so finding it empty afterwards shows
        // that a good load clears it.
        QCOMPARE(ids(ChatSessionStore::load(next, &problem)), QList<int>({1}));
        QCOMPARE(problem, QString());

        // The same damage again while ".bad" exists: the second copy goes to ".bad.2" and the
        // first stays as it was.
        files.file(path, content);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("原文件已移至 " + QRegularExpression::escape(path + ".bad.2")));
        QVERIFY(ChatSessionStore::load(next).isEmpty());
        QCOMPARE(files.read(path + ".bad.2"), content);
        QCOMPARE(files.read(path + ".bad"), content);
    }

    // Opening a FIFO in the file's place for reading would block the chat page, and the start of
    // the program with it, until some writer came.
    void fifoInPlaceOfTheFileIsRefused()
    {
        test::FileTree files;
        const QString path = files.fifo(ChatSessionStore::filePath());
        const test::FifoWatchdog watchdog({path});
        QTest::ignoreMessage(QtWarningMsg, "[ChatSessionStore] ai_sessions.json 无法读取: 不是普通文件");
        int next = 0;
        QString problem;
        QVERIFY(ChatSessionStore::load(next, &problem).isEmpty());
        // Unlike the text for a damaged file, this one names no new place, since the FIFO is
        // refused and not moved aside.
        QCOMPARE(problem, QStringLiteral("历史会话无法读取: 不是普通文件"));
        QVERIFY2(!watchdog.fired(), "load waited for a writer");
        // Saving must not write into the FIFO: afterwards an ordinary file stands at the path.
        ChatSessionStore::save(oneSession());
        QVERIFY(QFileInfo(path).isFile());
    }

    // The chats are the user's own: the file is 0600, also when an older version left it 0644.
    void savedFileIsOwnerOnly()
    {
        const test::FileTree files;
        const QString path = ChatSessionStore::filePath();
        ChatSessionStore::save(oneSession());
        QCOMPARE(files.mode(path), 0600);
        // Loosens the mode by hand, so the second save has to tighten a file that already exists.
        files.setMode(path, 0644);
        ChatSessionStore::save(oneSession());
        QCOMPARE(files.mode(path), 0600);
    }

    void saveThenLoadKeepsTextsAndTimesToTheSecond()
    {
        const QDateTime wholeSecond = QDateTime::fromString("2024-05-01T10:20:30", Qt::ISODate); // local time
        // The extra 789 ms show that the fraction is cut off: 10:20:30.789 comes back as 10:20:30,
        // where rounding would give 10:20:31.
        const QDateTime when = wholeSecond.addMSecs(789);
        ChatSession first{4,
                          QStringLiteral("磁盘为什么满了"),
                          when,
                          {{"user", "long prompt", "short view"}, {"assistant", "**答**\n两行", "**答**\n两行"}}};
        // Has the highest id but no turns. It is missing after the load, and the next id is 4 + 1
        // = 5, not 10.
        ChatSession empty{9, QStringLiteral("empty"), when, {}};
        // Covers the empty values: no title, an invalid time and an empty view.
        ChatSession second{2, QString(), QDateTime(), {{"user", "c", ""}}};
        ChatSessionStore::save({first, empty, second});

        QFile saved(ChatSessionStore::filePath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray content = saved.readAll();
        // Checks that the file is written indented, with "sessions" on a line of its own.
        QVERIFY(content.contains("\n    \"sessions\": ["));
        const QJsonObject root = QJsonDocument::fromJson(content).object();
        QCOMPARE(root.value("version").toInt(), 1);
        const QString stamp = root.value("sessions")[0]["updatedAt"].toString();
        // The anchored pattern leaves no room for milliseconds or a time zone suffix.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(stamp).hasMatch(),
                 qPrintable(stamp));

        int next = 0;
        const QList<ChatSession> loaded = ChatSessionStore::load(next);
        QCOMPARE(ids(loaded), QList<int>({4, 2}));
        QCOMPARE(next, 5);
        QCOMPARE(loaded[0].title, first.title);
        QCOMPARE(loaded[0].updatedAt, wholeSecond);
        QCOMPARE(loaded[0].turns.size(), 2);
        QCOMPARE(loaded[0].turns[0].content, QStringLiteral("long prompt"));
        QCOMPARE(loaded[0].turns[0].view, QStringLiteral("short view"));
        QCOMPARE(loaded[0].turns[1].role, QStringLiteral("assistant"));
        QCOMPARE(loaded[0].turns[1].content, first.turns[1].content);
        QVERIFY(!loaded[1].updatedAt.isValid());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
TAMBERLODE_TEST_MAIN(TestChatSessionStore)
#include "tst_chatsessionstore.moc"
