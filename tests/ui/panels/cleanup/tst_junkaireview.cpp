/*
 * Runs the AI review of the junk page against a local HTTP server and checks which rows are sent,
 * how the reply turns into verdicts, and what a rescan, a destroyed page or a failure does. A
 * typical test sets the server's answer, puts records straight into the model, clicks the AI
 * button and waits in the event loop until the status line reports an end. init() must first start
 * the server and then save a profile holding its address, since the page finds its endpoint
 * through the profile service. That service and its store file are shared by the whole process, so
 * they are set up again before each test.
 */
#include "ai/AiProfileService.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/LoopbackHttpServer.h"
#include "support/WidgetShot.h"
#include "ui/panels/cleanup/JunkCleanPanel.h"
#include "ui/panels/cleanup/JunkModel.h"

#include <QBrush>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QByteArray kMessagesPath = "/v1/messages";
// Written out in full so that it can be compared word for word with the "system" field sent. A
// change to the page's prompt has to be repeated here.
const QString kSystemPrompt = QStringLiteral(
    "你是 Windows 系统清理专家。用户给你一组「磁盘垃圾分类」, 逐个复核能否删除。只输出 JSON 数组, 不要任何额外文字或 markdown "
    "围栏。每个元素: {\"id\":\"原样回传\",\"verdict\":\"可删|谨慎|勿删\",\"reason\":\"≤30字中文理由\"}。判断依据: "
    "这类文件是什么、删后有无副作用(能否自动重建/重下、是否影响登录态或系统)。");
// Ends with the line break, so that cutting off this many characters leaves nothing but the JSON
// array.
const QString kUserTextStart = QStringLiteral("请复核以下分类 (JSON):\n");
// Tooltip expected on a row that was sent but got no usable verdict.
const QString kNotAnswered = QStringLiteral("AI 未返回该项结论");

// The file count is one more than the number of samples, so the two can't be mistaken for each
// other: five samples give six files.
JunkItem item(const QString& id, qint32 safety, qint64 size, const QStringList& samples)
{
    JunkItem junk;
    junk.id = id;
    junk.name = id + QStringLiteral(" 名");
    junk.description = id + QStringLiteral(" 说明");
    junk.safety = safety;
    junk.sizeBytes = size;
    junk.fileCount = int(samples.size()) + 1;
    junk.samplePaths = samples;
    return junk;
}

// A safe row first, then three caution rows.
QList<JunkItem> fixture()
{
    // The sizes cover the forms of the size text: 0, 1.5 MB, 200 MB and 2 GB. Five samples exceed
    // the three that are sent, and windows_update has none.
    return {item("user_temp", 0, 0, {"/t/1", "/t/2", "/t/3", "/t/4", "/t/5"}),
            item("prefetch", 1, 3 * MiB / 2, {"C:/Windows/Prefetch/A.pf"}), item("windows_update", 1, 200 * MiB, {}),
            item("go_cache", 1, 2048 * MiB, {"/go/a", "/go/b"})};
}

// Puts the text into the one text block of a messages reply, the place where the model's answer is
// read from.
QByteArray anthropicReply(const QString& text)
{
    return QJsonDocument(QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}})
        .toJson(QJsonDocument::Compact);
}

// Each entry is id, verdict and an optional reason. The first two are read with at() and must be
// there; value(2) yields an empty string when the reason is left out.
QString verdicts(const QList<QStringList>& entries)
{
    QJsonArray array;
    for (const QStringList& entry : entries)
        array.append(QJsonObject{{"id", entry.at(0)}, {"verdict", entry.at(1)}, {"reason", entry.value(2)}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Searches by the common start of the label, because the rest changes with the state: caution
// rows, selected row, or review running.
QPushButton* aiButton(QWidget* page)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text().startsWith(QStringLiteral("AI 复核")))
            return button;
    }
    return nullptr;
}

JunkModel* modelOf(QWidget* page)
{
    return page->findChild<JunkModel*>();
}
QLabel* statusOf(QWidget* page)
{
    return page->findChild<QLabel*>(QStringLiteral("status"));
}

QStringList reviewTexts(QWidget* page)
{
    QStringList texts;
    for (int row = 0; row < modelOf(page)->rowCount(); ++row)
        texts << modelOf(page)->index(row, JunkModel::ReviewColumn).data().toString();
    return texts;
}

// Goes by id rather than row number, so it still finds the row after the order changes. The id has
// to be in the model.
QString reviewToolTip(QWidget* page, const QString& id)
{
    return modelOf(page)->index(modelOf(page)->indexOfId(id), JunkModel::ReviewColumn).data(Qt::ToolTipRole).toString();
}

// A row without a colour of its own would come back as black, the colour of a default QBrush.
QColor reviewColor(QWidget* page, const QString& id)
{
    return modelOf(page)
        ->index(modelOf(page)->indexOfId(id), JunkModel::ReviewColumn)
        .data(Qt::ForegroundRole)
        .value<QBrush>()
        .color();
}

// The running and the refused status start differently, so neither ends a wait. The result of an
// earlier review does match, so waiting for a second one depends on the click having replaced the
// text at once.
bool reviewEnded(QWidget* page)
{
    const QString status = statusOf(page)->text();
    return status.startsWith(QStringLiteral("AI 复核完成")) || status.startsWith(QStringLiteral("AI 复核失败"));
}

} // namespace

class TestJunkAiReview : public QObject {
    Q_OBJECT

private:
    // New for each test, so the count of received requests starts at zero.
    std::unique_ptr<LoopbackHttpServer> m_server;

    // Needs a listening server, because its address is copied into the profile.
    void useProfile()
    {
        AiProfile profile;
        profile.name = QStringLiteral("test");
        profile.provider = AiProvider::Anthropic;
        profile.baseUrl = m_server->url().toString();
        profile.apiKey = QStringLiteral("sk-test");
        profile.model = QStringLiteral("model-1");
        QVERIFY(AiProfileService::instance().saveActiveProfile(profile));
    }

    // A further call changes the answer for the next review, which the picture test uses between
    // its two reviews.
    void answerWith(const QString& text) { m_server->setJson(kMessagesPath, anthropicReply(text)); }

    // The request of the one review sent: its system prompt and the array after the user text's first line.
    QJsonArray sentRequest(QString* systemPrompt = nullptr) const
    {
        // With no request, or more than one, the result is an empty array, so the comparison of
        // ids fails instead of an element being read that isn't there.
        if (m_server->requests().size() != 1)
            return {};
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().first().body).object();
        if (systemPrompt)
            *systemPrompt = body.value("system").toString();
        const QString userText = body.value("messages").toArray().first()["content"].toString();
        if (!userText.startsWith(kUserTextStart))
            return {};
        // The text after the first line goes back to UTF-8 bytes, as the parser and the comparison
        // below work on bytes.
        const QByteArray json = userText.mid(kUserTextStart.size()).toUtf8();
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        // Compact: exactly what the compact writer makes of it, no line breaks, no indentation.
        return QJsonDocument(array).toJson(QJsonDocument::Compact) == json ? array : QJsonArray{};
    }

    static QStringList idsOf(const QJsonArray& request)
    {
        QStringList ids;
        for (const QJsonValue& entry : request)
            ids << entry["id"].toString();
        return ids;
    }

private slots:
    void init()
    {
        // The store is removed first so that no profile of an earlier test is left, then the
        // server starts, and only then can the profile take its address.
        QFile::remove(AiProfileService::storePath());
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
        useProfile();
    }

    void cleanup() { m_server.reset(); }

    // Row 0 of the fixture is the safe row and row 3 is go_cache. Without a selection the three
    // caution rows go out; a selection sends that row alone, whatever its safety level.
    void choosesTheRowsAndSendsThem_data()
    {
        QTest::addColumn<int>("selectedRow"); // -1: none
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("caution rows in row order") << -1 << QStringList{"prefetch", "windows_update", "go_cache"};
        QTest::newRow("a selected safe row alone") << 0 << QStringList{"user_temp"};
        QTest::newRow("a selected caution row alone") << 3 << QStringList{"go_cache"};
    }

    // Everything up to the wait runs without returning to the event loop, so the page can't have
    // handled the reply yet and the in-flight state can be checked without a race.
    void choosesTheRowsAndSendsThem()
    {
        QFETCH(int, selectedRow);
        QFETCH(QStringList, sent);
        // An empty array is a valid reply that settles no row, which keeps this test about the
        // request.
        answerWith(QStringLiteral("[]"));
        JunkCleanPanel page;
        modelOf(&page)->setRecords(fixture());
        if (selectedRow >= 0)
            page.findChild<QTableView*>()->selectRow(selectedRow);
        aiButton(&page)->click();

        // In flight: the sent rows wait, the button is busy, a second review is refused.
        QCOMPARE(statusOf(&page)->text(), QStringLiteral("AI 复核中… (%1 项)").arg(sent.size()));
        QCOMPARE(WidgetShot::textColorOf(statusOf(&page)), QLatin1String(themeColorTextSecondary()));
        for (const QString& id : sent)
            QCOMPARE(reviewTexts(&page).at(modelOf(&page)->indexOfId(id)), QStringLiteral("复核中…"));
        QCOMPARE(aiButton(&page)->text(), QStringLiteral("AI 复核中…"));
        QVERIFY(!aiButton(&page)->isEnabled());
        // A click on a disabled button does nothing, so the slot is called by name to reach the
        // refusal.
        QVERIFY(QMetaObject::invokeMethod(&page, "onAiReview"));
        QCOMPARE(statusOf(&page)->text(), QStringLiteral("AI 复核进行中, 请稍候…"));
        // The signal is emitted by hand at the centre of row 1's first cell, which opens the
        // page's menu without a mouse. Its first action is the review, which must be disabled
        // while one is running.
        emit page.findChild<QTableView*>()->customContextMenuRequested(
            page.findChild<QTableView*>()->visualRect(modelOf(&page)->index(1, 0)).center());
        auto* menu = page.findChild<QMenu*>(QStringLiteral("junkContextMenu"));
        QVERIFY(menu && !menu->actions().at(0)->isEnabled());
        menu->close();
        // The right click selected row 1, so the selection this case began with is put back.
        page.findChild<QTableView*>()->clearSelection();
        if (selectedRow >= 0)
            page.findChild<QTableView*>()->selectRow(selectedRow);

        QVERIFY(QTest::qWaitFor([&] { return reviewEnded(&page); }, 10000));
        QString systemPrompt;
        const QJsonArray request = sentRequest(&systemPrompt);
        QCOMPARE(systemPrompt, kSystemPrompt);
        QCOMPARE(idsOf(request), sent);
        QCOMPARE(m_server->requests().size(), 1); // the refused second review sent nothing
        // The rows are looked up by the id that was sent and compared with the model's own
        // records, so the check holds for any choice of rows.
        for (const QJsonValue& entry : request) {
            const JunkItem& row = modelOf(&page)->rowAt(modelOf(&page)->indexOfId(entry["id"].toString()));
            QCOMPARE(entry["name"].toString(), row.name);
            QCOMPARE(entry["desc"].toString(), row.description);
            QCOMPARE(entry["rule"].toString(), row.safety == 0 ? QStringLiteral("安全删") : QStringLiteral("谨慎删"));
            // Six keys: id, name, desc, rule, size and samples. A seventh, such as the file count,
            // would fail here.
            QCOMPARE(entry.toObject().size(), 6);
        }
        // Zero bytes are written without decimals, and of the five sample paths only the first
        // three are sent.
        if (selectedRow == 0) {
            QCOMPARE(request.at(0)["size"].toString(), QStringLiteral("0 MB"));
            QCOMPARE(request.at(0)["samples"].toArray(), QJsonArray({"/t/1", "/t/2", "/t/3"}));
        } else if (selectedRow < 0) {
            // 3 * MiB / 2 is 1572864 bytes, written as 1.5 MB; 2048 MiB passes into GB and gets
            // two decimals. The row without samples still has the key, with an empty array, as the
            // count of six above shows.
            QCOMPARE(request.at(0)["size"].toString(), QStringLiteral("1.5 MB"));
            QCOMPARE(request.at(1)["samples"].toArray(), QJsonArray());
            QCOMPARE(request.at(2)["size"].toString(), QStringLiteral("2.00 GB"));
        }
        // A reply that settles nothing still ends as completed, with 0 of the rows sent.
        QCOMPARE(statusOf(&page)->text(), QStringLiteral("AI 复核完成 (0/%1)").arg(sent.size()));
        QVERIFY(aiButton(&page)->isEnabled());
    }

    // A lone safe row that isn't selected leaves nothing to review. The page has to say so without
    // sending a request or marking the row.
    void withoutCautionRowsOnlyAHint()
    {
        JunkCleanPanel page;
        modelOf(&page)->setRecords({fixture().at(0)});
        aiButton(&page)->click();
        QCOMPARE(statusOf(&page)->text(), QStringLiteral("没有「谨慎删」项需要复核; 想复核某项可先选中它再点"));
        // Gives the event loop time to deliver a request, had one been started, before they are
        // counted.
        QTest::qWait(50);
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(reviewTexts(&page), QStringList({"—"}));
        QCOMPARE(aiButton(&page)->text(), QStringLiteral("AI 复核谨慎项"));
    }

    void readsTheReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("texts"); // rows user_temp, prefetch, windows_update, go_cache
        QTest::addColumn<QString>("status");
        const QString all = verdicts({{"prefetch", "谨慎", "更新时重建"},
                                      {"windows_update", "勿删", "回滚需要"},
                                      {"go_cache", "可删", "自动重下"}});
        // The safe row keeps its dash because it was not sent. A sent row shows its verdict behind
        // the star, or the failure text when the reply has none for it.
        const QStringList allTexts{"—", "✦ 谨慎", "✦ 勿删", "✦ 可删"};
        const QStringList noneTexts{"—", "复核失败", "复核失败", "复核失败"};
        QTest::newRow("array in a json fence") << "```json\n" + all + "\n```" << allTexts << "AI 复核完成 (3/3)";
        QTest::newRow("prose before the array")
            << "复核结论如下:\n" + all + "\n仅供参考" << allTexts << "AI 复核完成 (3/3)";
        // The prose has a bracket of its own ahead of the array, and then nothing is read from the
        // reply, although a valid array follows.
        QTest::newRow("a bracket in the prose before it") << "[注] 结论: " + all << noneTexts << "AI 复核完成 (0/3)";
        // Valid JSON, but a single object is not taken as a list of one.
        QTest::newRow("an object instead of an array")
            << R"({"id":"prefetch","verdict":"可删","reason":"x"})" << noneTexts << "AI 复核完成 (0/3)";
        QTest::newRow("no JSON") << "抱歉, 我无法判断这些分类。" << noneTexts << "AI 复核完成 (0/3)";
        QTest::newRow("two of three answered")
            << verdicts({{"prefetch", "可删", "a"}, {"go_cache", "勿删", "b"}})
            << QStringList{"—", "✦ 可删", "复核失败", "✦ 勿删"} << "AI 复核完成 (2/3)";
        // A verdict is required and a reason is not: windows_update with an empty verdict counts
        // as unanswered, go_cache with an empty reason is accepted. That makes 2 of 3.
        QTest::newRow("an empty verdict is ignored")
            << verdicts({{"prefetch", "可删", "a"}, {"windows_update", "", "b"}, {"go_cache", "谨慎", ""}})
            << QStringList{"—", "✦ 可删", "复核失败", "✦ 谨慎"} << "AI 复核完成 (2/3)";
        // The first number counts verdicts applied and the second rows sent, so a fourth verdict
        // gives 4/3, and user_temp shows a verdict it was not asked about.
        QTest::newRow("an id that was not sent still counts")
            << verdicts({{"prefetch", "可删"}, {"windows_update", "可删"}, {"go_cache", "可删"}, {"user_temp", "可删"}})
            << QStringList{"✦ 可删", "✦ 可删", "✦ 可删", "✦ 可删"} << "AI 复核完成 (4/3)";
    }

    void readsTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, texts);
        QFETCH(QString, status);
        answerWith(reply);
        JunkCleanPanel page;
        modelOf(&page)->setRecords(fixture());
        aiButton(&page)->click();
        QVERIFY(QTest::qWaitFor([&] { return reviewEnded(&page); }, 10000));
        QCOMPARE(reviewTexts(&page), texts);
        QCOMPARE(statusOf(&page)->text(), status);
        // The success colour is expected even at 0/3: the request itself worked, and the single
        // rows tell what is unanswered.
        QCOMPARE(WidgetShot::textColorOf(statusOf(&page)), QLatin1String(themeColorSuccess()));
        // Starts at row 1 because row 0, the safe one, was never sent and so can't be marked as
        // failed.
        for (int row = 1; row < 4; ++row) {
            if (texts.at(row) == QStringLiteral("复核失败"))
                QCOMPARE(reviewToolTip(&page, modelOf(&page)->idAt(row)), kNotAnswered);
        }
        QVERIFY(aiButton(&page)->isEnabled());
        QCOMPARE(aiButton(&page)->text(), QStringLiteral("AI 复核谨慎项"));
    }

    // Verdicts are matched by id when the reply arrives, not by the row numbers at the time of the
    // click.
    void answerAfterARescanGoesToTheNewRowsById()
    {
        answerWith(verdicts({{"prefetch", "可删", "a"}, {"windows_update", "勿删", "b"}, {"go_cache", "谨慎", "c"}}));
        JunkCleanPanel page;
        modelOf(&page)->setRecords(fixture());
        aiButton(&page)->click();
        // The new scan's rows arrive before the answer: prefetch has moved, windows_update is gone.
        const QList<JunkItem> old = fixture();
        modelOf(&page)->setRecords({old.at(3), old.at(0), old.at(1)});
        // The new records carry no waiting mark, although the review is still running.
        QCOMPARE(reviewTexts(&page), QStringList({"—", "—", "—"}));
        QVERIFY(QTest::qWaitFor([&] { return reviewEnded(&page); }, 10000));
        // The rows are now go_cache, user_temp and prefetch. The verdict for windows_update finds
        // no row but is still counted in the 3/3 below.
        QCOMPARE(reviewTexts(&page), QStringList({"✦ 谨慎", "—", "✦ 可删"}));
        QCOMPARE(statusOf(&page)->text(), QStringLiteral("AI 复核完成 (3/3)"));
    }

    // The page goes before the event loop runs again, yet its request still has to reach the
    // server. The test passes if the reply then does no harm.
    void pageDestroyedBeforeTheAnswer()
    {
        answerWith(verdicts({{"prefetch", "可删"}}));
        auto page = std::make_unique<JunkCleanPanel>();
        modelOf(page.get())->setRecords(fixture());
        aiButton(page.get())->click();
        page.reset();
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 10000));
        QTest::qWait(200); // the answer arrives and finds no page
    }

    void failureMarksTheSentRows_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::addColumn<QString>("message"); // empty: whatever the service says of the answer
        QTest::newRow("no profile") << false << "请先配置 AI 模型 (打开 AI 设置)";
        QTest::newRow("server error") << true << "";
    }

    void failureMarksTheSentRows()
    {
        QFETCH(bool, profile);
        QFETCH(QString, message);
        // init() has just saved a profile, so the store is removed again to get the state without
        // one.
        if (!profile)
            QFile::remove(AiProfileService::storePath());
        m_server->setJson(kMessagesPath, R"({"error":{"message":"overloaded"}})", 529);
        JunkCleanPanel page;
        modelOf(&page)->setRecords(fixture());
        // Only prefetch is selected and sent, so the other three rows must keep their dashes after
        // the failure.
        page.findChild<QTableView*>()->selectRow(1);
        aiButton(&page)->click();
        if (!profile) {
            // Answered during the click, before any event runs.
            QCOMPARE(statusOf(&page)->text(), QStringLiteral("AI 复核失败: %1").arg(message));
            QCOMPARE(m_server->requests().size(), 0);
        }
        QVERIFY(QTest::qWaitFor([&] { return reviewEnded(&page); }, 10000));
        const QString status = statusOf(&page)->text();
        QVERIFY2(status.startsWith(QStringLiteral("AI 复核失败: ")), qPrintable(status));
        // What follows the prefix is the reason. With no exact text to expect, it must at least
        // not be empty, and below it has to equal the row's tooltip.
        const QString shown = status.mid(QStringLiteral("AI 复核失败: ").size());
        QVERIFY(!shown.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(shown, message);
        QCOMPARE(WidgetShot::textColorOf(statusOf(&page)), QLatin1String(themeColorDanger()));
        QCOMPARE(reviewTexts(&page), QStringList({"—", "复核失败", "—", "—"}));
        QCOMPARE(reviewToolTip(&page, QStringLiteral("prefetch")), shown);
        QVERIFY(aiButton(&page)->isEnabled());
        // The row is still selected, so the label is the one for a selection, not the one for
        // caution rows.
        QCOMPARE(aiButton(&page)->text(), QStringLiteral("AI 复核选中"));
    }

    // Drawn on Xvfb (tst_junkaireview_xvfb) for a person to look at; offscreen it only checks the colours.
    void reviewedColumnInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            WidgetShot::useTheme(mode);
            JunkCleanPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            modelOf(&page)->setRecords(fixture());
            // No verdict for go_cache, so that the picture also has a failed row.
            answerWith(verdicts({{"prefetch", "谨慎", "更新时会重建"}, {"windows_update", "勿删", "回滚补丁需要"}}));
            aiButton(&page)->click();
            QVERIFY(QTest::qWaitFor([&] { return reviewEnded(&page); }, 10000));

            // A second review of row 0 alone. The results of the first have to stay on the other
            // rows, which the four texts below confirm.
            answerWith("```json\n" + verdicts({{"user_temp", "可删", "临时文件"}}) + "\n```");
            page.findChild<QTableView*>()->selectRow(0);
            aiButton(&page)->click();
            QVERIFY(QTest::qWaitFor([&] { return reviewEnded(&page); }, 10000));
            QCOMPARE(reviewTexts(&page), QStringList({"✦ 可删", "✦ 谨慎", "✦ 勿删", "复核失败"}));
            QCOMPARE(reviewToolTip(&page, QStringLiteral("user_temp")), QStringLiteral("AI 复核: 可删 — 临时文件"));
            // The theme colours are asked for after the theme was set, so each pass compares with
            // its own palette: deletable is success, caution is warning, keep is danger.
            QCOMPARE(reviewColor(&page, QStringLiteral("user_temp")), QColor(themeColorSuccess()));
            QCOMPARE(reviewColor(&page, QStringLiteral("prefetch")), QColor(themeColorWarning()));
            QCOMPARE(reviewColor(&page, QStringLiteral("windows_update")), QColor(themeColorDanger()));
            QCOMPARE(statusOf(&page)->text(), QStringLiteral("AI 复核完成 (1/1)"));
            // Takes the selection highlight off row 0, so that its verdict colour can be seen in
            // the picture.
            page.findChild<QTableView*>()->clearSelection();
            QCoreApplication::processEvents();
            const QString path = WidgetShot::save(&page, QStringLiteral("junk-ai-review-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
        WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestJunkAiReview)
#include "tst_junkaireview.moc"
