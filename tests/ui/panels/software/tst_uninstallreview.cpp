/*
 * Runs the uninstall page's AI review end to end: a FakePlatform supplies the program list, a
 * loopback HTTP server plays the chat provider, and the checks read the review column, the status
 * line and the review button. Apart from the case without a usable profile, a test first saves a
 * profile that points at the server, then builds the page, waits for its listing, registers a
 * reply and only then starts the review. Clicking changes rows, status and button at once, while
 * the answer needs the event loop, so plain compares cover the in-flight state and QTRY macros the
 * end state. The server outlives the single test, so request counts are compared with a number
 * taken beforehand.
 */
#include "../../../ai/ProfileStoreFixture.h"
#include "SoftwarePageDriver.h"
#include "ai/AiProfileService.h"
#include "ai/AiProtocol.h"
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/LoopbackHttpServer.h"
#include "ui/panels/software/UninstallPanel.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

using namespace tamberlode;
using test::FakePlatform;
using test::LoopbackHttpServer;
using namespace tamberlode::test;

namespace {

// Replies are registered under exactly this path, so it must stay the one to which an OpenAI
// compatible profile posts its chat requests.
const QByteArray kChatPath = "/v1/chat/completions";
// The quote and the line break both need escaping in JSON, so a prompt put together by plain
// string joining would not parse back to this name.
const QString kQuotedName = QStringLiteral("Say \"Hi\"\nNow");
// Compared as a whole with the prompt that was sent, so a change of wording or punctuation in the
// page has to be made here too. It fixes the contract that the replies below rely on: an array of
// objects with id, verdict and reason.
const QString kSystemPrompt =
    QStringLiteral("你是 Windows 软件管理专家。用户给你一组「已安装软件」, 逐个判断是否建议卸载。只输出 JSON 数组, "
                   "不要任何额外文字或 markdown 围栏。每个元素: {\"id\":\"原样回传\",\"verdict\":\"可卸|谨慎|勿动\","
                   "\"reason\":\"≤30字中文理由\"}。判断依据: 这是什么软件、是否常用/捆绑/广告/冗余、卸载是否安全、"
                   "是否系统或运行库依赖(勿动)。");

// Three 谨慎 programs in model order (one without key name, one without size, one whose name
// holds a quote and a line break), one 可卸载 and one hidden system runtime.
QList<UninstallEntry> fixture()
{
    // Sizes are in KB: 51200 / 1024 is shown as 50.0 MB, 1048576 / 1024 / 1024 as 1.00 GB, and 0
    // as a dash. The position matters as well, since tests take Golden Editor with at(1) and drop
    // Photo Viewer with mid(1).
    return {
        program("Photo Viewer", "", UninstallMachine64, 51200, "pv.exe"),
        program("Golden Editor", "{GOLDEN}", UninstallMachine64, 2097152, "ge.exe", "Golden Soft"),
        program("Store Notes", "StoreNotes", UninstallUser, 0, ""),
        program(kQuotedName, "{QUOTE}", UninstallMachine32, 1048576, "q.exe", "Pub \\ \"Ltd\"", "1.0",
                "C:\\Program Files\\Q"),
        program("VC++ Runtime", "{VC}", UninstallMachine64, 100, "vc.exe", "Microsoft"),
    };
}

const QStringList kCautionIds{"Photo Viewer", "StoreNotes", "{QUOTE}"};

QString status(UninstallPanel& page)
{
    return text(page, "uninstall-status");
}

QPushButton* aiButton(UninstallPanel& page)
{
    return part<QPushButton>(page, "uninstall-ai-review");
}

// The review cell of the program with this name: its text and its tooltip.
QPair<QString, QString> review(UninstallPanel& page, const QString& name)
{
    const int row = rowOf(page, name);
    // A program that is filtered out or no longer listed gets a text of its own, so a test can
    // expect its absence and cannot confuse it with an unreviewed row, which shows a dash.
    if (row < 0)
        return {QStringLiteral("(not shown)"), {}};
    const QModelIndex cell = table(page)->model()->index(row, 5);
    return {cell.data().toString(), cell.data(Qt::ToolTipRole).toString()};
}

QStringList reviewTexts(UninstallPanel& page, const QStringList& names)
{
    QStringList texts;
    for (const QString& name : names)
        texts.append(review(page, name).first);
    return texts;
}

// Fixes the order in which reviewTexts() reports the cells, and with it the order of the expected
// lists in the tests.
const QStringList kCautionNames{"Photo Viewer", "Store Notes", kQuotedName};

// The page starts with system components hidden, and the VC++ Runtime row can be found only after
// this box is cleared.
void showEverything(UninstallPanel& page)
{
    part<QCheckBox>(page, "uninstall-hide-system")->setChecked(false);
}

// Wraps the model's answer in the smallest chat completion body, choices[0].message.content. The
// text goes in as a JSON string, so it may itself be JSON, fenced or broken without damaging the
// envelope.
QByteArray openAiReply(const QString& text)
{
    return QJsonDocument(QJsonObject{{"choices",
                                      QJsonArray{QJsonObject{
                                          {"message", QJsonObject{{"role", "assistant"}, {"content", text}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// The system prompt and the user text of the one chat request the server received.
QPair<QString, QString> sentPrompts(const LoopbackHttpServer& server)
{
    // Takes the newest request, because the server also holds those of earlier tests. last() needs
    // a non-empty list, so call this only after waiting for the review to end.
    const QJsonArray messages = QJsonDocument::fromJson(server.requests().last().body).object()["messages"].toArray();
    QString system;
    QString user;
    for (const QJsonValue& message : messages) {
        if (message["role"] == QStringLiteral("system"))
            system = message["content"].toString();
        if (message["role"] == QStringLiteral("user"))
            user = message["content"].toString();
    }
    return {system, user};
}

} // namespace

// Qt Test runs all slots on one object, so the server is shared between the cases, while the
// profile store is wiped before each of them by init().
class TestUninstallReview : public QObject {
    Q_OBJECT

private:
    LoopbackHttpServer m_server;

    // Makes the loopback server the active AI provider. Key and model must both be non-empty,
    // otherwise the review would fail within the click and send no request.
    void useServer()
    {
        test::removeStoreFiles();
        AiProfile profile;
        profile.name = QStringLiteral("loopback");
        profile.provider = AiProvider::OpenAiCompatible;
        profile.baseUrl = m_server.url().toString();
        profile.apiKey = QStringLiteral("sk-test");
        profile.model = QStringLiteral("model-1");
        QVERIFY(AiProfileService::instance().saveActiveProfile(profile));
    }

    // Starts the review of the 谨慎 rows with `reply` as the provider's answer and waits for it.
    void reviewCaution(UninstallPanel& page, const QString& reply)
    {
        // The reply has to be in place before the click, which may send the request right away.
        m_server.setJson(kChatPath, openAiReply(reply));
        const int before = int(m_server.requests().size());
        aiButton(page)->click();
        // The first wait proves that exactly one request went out for all rows together. The
        // second one waits for the result: the button is disabled within the click, so finding it
        // enabled means the review has ended.
        QTRY_COMPARE(m_server.requests().size(), before + 1);
        QTRY_VERIFY(aiButton(page)->isEnabled());
    }

private slots:
    // Runs before each data row as well, so a profile saved by one case cannot turn the "no
    // profile" row into a real request.
    void init() { test::removeStoreFiles(); }

    void withoutAUsableProfileTheRowsFailWithinTheClick_data()
    {
        QTest::addColumn<bool>("blankKey");
        QTest::addColumn<QString>("message");
        QTest::newRow("no profile") << false << "请先配置 AI 模型 (打开 AI 设置)";
        QTest::newRow("blank key") << true << "AI 配置不完整 (API Key 或 Model 缺失)";
    }

    // Both failures are found before anything is sent, so the result is compared directly after
    // the click, without waiting.
    void withoutAUsableProfileTheRowsFailWithinTheClick()
    {
        QFETCH(bool, blankKey);
        QFETCH(QString, message);
        // Writes the store file by hand to get a profile with an empty key. The block ends the
        // life of the QFile, which flushes and closes it before the page reads the store.
        if (blankKey) {
            QVERIFY(QDir().mkpath(AiProfileService::sharedDir()));
            QFile store(AiProfileService::storePath());
            QVERIFY(store.open(QIODevice::WriteOnly));
            store.write(test::storeJson("p1", {test::profileJson("p1", "blank", "", "model-1", "openai")}));
        }
        // Nothing hands the platform to the page, so it has to exist before the page asks for the
        // list and has to outlive it; the order of the two declarations ensures both.
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        // The 谨慎 rows are taken from the model, also while the search hides them.
        part<QLineEdit>(page, "uninstall-search")->setText(QStringLiteral("Golden"));
        aiButton(page)->click();
        QCOMPARE(status(page), QStringLiteral("AI 复核失败: %1").arg(message));
        QVERIFY(colored(page, "uninstall-status", themeColorDanger()));
        // The rows must be visible again before review() can read their cells.
        part<QLineEdit>(page, "uninstall-search")->clear();
        for (const QString& name : kCautionNames)
            QCOMPARE(review(page, name), qMakePair(QStringLiteral("复核失败"), message));
        // Only requested rows are marked as failed; a program with another advice keeps its dash.
        QCOMPARE(review(page, "Golden Editor").first, QStringLiteral("—"));
        QVERIFY(aiButton(page)->isEnabled());
        QCOMPARE(aiButton(page)->text(), QStringLiteral("AI 复核谨慎项"));
    }

    void requestCarriesThePromptAndTheProgramsAsJson()
    {
        useServer();
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        // An empty array is a valid answer without verdicts, enough here because this test looks
        // at the request and the in-flight state.
        m_server.setJson(kChatPath, openAiReply(QStringLiteral("[]")));
        aiButton(page)->click();
        // In flight: the rows wait, the button and the menu item are off.
        QCOMPARE(reviewTexts(page, kCautionNames), QStringList({"复核中…", "复核中…", "复核中…"}));
        QCOMPARE(status(page), QStringLiteral("AI 复核中… (3 项)"));
        QVERIFY(colored(page, "uninstall-status", themeColorTextSecondary()));
        QVERIFY(!aiButton(page)->isEnabled());
        QCOMPARE(aiButton(page)->text(), QStringLiteral("AI 复核中…"));
        page.resize(1100, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The suffix in the first entry marks it as disabled. The follow-up question in the chat
        // stays available during a review.
        QCOMPARE(contextMenuAt(page, centreOfRow(page, rowOf(page, "Golden Editor"))),
                 QStringList({"AI 复核此项 (禁用)", "在 AI 对话中追问…"}));
        QTRY_VERIFY(aiButton(page)->isEnabled());

        const auto [system, user] = sentPrompts(m_server);
        QCOMPARE(system, kSystemPrompt);
        // The lead ends with a line break, and everything after it must be JSON alone, since the
        // rest is parsed as one document.
        const QString lead = QStringLiteral("请逐个判断以下软件 (JSON):\n");
        QVERIFY(user.startsWith(lead));
        QJsonParseError error;
        const QJsonDocument sent = QJsonDocument::fromJson(user.mid(lead.size()).toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // A program without a key name is identified by its display name, as with Photo Viewer.
        // Golden Editor and the hidden runtime are absent because the button without a selection
        // sends only the 谨慎 rows.
        const QJsonArray expected{
            QJsonObject{{"id", "Photo Viewer"},
                        {"name", "Photo Viewer"},
                        {"version", ""},
                        {"publisher", ""},
                        {"size", "50.0 MB"},
                        {"location", ""}},
            QJsonObject{{"id", "StoreNotes"},
                        {"name", "Store Notes"},
                        {"version", ""},
                        {"publisher", ""},
                        {"size", "—"},
                        {"location", ""}},
            QJsonObject{{"id", "{QUOTE}"},
                        {"name", kQuotedName},
                        {"version", "1.0"},
                        {"publisher", "Pub \\ \"Ltd\""},
                        {"size", "1.00 GB"},
                        {"location", "C:\\Program Files\\Q"}},
        };
        QCOMPARE(sent.array(), expected);
        // Compact, members in the writer's order.
        QVERIFY(user.mid(lead.size())
                    .startsWith(QStringLiteral(
                        "[{\"id\":\"Photo Viewer\",\"location\":\"\",\"name\":\"Photo Viewer\",\"publisher\":\"\","
                        "\"size\":\"50.0 MB\",\"version\":\"\"},")));
    }

    // The three texts follow kCautionNames. In the status the second number is the count of
    // requested programs, the first the count of different ids with a usable verdict.
    void replyIsMatchedBackById_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("done");
        QTest::newRow("one of three in a code fence")
            << "```json\n[{\"id\":\"StoreNotes\",\"verdict\":\"可卸\",\"reason\":\"商店应用\"}]\n```"
            << QStringList{"复核失败", "✦ 可卸", "复核失败"} << "AI 复核完成 (1/3)";
        // The later entry for an id replaces the earlier one and the pair counts once: two objects
        // for {QUOTE} give 勿动 and 1/3.
        QTest::newRow("after a sentence, duplicated id")
            << "结论如下: [{\"id\":\"{QUOTE}\",\"verdict\":\"可卸\"},{\"id\":\"{QUOTE}\",\"verdict\":\"勿动\","
               "\"reason\":\"r\"}] 完毕"
            << QStringList{"复核失败", "复核失败", "✦ 勿动"} << "AI 复核完成 (1/3)";
        // A verdict must be a non-empty string. The number 7 is no string, so it is treated like a
        // missing verdict, and the bare 3 is skipped without spoiling the rest of the array.
        QTest::newRow("empty or missing verdicts, non-objects")
            << "[{\"id\":\"Photo Viewer\",\"verdict\":\"\"},{\"id\":\"StoreNotes\"},3,{\"id\":\"{QUOTE}\","
               "\"verdict\":7}]"
            << QStringList{"复核失败", "复核失败", "复核失败"} << "AI 复核完成 (0/3)";
        QTest::newRow("not an array") << "{\"id\":\"StoreNotes\",\"verdict\":\"可卸\"}"
                                      << QStringList{"复核失败", "复核失败", "复核失败"} << "AI 复核完成 (0/3)";
        // Each array would be valid alone, but the span from the first bracket to the last is not
        // JSON, and no verdict is taken from either.
        QTest::newRow("two arrays with text between")
            << "[{\"id\":\"StoreNotes\",\"verdict\":\"可卸\"}] and [{\"id\":\"Photo Viewer\",\"verdict\":\"可卸\"}]"
            << QStringList{"复核失败", "复核失败", "复核失败"} << "AI 复核完成 (0/3)";
        // {GOLDEN} was not requested but raises the first number: its verdict and that of Photo
        // Viewer make 2, against 3 requested programs.
        QTest::newRow("an id not asked for counts too")
            << "[{\"id\":\"{GOLDEN}\",\"verdict\":\"勿动\"},{\"id\":\"Photo Viewer\",\"verdict\":\"谨慎\"}]"
            << QStringList{"✦ 谨慎", "复核失败", "复核失败"} << "AI 复核完成 (2/3)";
    }

    void replyIsMatchedBackById()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, texts);
        QFETCH(QString, done);
        useServer();
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        reviewCaution(page, reply);
        QCOMPARE(reviewTexts(page, kCautionNames), texts);
        for (const QString& name : kCautionNames) {
            // Rows left out of an answer get a tooltip of their own, different from the message
            // shown when the whole request fails.
            if (review(page, name).first == QStringLiteral("复核失败"))
                QCOMPARE(review(page, name).second, QStringLiteral("AI 未返回该项结论"));
        }
        QCOMPARE(status(page), done);
        // An answer that arrived counts as success even at 0/3; the danger colour is kept for
        // requests that failed as a whole.
        QVERIFY(colored(page, "uninstall-status", themeColorSuccess()));
        QCOMPARE(aiButton(page)->text(), QStringLiteral("AI 复核谨慎项"));
    }

    void httpErrorFailsEveryRequestedRow()
    {
        useServer();
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        const QByteArray body = R"({"error":{"message":"quota exceeded"}})";
        m_server.setJson(kChatPath, body, 429);
        aiButton(page)->click();
        QTRY_VERIFY(aiButton(page)->isEnabled());
        // The expected text comes from the same function that words HTTP errors, so this test
        // checks that the message reaches the status line and the tooltips, not how it is phrased.
        const QString message = AiProtocol::httpErrorText(429, QString::fromUtf8(body));
        QCOMPARE(status(page), QStringLiteral("AI 复核失败: %1").arg(message));
        QVERIFY(colored(page, "uninstall-status", themeColorDanger()));
        for (const QString& name : kCautionNames)
            QCOMPARE(review(page, name), qMakePair(QStringLiteral("复核失败"), message));
    }

    void selectedProgramIsReviewedAloneWhateverItsAdvice()
    {
        useServer();
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        page.resize(1100, 720);
        // The context menu is opened at a row's position, which needs a page that is laid out and
        // on screen.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(waitForListing(page));
        showEverything(page);
        m_server.setJson(kChatPath, openAiReply(QStringLiteral("[{\"id\":\"{VC}\",\"verdict\":\"勿动\"}]")));
        QCOMPARE(contextMenuAt(page, centreOfRow(page, rowOf(page, "VC++ Runtime")), "AI 复核此项"),
                 QStringList({"AI 复核此项", "在 AI 对话中追问…"}));
        QTRY_COMPARE(status(page), QStringLiteral("AI 复核完成 (1/1)"));
        // The reply has no reason, so the tooltip holds the verdict alone.
        QCOMPARE(review(page, "VC++ Runtime"), qMakePair(QStringLiteral("✦ 勿动"), QStringLiteral("AI 复核: 勿动")));
        const QString user = sentPrompts(m_server).second;
        QVERIFY(user.contains(QStringLiteral("\"id\":\"{VC}\"")));
        // section() from field 1 drops the lead line and leaves the JSON array, which must hold
        // just the chosen program.
        QCOMPARE(QJsonDocument::fromJson(user.section('\n', 1).toUtf8()).array().size(), 1);

        // With the selection on a program the button reviews that one too.
        QCOMPARE(aiButton(page)->text(), QStringLiteral("AI 复核选中"));
        m_server.setJson(kChatPath, openAiReply(QStringLiteral("[{\"id\":\"{GOLDEN}\",\"verdict\":\"可卸\"}]")));
        table(page)->selectRow(0); // the largest: Golden Editor
        aiButton(page)->click();
        // This is the same text the first review ended with. The click replaces the status line at
        // once, so the wait cannot be met by the old one.
        QTRY_COMPARE(status(page), QStringLiteral("AI 复核完成 (1/1)"));
        QCOMPARE(review(page, "Golden Editor").first, QStringLiteral("✦ 可卸"));
    }

    void nothingToReviewSendsNothing()
    {
        useServer();
        FakePlatform platform;
        // Golden Editor alone gives a list without any 谨慎 row, and nothing is selected.
        platform.uninstallEntries = {fixture().at(1)};
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        const int before = int(m_server.requests().size());
        aiButton(page)->click();
        QCOMPARE(status(page), QStringLiteral("没有「谨慎」项需要复核; 想复核某项可先选中它再点"));
        QVERIFY(colored(page, "uninstall-status", themeColorTextSecondary()));
        // Gives a request sent by mistake the time to reach the server before the count is
        // compared.
        QTest::qWait(100);
        QCOMPARE(m_server.requests().size(), before);
    }

    void refreshDuringTheReviewMatchesTheNewRows()
    {
        useServer();
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        m_server.setJson(kChatPath,
                         openAiReply(QStringLiteral("[{\"id\":\"StoreNotes\",\"verdict\":\"可卸\"},"
                                                    "{\"id\":\"Photo Viewer\",\"verdict\":\"谨慎\"}]")));
        aiButton(page)->click();
        // The list changes before the answer comes: Photo Viewer is gone.
        platform.uninstallEntries = fixture().mid(1);
        part<QPushButton>(page, "uninstall-refresh")->click();
        // The new rows start with a dash instead of the waiting text, because the review state
        // belonged to the replaced rows.
        QCOMPARE(reviewTexts(page, kCautionNames), QStringList({"(not shown)", "—", "—"}));
        // Counted against the request, not the present list: the answer has two verdicts for three
        // requested programs, although one of them has no row any more. {QUOTE} was requested and
        // got no verdict, so its new row is marked as failed.
        QTRY_COMPARE(status(page), QStringLiteral("AI 复核完成 (2/3)"));
        QCOMPARE(reviewTexts(page, kCautionNames), QStringList({"(not shown)", "✦ 可卸", "复核失败"}));
    }

    void pageDestroyedDuringTheReviewIsLeftAlone()
    {
        useServer();
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        const int before = int(m_server.requests().size());
        m_server.setJson(kChatPath, openAiReply(QStringLiteral("[{\"id\":\"StoreNotes\",\"verdict\":\"可卸\"}]")));
        {
            // The inner block destroys the page while its request is under way; platform and
            // server stay alive around it.
            UninstallPanel page;
            QVERIFY(waitForListing(page));
            aiButton(page)->click();
            QVERIFY(!aiButton(page)->isEnabled());
        }
        // The request still arrives after the page is gone. There is no result to compare, so the
        // test passes if handling the reply does no harm.
        QTRY_COMPARE(m_server.requests().size(), before + 1);
        QTest::qWait(200); // the reply's callback runs and finds no page
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc file has to be included
// here, after the declaration.
TAMBERLODE_GUI_TEST_MAIN(TestUninstallReview)
#include "tst_uninstallreview.moc"
