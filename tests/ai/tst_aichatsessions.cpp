/*
 * Drives the AI chat page through its session list and checks the rows, the bubbles and the saved
 * history. A test usually stores sessions first, then builds a panel with a Page helper around it,
 * types or clicks, and compares what the list shows with what ChatSessionStore loads back. Stored
 * history has to be written before the panel exists, because the panel picks it up when it is
 * built. The history file and the single AiService instance are shared by all tests, so init()
 * removes the file and cleanup() cancels whatever request is still running.
 */
#include "ChatPanelFixture.h"
#include "ai/AiService.h"
#include "ai/ChatSessionStore.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// What a row of the session list shows.
struct Row {
    int id = 0;
    QString title;
    QString time;
    QString toolTip;
};

// Reads the list as a user sees it. A session row is a widget set on its item, so title and time
// come from its labels; a row without a widget, such as the placeholder, falls back to the item's
// own text and has an empty time.
QList<Row> rows(const Page& page)
{
    QList<Row> result;
    QListWidget* list = page.sessions();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        Row row{item->data(Qt::UserRole).toInt(), item->text(), QString(), item->toolTip()};
        if (QWidget* widget = list->itemWidget(item)) {
            // The labels are told apart by child order alone: first the title, then the time.
            // Another label placed before them in the row widget would shift both values.
            const QList<QLabel*> labels = widget->findChildren<QLabel*>();
            row.title = labels.value(0)->text();
            row.time = labels.value(1)->text();
        }
        result.append(row);
    }
    return result;
}

QList<int> ids(const Page& page)
{
    QList<int> result;
    for (const Row& row : rows(page))
        result.append(row.id);
    return result;
}

// Asks the store instead of the page, so comparing this with ids() shows whether a change in the
// list also reached the file.
QList<int> savedIds()
{
    int nextId = 0;
    QList<int> result;
    for (const ChatSession& session : ChatSessionStore::load(nextId))
        result.append(session.id);
    return result;
}

// Gives -1 when no row is current, which cannot be mistaken for a session because the ids used
// here start at 1.
int currentId(const Page& page)
{
    QListWidgetItem* item = page.sessions()->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Sends a real mouse press and release to the viewport, whose coordinates visualItemRect() uses.
// QFAIL leaves this helper only, so the calling test runs on after a missing row, already marked
// as failed.
void clickRow(const Page& page, int id)
{
    QListWidget* list = page.sessions();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == id) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            return;
        }
    }
    QFAIL("no such row");
}

// Opens the row's context menu and picks an entry, as a user would with the mouse.
void pickFromContextMenu(const Page& page, int id, const QString& entry)
{
    QListWidget* list = page.sessions();
    QPoint position;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == id)
            position = list->visualItemRect(list->item(i)).center();
    // The timer has to run before the menu is requested: a menu that is executed modally holds the
    // emit below until it closes, so the entry must be picked from inside the menu's own event
    // loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup is up yet, so the next tick, 20 ms later, tries again.
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
        // One menu is enough for a call. The timer is also the context of this running lambda,
        // hence deleteLater() and not delete.
        poll->deleteLater();
    });
    poll->start(20);
    emit list->customContextMenuRequested(position);
}

// The fixed time, 5 March 2024 at 09:07, makes the expected row text "03-05 09:07" and lets a test
// notice when a session has been given a newer time.
ChatSession storedSession(int id, const QList<ChatTurn>& turns, const QString& title = QStringLiteral("旧会话"))
{
    return {id, title, QDateTime(QDate(2024, 3, 5), QTime(9, 7)), turns};
}

// The second string is the full text sent to the model and the third is what the bubble shows.
// They differ in the question, so a test can tell which of the two was used.
const ChatTurn kQuestion{"user", "问题全文", "问题"};
const ChatTurn kAnswer{"assistant", "回答", "回答"};

} // namespace

class TestAiChatSessions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LoopbackHttpServer> m_standIn;
    // Listens but is never read from or answered, so a request sent to it stays in flight for as
    // long as a test needs.
    QTcpServer m_silent;

private slots:
    // Port 0 lets the system choose a free port; tests ask for it through serverPort().
    void initTestCase() { QVERIFY(m_silent.listen(QHostAddress::LocalHost, 0)); }

    void init()
    {
        // Without a history file the first session gets id 1, which several tests count on.
        QFile::remove(ChatSessionStore::filePath());
        m_standIn = startStandIn(QStringLiteral("好的"));
    }

    // The service outlives each panel. A request still waiting on the silent server would
    // otherwise leave it busy for the next test.
    void cleanup() { AiService::instance().cancel(); }

    void placeholderUntilTheFirstTurn()
    {
        AiChatPanel panel;
        Page page(panel);
        QCOMPARE(page.sessions()->count(), 1);
        QListWidgetItem* placeholder = page.sessions()->item(0);
        QCOMPARE(placeholder->text(), QStringLiteral("历史会话会显示在这里"));
        // An item without flags is neither enabled nor selectable, so the view would not report a
        // click on it. The two signals are therefore emitted by hand, to check that the page's
        // handlers also ignore the placeholder.
        QCOMPARE(placeholder->flags(), Qt::NoItemFlags);
        emit page.sessions()->itemClicked(placeholder);
        emit page.sessions()->customContextMenuRequested(page.sessions()->visualItemRect(placeholder).center());
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!QFile::exists(ChatSessionStore::filePath()));
    }

    void firstTurnTitlesTheSessionAndTurnsAreCounted()
    {
        AiChatPanel panel;
        Page page(panel);
        // The blanks separate two rules: the title has its inner runs of blanks collapsed to "a
        // b", while the stored content is merely trimmed and stays "a   b".
        type(page, QStringLiteral("  a   b  "));
        QList<Row> listed = rows(page);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().title, QStringLiteral("a b"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d · 1 轮$"))
                     .match(listed.first().time)
                     .hasMatch(),
                 qPrintable(listed.first().time));
        QCOMPARE(currentId(page), 1);
        // Checked before waiting for the reply: the session is listed and stored as soon as its
        // question is sent.
        QCOMPARE(savedIds(), QList<int>({1}));

        QTRY_COMPARE(page.replies().size(), 1);
        for (const char* question : {"c", "d"}) {
            type(page, QString::fromLatin1(question));
            // Each question waits for the reply to the one before, since the service handles one
            // request at a time here.
            QTRY_VERIFY(!AiService::instance().isBusy());
        }
        QTRY_COMPARE(page.replies().size(), 3);
        QVERIFY(rows(page).first().time.endsWith(QStringLiteral(" · 3 轮")));
        QCOMPARE(rows(page).first().title, QStringLiteral("a b"));
        int nextId = 0;
        const QList<ChatSession> saved = ChatSessionStore::load(nextId);
        QCOMPARE(saved.size(), 1);
        // Three questions and three replies are stored as 6 turns, yet the row says 3 轮: a round
        // is counted per question, answered or not.
        QCOMPARE(saved.first().turns.size(), 6);
        QCOMPARE(saved.first().turns.at(0).content, QStringLiteral("a   b"));
    }

    void explainRequestTitlesByItsViewAndLongTitlesAreElided()
    {
        AiChatPanel panel;
        Page page(panel);
        const QString view =
            QStringLiteral("请 AI 解释这个进程: 一个名字非常非常长的进程.exe (PID 4242) 还有更多更多的文字");
        panel.sendPrompt(view, QStringLiteral("长长的提示"));
        const Row row = rows(page).first();
        QCOMPARE(row.toolTip, view);
        // U+2026 is the ellipsis left by cutting the title. The tool tip above still holds the
        // whole view text, and the prompt text appears in neither.
        QVERIFY(row.title.endsWith(QChar(0x2026)));
        QListWidget* list = page.sessions();
        auto* title = list->itemWidget(list->item(0))->findChild<QLabel*>();
        QCOMPARE(title->textFormat(), Qt::PlainText);
        // Measured with the label's own font, so the limit of 132 pixels holds whichever font the
        // test machine has.
        QVERIFY(title->fontMetrics().horizontalAdvance(row.title) <= 132);
    }

    void restartListsSavedSessionsNoneOpen()
    {
        // Session 9 has no turns and is not listed, and session 3 has an empty title and gets the
        // default one. The list keeps the stored order, which gives 7, 3.
        ChatSessionStore::save(
            {storedSession(7, {kQuestion, kAnswer}), storedSession(3, {kQuestion}, QString()), storedSession(9, {})});
        AiChatPanel panel;
        Page page(panel);
        QCOMPARE(ids(page), QList<int>({7, 3}));
        QCOMPARE(rows(page).at(0).time, QStringLiteral("03-05 09:07 · 1 轮"));
        QCOMPARE(rows(page).at(1).title, QStringLiteral("新会话"));
        QCOMPARE(currentId(page), -1);
        QVERIFY(page.label(QStringLiteral("从右侧选择快捷诊断,或在下方直接输入问题。")));

        type(page, QStringLiteral("新问题"));
        // The new id is one above the highest listed session, 7 + 1 = 8. The dropped session 9
        // does not count, and the new row goes on top.
        QCOMPARE(ids(page), QList<int>({8, 7, 3}));
        QCOMPARE(currentId(page), 8);
    }

    // A history that does not parse is moved aside, and the page says so once, with the copy's
    // place, above the usual hint; the page built next (a theme change) finds no file and says nothing.
    void aDamagedHistoryIsToldOnce()
    {
        const QString path = ChatSessionStore::filePath();
        // A copy left by an earlier run would make the later exists() check pass without any move
        // having taken place.
        QFile::remove(path + ".bad");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"sessions":[{"id":3,)");
        file.close();
        // Has to be set before the panel loads the file. It also fails the test if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("原文件已移至"));
        const QString note = QStringLiteral("历史会话无法读取,原文件已移至 ") + path + ".bad";
        const QString hint = QStringLiteral("从右侧选择快捷诊断,或在下方直接输入问题。");
        {
            // The inner scope destroys the first panel before the second is built, as happens when
            // the page is rebuilt.
            AiChatPanel panel;
            Page page(panel);
            QVERIFY(page.label(note));
            QCOMPARE(page.labels().indexOf(page.label(note)), 0);
            QVERIFY(page.label(hint));
            QVERIFY(QFile::exists(path + ".bad"));
        }
        AiChatPanel rebuilt;
        Page page(rebuilt);
        QCOMPARE(page.labels().size(), 1);
        QVERIFY(page.label(hint));
        QFile::remove(path + ".bad");
    }

    void theFiftyFirstSessionDropsTheOldest()
    {
        QList<ChatSession> stored;
        // Ids run from 50 down to 1, newest first, so the list is exactly full. The next session
        // gets id 51 and pushes out id 1 at the end, leaving 50 both on the page and in the file.
        for (int id = 50; id >= 1; --id)
            stored.append(storedSession(id, {kQuestion, kAnswer}));
        ChatSessionStore::save(stored);
        AiChatPanel panel;
        Page page(panel);
        type(page, QStringLiteral("第五十一"));
        QCOMPARE(ids(page).size(), 50);
        QCOMPARE(ids(page).first(), 51);
        QVERIFY(!ids(page).contains(1));
        QCOMPARE(savedIds(), ids(page));
    }

    void openingAndContinuingASession()
    {
        ChatSessionStore::save({storedSession(2, {kQuestion, kAnswer}),
                                storedSession(1, {kQuestion, kAnswer, {"user", "未答全文", "未答"}})});
        AiChatPanel panel;
        Page page(panel);
        clickRow(page, 1);
        QCOMPARE(currentId(page), 1);
        // Bubbles show the view texts; the unanswered question leaves the earlier reply to copy.
        QVERIFY(page.label(QStringLiteral("问题")));
        QVERIFY(page.label(QStringLiteral("未答")));
        QCOMPARE(page.replies().size(), 1);
        QVERIFY(page.copyReply->isEnabled());
        page.copyReply->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("回答"));

        type(page, QStringLiteral("接着问"));
        QTRY_COMPARE(page.replies().size(), 2);
        // The request carries the full texts of the stored turns, not their view texts, and keeps
        // the unanswered question, so two user messages follow each other.
        QCOMPARE(sentMessages(*m_standIn).last(),
                 QStringList({"user:问题全文", "assistant:回答", "user:未答全文", "user:接着问"}));
        // Continuing keeps the place in the list and the title.
        QCOMPARE(ids(page), QList<int>({2, 1}));
        QCOMPARE(rows(page).at(1).title, QStringLiteral("旧会话"));
        // Two stored questions and the new one make 3 rounds, and the time of the new turn
        // replaces the stored 03-05.
        QVERIFY(rows(page).at(1).time.endsWith(QStringLiteral(" · 3 轮")));
        QVERIFY(!rows(page).at(1).time.startsWith(QStringLiteral("03-05")));

        page.button(QStringLiteral("+ 新会话"))->click();
        QCOMPARE(currentId(page), -1);
        QCOMPARE(page.replies().size(), 0);
        QVERIFY(!page.copyConversation->isEnabled());
    }

    void clicksAreRefusedWhileAReplyIsInFlight()
    {
        ChatSessionStore::save({storedSession(1, {kQuestion, kAnswer})});
        // Replaces the answering server that init() had set up, so the question below stays
        // unanswered and the service stays busy.
        useProfile(QStringLiteral("http://127.0.0.1:%1").arg(m_silent.serverPort()));
        AiChatPanel panel;
        Page page(panel);
        type(page, QStringLiteral("进行中"));
        QVERIFY(AiService::instance().isBusy());
        QCOMPARE(currentId(page), 2);

        // Both ways out of the conversation, another row and the new-session button, must leave
        // session 2 current with its question still shown.
        clickRow(page, 1);
        QCOMPARE(currentId(page), 2);
        QVERIFY(page.label(QStringLiteral("进行中")));
        page.button(QStringLiteral("+ 新会话"))->click();
        QCOMPARE(currentId(page), 2);
        QVERIFY(page.label(QStringLiteral("进行中")));
    }

    void renameAndDelete()
    {
        ChatSessionStore::save({storedSession(2, {kQuestion, kAnswer}, QStringLiteral("二")),
                                storedSession(1, {kQuestion, kAnswer}, QStringLiteral("一"))});
        AiChatPanel panel;
        Page page(panel);
        // Makes session 1 the current one, so the test can rename and delete session 2 as a
        // session that is not open.
        clickRow(page, 1);

        ModalDialogDriver driver;
        // Builds the step for one rename dialog. It must be queued before the menu entry is
        // picked, because the dialog is answered while that call is still running.
        auto answer = [](const QString& text) {
            return [text](QDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("重命名会话"));
                dialog->findChild<QLineEdit*>()->setText(text);
                dialog->accept();
            };
        };
        driver.then(answer(QStringLiteral("  新标题  ")));
        pickFromContextMenu(page, 2, QStringLiteral("重命名…"));
        QCOMPARE(rows(page).at(0).title, QStringLiteral("新标题"));
        int nextId = 0;
        QCOMPARE(ChatSessionStore::load(nextId).first().title, QStringLiteral("新标题"));

        driver.then(answer(QStringLiteral("   ")));
        pickFromContextMenu(page, 2, QStringLiteral("重命名…"));
        // Shows that the second dialog really opened, so the unchanged title comes from refusing a
        // blank name and not from a menu pick that did nothing.
        QCOMPARE(driver.dialogsSeen(), 2);
        QCOMPARE(rows(page).at(0).title, QStringLiteral("新标题"));

        // Deleting another session leaves the conversation; deleting the current one empties it.
        pickFromContextMenu(page, 2, QStringLiteral("删除"));
        QCOMPARE(ids(page), QList<int>({1}));
        QCOMPARE(page.replies().size(), 1);
        QCOMPARE(savedIds(), QList<int>({1}));
        pickFromContextMenu(page, 1, QStringLiteral("删除"));
        QCOMPARE(page.sessions()->item(0)->text(), QStringLiteral("历史会话会显示在这里"));
        QCOMPARE(page.replies().size(), 0);
        QVERIFY(page.label(QStringLiteral("从右侧选择快捷诊断,或在下方直接输入问题。")));
        QVERIFY(!page.copyReply->isEnabled());
        QCOMPARE(savedIds(), QList<int>());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestAiChatSessions)
#include "tst_aichatsessions.moc"
