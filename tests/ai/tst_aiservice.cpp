/*
 * Drives the AI service end to end against HTTP servers on the local machine and checks what goes
 * out on the wire and what comes back to the caller. A test usually scripts a server's answers,
 * saves an active profile whose base URL points at that server, and then sends through chat(),
 * which reports by signals, or ask(), which reports by callbacks. The signals are collected as an
 * ordered list of strings and the callbacks as two lists, so one exact comparison catches wrong,
 * extra and misordered outcomes alike. The profile store is shared by all tests and is wiped
 * before each one, and a profile has to be saved before the send that should use it.
 */
#include "ProfileStoreFixture.h"
#include "ai/AiProfileService.h"
#include "ai/AiProtocol.h"
#include "ai/AiService.h"
#include "support/FileTree.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestMain.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>

using namespace tamberlode;
using namespace tamberlode::test;

// QTest's addColumn() and QFETCH carry values through QVariant, so both enums need a metatype. The
// macro has to stand at global scope, hence the fully qualified names ahead of the anonymous
// namespace.
Q_DECLARE_METATYPE(tamberlode::AiProvider)
Q_DECLARE_METATYPE(tamberlode::test::LoopbackHttpServer::KeepAlive)

namespace {

// Each path serves twice: as the route the server answers on and as the request target the service
// is expected to produce.
const QByteArray kAnthropicPath = "/v1/messages";
const QByteArray kOpenAiPath = "/v1/chat/completions";
// The two answers have each provider's own shape but both parse to "ok", so tests can expect
// "reply:ok" whichever provider is in use.
const QByteArray kAnthropicOk = R"({"content":[{"type":"text","text":"ok"}]})";
const QByteArray kOpenAiOk = R"({"choices":[{"message":{"role":"assistant","content":"ok"}}]})";
// chat() gives this text for every unusable profile, ask() only when there is no profile at all;
// withoutAUsableProfileNothingIsSent pins that difference.
const QString kNoProfile = QStringLiteral("请先配置 AI 模型 (打开 AI 设置)");

// Every chat signal in the order it came, an outcome marked when it came while still busy.
class ChatLog : public QObject {
public:
    // `this` is the context object, so the connections end with the log. The lambdas also hold the
    // service by reference, which is sound because only the service's own signals run them.
    // Connecting to lambdas needs no Q_OBJECT here.
    explicit ChatLog(AiService& service)
    {
        connect(&service, &AiService::requestStarted, this, [this] { events << "started"; });
        // The slot runs inside the emit, as both objects live in one thread, so isBusy() is read
        // at the very moment the outcome is announced. The service has to be idle by then: a reply
        // while still busy is logged as "reply:ok (busy)" and no longer equals the expected
        // "reply:ok".
        connect(&service, &AiService::chatReply, this, [this, &service](const QString& text) {
            events << "reply:" + text + (service.isBusy() ? " (busy)" : "");
        });
        connect(&service, &AiService::chatFailed, this, [this, &service](const QString& reason) {
            events << "failed:" + reason + (service.isBusy() ? " (busy)" : "");
        });
        connect(&service, &AiService::requestFinished, this, [this] { events << "finished"; });
    }

    // Stays true once the event is in the list, so a test that sends several chats through one log
    // must clear `events` before each. A chat refused for want of a profile emits no "finished",
    // and waiting on this would time out.
    bool finished() const { return events.contains("finished"); }

    QStringList events;
};

// What one ask() call handed to its callbacks.
struct AskResult {
    QStringList replies;
    QStringList errors;
    // Counts both kinds of callback, so waiting for 1 ends on success or failure alike, and a
    // value of 2 would show that one question was answered twice.
    int calls() const { return int(replies.size() + errors.size()); }
};

// The callbacks keep `result` by reference, so the AskResult has to live until one of them has run
// or the service is gone.
void ask(AiService& service, AskResult& result, const QString& prompt = QStringLiteral("q"),
         const QString& systemPrompt = {})
{
    service.ask(
        prompt, [&result](const QString& text) { result.replies << text; },
        [&result](const QString& text) { result.errors << text; }, systemPrompt);
}

QString origin(const LoopbackHttpServer& server)
{
    return server.url().toString();
}

} // namespace

// QTest runs each private slot as a test, feeds it row by row from the slot of the same name
// ending in _data, and calls init() before every row. The helpers sit outside the slots section so
// that they are not run as tests.
class TestAiService : public QObject {
    Q_OBJECT

private:
    FileTree m_files;

    static void useProfile(AiProvider provider, const QString& baseUrl, const QString& key = QStringLiteral("sk-test"))
    {
        // Starting from an empty store leaves exactly one profile, also when a test calls this a
        // second time to switch providers halfway through.
        removeStoreFiles();
        AiProfile profile;
        profile.name = QStringLiteral("test");
        profile.provider = provider;
        profile.baseUrl = baseUrl;
        profile.apiKey = key;
        profile.model = QStringLiteral("model-1");
        QVERIFY(AiProfileService::instance().saveActiveProfile(profile));
    }

    static QByteArray pathOf(AiProvider provider)
    {
        return provider == AiProvider::Anthropic ? kAnthropicPath : kOpenAiPath;
    }

    // The network layer's own text for what the server does to the request.
    static QString networkErrorText(const QUrl& url)
    {
        // Asking Qt itself for the wording keeps the expectation right across Qt versions and
        // translations. This costs the server one extra request, so a scripted failure must stand
        // for more than one request when this is used.
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("{}")));
        // Attaching the spy after post() loses nothing, because finished() is delivered through
        // the event loop, which first runs in wait(). A timeout yields an empty string, so the
        // caller has to check for that before using the text as an expectation.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        return finished.wait() ? reply->errorString() : QString();
    }

    // The chat events of one question to `server` under an Anthropic profile.
    static QStringList chatOnce(const LoopbackHttpServer& server)
    {
        useProfile(AiProvider::Anthropic, origin(server));
        AiService service;
        ChatLog log(service);
        service.chat("q", {}, {});
        // QTRY_VERIFY returns without a value on failure and so cannot be used in a function that
        // returns a list. A timeout gives an empty list instead, which fails the caller's
        // comparison.
        if (!QTest::qWaitFor([&log] { return log.finished(); }))
            return {};
        return log.events;
    }

    // A connection closed unanswered once the request has arrived.
    static LoopbackHttpServer::Response cutConnection(bool reset)
    {
        LoopbackHttpServer::Response cut;
        cut.hangUp = true;
        cut.reset = reset;
        return cut;
    }

    // With the active profile as it is, a chat and then a one-shot question both fail with `text`.
    static void expectChatAndAskToFail(const QString& text)
    {
        // The caller sets up the server and the profile first. Both questions go through one
        // service, so the second also shows that a failed chat leaves it usable. Each call puts
        // two questions to the server, which is why callers that count requests expect twice the
        // number for one question.
        AiService service;
        ChatLog log(service);
        service.chat("q", {}, {});
        QTRY_VERIFY(log.finished());
        // The exact list also rules out a " (busy)" mark, a second failure and a "finished" that
        // comes before the outcome.
        QCOMPARE(log.events, QStringList({"started", "failed:" + text, "finished"}));
        AskResult result;
        ask(service, result);
        QTRY_COMPARE(result.calls(), 1);
        QCOMPARE(result.errors, QStringList({text}));
    }

private slots:
    // Runs before every data row too, so no row sees a profile left by the one before.
    void init() { removeStoreFiles(); }

    void requestsFollowTheProtocol_data()
    {
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<QString>("base"); // %1: the stand-in's origin
        QTest::addColumn<QString>("systemPrompt");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QJsonObject>("body");
        // A and B are the history and C is the new prompt, so the expected arrays also pin the
        // order: history first, the prompt last.
        const QJsonObject a{{"role", "user"}, {"content", "A"}};
        const QJsonObject b{{"role", "assistant"}, {"content", "B"}};
        const QJsonObject c{{"role", "user"}, {"content", "C"}};
        // Only the OpenAI-compatible rows use this: there the system prompt is the first message,
        // while the Anthropic body carries it in a top-level "system" field and leaves the
        // messages alone.
        const QJsonObject s{{"role", "system"}, {"content", "S"}};
        const auto anthropic = AiProvider::Anthropic;
        const auto openAi = AiProvider::OpenAiCompatible;
        // The whole body is compared, so an empty system prompt must leave out the "system" key
        // altogether; sending it as an empty string would fail this row.
        QTest::newRow("anthropic") << anthropic << "%1"
                                   << "" << kAnthropicPath
                                   << QJsonObject{{"model", "model-1"},
                                                  {"max_tokens", 4096},
                                                  {"messages", QJsonArray{a, b, c}}};
        QTest::newRow("anthropic with system prompt")
            << anthropic << "%1"
            << "S" << kAnthropicPath
            << QJsonObject{
                   {"model", "model-1"}, {"max_tokens", 4096}, {"system", "S"}, {"messages", QJsonArray{a, b, c}}};
        QTest::newRow("openai-compatible")
            << openAi << "%1"
            << "" << kOpenAiPath << QJsonObject{{"model", "model-1"}, {"messages", QJsonArray{a, b, c}}};
        QTest::newRow("openai-compatible with system prompt")
            << openAi << "%1"
            << "S" << kOpenAiPath << QJsonObject{{"model", "model-1"}, {"messages", QJsonArray{s, a, b, c}}};
        // Spaces and a tab around the base must be gone before the path is appended, or the URL
        // would not reach the server.
        QTest::newRow("base trimmed") << anthropic << "  %1 \t"
                                      << "" << kAnthropicPath
                                      << QJsonObject{{"model", "model-1"},
                                                     {"max_tokens", 4096},
                                                     {"messages", QJsonArray{a, b, c}}};
    }

    void requestsFollowTheProtocol()
    {
        QFETCH(AiProvider, provider);
        QFETCH(QString, base);
        QFETCH(QString, systemPrompt);
        QFETCH(QByteArray, target);
        QFETCH(QJsonObject, body);
        LoopbackHttpServer server;
        server.setJson(target, provider == AiProvider::Anthropic ? kAnthropicOk : kOpenAiOk);
        // The server's origin is known only once it runs, so the row holds a pattern and the
        // address is filled in here.
        useProfile(provider, base.arg(origin(server)));
        AiService service;
        ChatLog log(service);
        service.chat("C", {{"user", "A"}, {"assistant", "B"}}, systemPrompt);
        QTRY_VERIFY(log.finished());
        QCOMPARE(log.events, QStringList({"started", "reply:ok", "finished"}));

        QCOMPARE(server.requests().size(), 1);
        const LoopbackHttpServer::Request request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, target);
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        if (provider == AiProvider::Anthropic) {
            QCOMPARE(request.headers.value("x-api-key"), QByteArray("sk-test"));
            QCOMPARE(request.headers.value("anthropic-version"), QByteArray("2023-06-01"));
            // The key belongs in one header only; each branch also checks that the other
            // provider's header is absent.
            QVERIFY(!request.headers.contains("authorization"));
        } else {
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-test"));
            QVERIFY(!request.headers.contains("x-api-key"));
        }
        // JSON escapes line breaks inside strings, so a raw newline byte could only come from
        // indented output. This pins the compact form.
        QVERIFY(!request.body.contains('\n'));
        // Comparing parsed objects ignores the order of keys but not the order of the messages
        // array.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), body);
    }

    // Qt collapses a doubled slash on the wire, so the URL itself is checked here.
    void requestUrlComesFromTheBase_data()
    {
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        // A base of nothing but whitespace counts as empty, and each provider then falls back to
        // its own public endpoint.
        QTest::newRow("blank anthropic") << AiProvider::Anthropic << "  "
                                         << "https://api.anthropic.com/v1/messages";
        QTest::newRow("blank openai-compatible") << AiProvider::OpenAiCompatible << ""
                                                 << "https://api.openai.com/v1/chat/completions";
        QTest::newRow("trailing slash") << AiProvider::Anthropic << " https://llm.example/ "
                                        << "https://llm.example//v1/messages";
        QTest::newRow("path kept") << AiProvider::OpenAiCompatible << "https://llm.example/api"
                                   << "https://llm.example/api/v1/chat/completions";
    }

    void requestUrlComesFromTheBase()
    {
        QFETCH(AiProvider, provider);
        QFETCH(QString, base);
        QFETCH(QString, url);
        AiProfile profile;
        profile.provider = provider;
        profile.baseUrl = base;
        // build() only assembles the request; nothing is sent, so the rows may use hosts that do
        // not exist.
        const QNetworkRequest request = AiProtocol::build(profile, "x", {}, {}).request;
        QCOMPARE(request.url().toString(), url);
        // In milliseconds: Qt aborts the transfer when no bytes move for one minute.
        QCOMPARE(request.transferTimeout(), 60000);
    }

    void repliesAreParsed_data()
    {
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // Compact, this is 324 bytes: 22 up to the opening quote of the note, 300 times n, and 2
        // to close. The failure text may quote only the first 200, that is the 22 bytes and 178 of
        // the n.
        const QByteArray emptyChoices =
            QJsonDocument(QJsonObject{{"choices", QJsonArray()}, {"note", QString(300, 'n')}})
                .toJson(QJsonDocument::Compact);
        // The block has a "text" field but the wrong type, so a parser that looked at the field
        // alone would wrongly answer "not this".
        const QByteArray noText = R"({"content":[{"type":"image","text":"not this"}]})";
        // Blocks of type "text" are joined without a separator, "Hel" and "lo" into "Hello", and
        // the tool_use block between them is skipped although it has a text field.
        QTest::newRow("text blocks around another block")
            << AiProvider::Anthropic
            << QByteArray(
                   R"({"content":[{"type":"text","text":"Hel"},{"type":"tool_use","text":"NO"},{"type":"text","text":"lo"}]})")
            << "reply:Hello";
        // Only the first choice counts. The Chinese text also checks that the answer is read as
        // UTF-8.
        QTest::newRow("first choice")
            << AiProvider::OpenAiCompatible
            << QByteArray(R"({"choices":[{"message":{"content":"你好"}},{"message":{"content":"x"}}]})")
            << "reply:你好";
        QTest::newRow("empty choices, quoted to 200 bytes")
            << AiProvider::OpenAiCompatible << emptyChoices
            << "failed:AI 响应解析失败,原始内容: " + QString::fromUtf8(emptyChoices.left(200));
        QTest::newRow("no text block") << AiProvider::Anthropic << noText
                                       << "failed:AI 响应解析失败,原始内容: " + QString::fromUtf8(noText);
        QTest::newRow("not JSON") << AiProvider::Anthropic << QByteArray("<html>ok</html>")
                                  << "failed:AI 响应解析失败,原始内容: <html>ok</html>";
    }

    void repliesAreParsed()
    {
        QFETCH(AiProvider, provider);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        LoopbackHttpServer server;
        server.setJson(pathOf(provider), body);
        useProfile(provider, origin(server));
        AiService service;
        ChatLog log(service);
        service.chat("q", {}, {});
        QTRY_VERIFY(log.finished());
        QCOMPARE(log.events, QStringList({"started", outcome, "finished"}));
    }

    void failedStatusesReadAsText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // Builds the error body from which the detail is read, at error.message. Rows with "{}",
        // an empty body or plain text have no such field, and their expected text ends without a
        // detail.
        auto error = [](const char* message) {
            return QJsonDocument(QJsonObject{{"error", QJsonObject{{"type", "x"}, {"message", message}}}}).toJson();
        };
        // 401 takes the detail inside the parentheses, 404 after a dash, and the other statuses
        // here after a colon.
        QTest::newRow("401 with detail") << 401 << error("invalid x-api-key")
                                         << "API Key 无效或已过期 (HTTP 401: invalid x-api-key)";
        QTest::newRow("401") << 401 << QByteArray("{}") << "API Key 无效或已过期 (HTTP 401)";
        QTest::newRow("403 with detail") << 403 << error("no access") << "无权访问该模型 (HTTP 403): no access";
        QTest::newRow("404 with detail") << 404 << error("model: m")
                                         << "API 端点或模型不存在 (HTTP 404),请检查 Base URL 和 Model — model: m";
        QTest::newRow("404") << 404 << QByteArray() << "API 端点或模型不存在 (HTTP 404),请检查 Base URL 和 Model";
        QTest::newRow("429 with detail") << 429 << error("slow down")
                                         << "请求过于频繁,请稍后重试 (HTTP 429): slow down";
        QTest::newRow("503 without JSON") << 503 << QByteArray("Service Unavailable") << "服务端错误 (HTTP 503)";
        // The detail comes from the server and must be inserted last or in a single step: a
        // further arg() call on the finished text would replace the "%1" inside it.
        QTest::newRow("500 detail with a placeholder")
            << 500 << error("boom %1 %2") << "服务端错误 (HTTP 500): boom %1 %2";
        // A status without a wording of its own falls back to the bare number.
        QTest::newRow("418") << 418 << QByteArray("{}") << "HTTP 418 错误";
        QTest::newRow("418 with detail") << 418 << error("teapot") << "HTTP 418 错误: teapot";
    }

    void failedStatusesReadAsText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        LoopbackHttpServer server;
        server.setJson(kAnthropicPath, body, status);
        useProfile(AiProvider::Anthropic, origin(server));
        expectChatAndAskToFail(text);
    }

    void hangUpGivesTheNetworkErrorText()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response hangUp;
        hangUp.hangUp = true;
        // A standing response, not a queued one, because three requests have to meet it: the probe
        // in networkErrorText(), the chat and the one-shot question.
        server.setResponse(kOpenAiPath, hangUp);
        const QString expected = networkErrorText(server.url(QString::fromLatin1(kOpenAiPath)));
        // An empty text would mean that the probe timed out, and the comparison below would then
        // have nothing to compare with.
        QVERIFY(!expected.isEmpty());
        useProfile(AiProvider::OpenAiCompatible, origin(server));
        expectChatAndAskToFail(expected);
    }

    // A provider bills every request it reads: a connection cut before the answer must fail
    // the send, not carry the same request again to a provider that would answer it; and that
    // holds for a provider that keeps its connections alive as well.
    void aCutConnectionIsNotSentAgain_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<LoopbackHttpServer::KeepAlive>("keepAlive");
        QTest::newRow("reset") << true << LoopbackHttpServer::KeepAlive::Off;
        QTest::newRow("closed") << false << LoopbackHttpServer::KeepAlive::Off;
        QTest::newRow("reset, kept alive") << true << LoopbackHttpServer::KeepAlive::On;
    }

    void aCutConnectionIsNotSentAgain()
    {
        QFETCH(bool, reset);
        QFETCH(LoopbackHttpServer::KeepAlive, keepAlive);
        LoopbackHttpServer server;
        server.setKeepAlive(keepAlive);
        // The standing answer is a good one, so a request sent again after the queued cut would be
        // answered and show up as "reply:ok" and as a surplus request.
        server.setJson(kAnthropicPath, kAnthropicOk);
        const LoopbackHttpServer::Response cut = cutConnection(reset);
        useProfile(AiProvider::Anthropic, origin(server));
        AiService service;
        ChatLog log(service);
        const QString closed = "failed:" + QCoreApplication::translate("QHttp", "Connection closed");
        // Whether a cut leads to a resend can depend on timing, so one pass would prove little.
        // The loop cuts 50 requests, a chat and a one-shot question in each of 25 rounds, all
        // through one service.
        constexpr int kTries = 25;
        for (int i = 0; i < kTries; ++i) {
            server.queueResponse(kAnthropicPath, cut);
            log.events.clear();
            service.chat("q", {}, {});
            QTRY_VERIFY(log.finished());
            // The count grows by exactly one per question: 1 and 2 in the first round, 49 and 50
            // in the last.
            QCOMPARE(server.requestCount(kAnthropicPath), 2 * i + 1);
            QCOMPARE(log.events, QStringList({"started", closed, "finished"}));

            server.queueResponse(kAnthropicPath, cut);
            AskResult result;
            ask(service, result);
            QTRY_COMPARE(result.calls(), 1);
            QCOMPARE(server.requestCount(kAnthropicPath), 2 * i + 2);
            // With one call in total and no reply, that call was the error.
            QCOMPARE(result.replies, QStringList());
        }
    }

    // A provider closes a kept-alive connection once it has been idle for a while, and a
    // question sent on it just then would fail unsent: every question goes out on a connection
    // of its own, so a follow-up after an idle gap is answered.
    void aFollowUpIsAnsweredAfterTheProviderDroppedTheIdleConnection()
    {
        LoopbackHttpServer server;
        server.setKeepAlive(LoopbackHttpServer::KeepAlive::Stale);
        server.setJson(kAnthropicPath, kAnthropicOk);
        useProfile(AiProvider::Anthropic, origin(server));
        AiService service;
        ChatLog log(service);
        constexpr int kQuestions = 6;
        for (int i = 0; i < kQuestions; ++i) {
            // Without this the "finished" of the previous round would end the wait at once.
            log.events.clear();
            service.chat("q", {}, {});
            QTRY_VERIFY(log.finished());
            QCOMPARE(log.events, QStringList({"started", "reply:ok", "finished"}));
            AskResult result;
            ask(service, result);
            QTRY_COMPARE(result.calls(), 1);
            QCOMPARE(result.replies, QStringList({"ok"}));
        }
        // Twelve requests over twelve connections: equal counts show that no connection carried a
        // second question.
        QCOMPARE(server.requestCount(kAnthropicPath), 2 * kQuestions);
        QCOMPARE(server.connectionCount(), 2 * kQuestions);
    }

    // A 307 or 308 is an answer: the body goes on to the new path once, and only once more when
    // the connection there is cut too.
    void aSameOriginRedirectCarriesTheBodyOnce_data()
    {
        QTest::addColumn<bool>("cutThere");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("answered there") << false << "reply:ok";
        QTest::newRow("cut there") << true << "failed:" + QCoreApplication::translate("QHttp", "Connection closed");
    }

    void aSameOriginRedirectCarriesTheBodyOnce()
    {
        QFETCH(bool, cutThere);
        QFETCH(QString, outcome);
        // The chain is kAnthropicPath, then "/moved" by a 307, then "/final" by a 308.
        const QByteArray movedPath = kAnthropicPath + "/moved";
        const QByteArray finalPath = kAnthropicPath + "/final";
        LoopbackHttpServer server;
        LoopbackHttpServer::Response redirect;
        redirect.status = 307;
        // The first hop gives a path alone and the second a full URL, so both forms of Location
        // must resolve to the same origin.
        redirect.headers = {{"Location", movedPath}};
        server.setResponse(kAnthropicPath, redirect);
        redirect.status = 308;
        redirect.headers = {{"Location", server.url(QString::fromLatin1(finalPath)).toEncoded()}};
        server.setResponse(movedPath, redirect);
        server.setJson(finalPath, kAnthropicOk);
        if (cutThere)
            server.queueResponse(finalPath, cutConnection(true));
        QCOMPARE(chatOnce(server), QStringList({"started", outcome, "finished"}));
        QCOMPARE(server.requests().size(), 3);
        // One request per hop in both rows: when the last connection is cut, the final path must
        // not see the question a second time.
        for (const QByteArray& path : {kAnthropicPath, movedPath, finalPath})
            QCOMPARE(server.requestCount(path), 1);
        for (const LoopbackHttpServer::Request& request : server.requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            // Every hop must stay a POST with the same bytes and still carry the key, which is
            // fine here because the origin does not change.
            QCOMPARE(request.body, server.requests().at(0).body);
            QCOMPARE(request.headers.value("x-api-key"), QByteArray("sk-test"));
        }
    }

    // A 307 without a place to go is the answer itself.
    void aRedirectWithoutLocationIsTheAnswer()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response nowhere;
        nowhere.status = 307;
        server.setResponse(kAnthropicPath, nowhere);
        // With nowhere to go, the 307 falls to the general wording for statuses.
        QCOMPARE(chatOnce(server), QStringList({"started", "failed:HTTP 307 错误", "finished"}));
        QCOMPARE(server.requests().size(), 1);
    }

    // A redirect that leads back to itself stops after a few requests, with Qt's own reason.
    void aRedirectLoopStops()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response loop;
        loop.status = 307;
        loop.headers = {{"Location", kAnthropicPath}};
        server.setResponse(kAnthropicPath, loop);
        useProfile(AiProvider::Anthropic, origin(server));
        expectChatAndAskToFail(QCoreApplication::translate("QHttp", "Too many redirects"));
        // Five requests for each question, the first one included, and expectChatAndAskToFail()
        // asks two.
        QCOMPARE(server.requestCount(kAnthropicPath), 2 * 5);
    }

    // An OK head whose body breaks off is a cut answer, not an error status of the server.
    void anAnswerCutAfterItsHeadSaysSo()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response cut;
        cut.body = kAnthropicOk;
        cut.cutBody = true;
        server.setResponse(kAnthropicPath, cut);
        const QStringList events = chatOnce(server);
        // chatOnce() returns an empty list on a timeout, so the size has to be checked before
        // at(1) is read.
        QCOMPARE(events.size(), 3);
        // Only the prefix is compared; the reason after it is left open.
        QVERIFY2(events.at(1).startsWith("failed:AI 回复被截断: "), qPrintable(events.at(1)));
        QVERIFY(!events.at(1).contains("HTTP"));
        QCOMPARE(server.requestCount(kAnthropicPath), 1);
    }

    void aNewerChatReplacesTheOneInFlight()
    {
        LoopbackHttpServer server;
        server.setJson(kAnthropicPath, kAnthropicOk);
        useProfile(AiProvider::Anthropic, origin(server));
        AiService service;
        ChatLog log(service);
        service.chat("first", {}, {});
        // Sent before the event loop has run, so the first request is dropped while still open. It
        // gets its "started" but no outcome and no "finished" of its own; the single "finished"
        // belongs to the second.
        service.chat("second", {}, {});
        QTRY_VERIFY(log.finished());
        // Gives a late outcome of the dropped request time to show up in the log.
        QTest::qWait(100);
        QCOMPARE(log.events, QStringList({"started", "started", "reply:ok", "finished"}));
        QVERIFY(!service.isBusy());
    }

    void askRunsBesideABusyChat()
    {
        QTcpServer silent; // accepts the chat and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        useProfile(AiProvider::Anthropic, QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        AiService service;
        ChatLog log(service);
        service.chat("waits", {}, {});
        // Busy is already set when chat() returns, before any network event.
        QVERIFY(service.isBusy());

        LoopbackHttpServer server;
        server.setJson(kOpenAiPath, kOpenAiOk);
        // The service was built under the other profile, so this also checks that the active
        // profile is looked up for each question, while the open chat keeps its own connection.
        useProfile(AiProvider::OpenAiCompatible, origin(server));
        AskResult result;
        ask(service, result, "review", "S");
        QVERIFY(service.isBusy());
        QTRY_COMPARE(result.calls(), 1);
        QCOMPARE(result.replies, QStringList({"ok"}));
        const QJsonArray messages = QJsonDocument::fromJson(server.requests().first().body)["messages"].toArray();
        QCOMPARE(messages.size(), 2); // the system prompt and the prompt, no history
        QCOMPARE(messages.at(0)["content"].toString(), QStringLiteral("S"));
        // The answered question must neither end the chat nor appear among its signals, so the log
        // still holds only "started".
        QVERIFY(service.isBusy());
        QCOMPARE(log.events, QStringList({"started"}));
    }

    // A listener busy for the dropped request hears that it is over, and of nothing else.
    void cancelEndsTheChatWithFinishedOnly()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        useProfile(AiProvider::Anthropic, QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        AiService service;
        ChatLog log(service);
        service.cancel(); // idle: nothing
        QCOMPARE(log.events, QStringList());
        service.chat("waits", {}, {});
        // Waits until the connection really stands, so that cancel() has to drop a live request
        // and not one that is still about to connect.
        QTRY_VERIFY(silent.hasPendingConnections());
        service.cancel();
        QVERIFY(!service.isBusy());
        // A second cancel is like one on an idle service and must not add another "finished".
        service.cancel();
        // Aborting a reply makes Qt report an error on it; the wait would reveal that error being
        // passed on as a failed chat.
        QTest::qWait(100);
        QCOMPARE(log.events, QStringList({"started", "finished"}));
    }

    void aRequestOpenAtExitAnswersNobody()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        useProfile(AiProvider::Anthropic, QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        // Held by pointer so that the service can be destroyed in mid-test while the log and the
        // result are still there to record a stray answer.
        auto service = std::make_unique<AiService>();
        ChatLog log(*service);
        AskResult result;
        service->chat("waits", {}, {});
        ask(*service, result);
        QTRY_VERIFY(silent.hasPendingConnections());
        service.reset();
        QTest::qWait(50);
        // Unlike cancel(), destruction does not even report "finished".
        QCOMPARE(log.events, QStringList({"started"}));
        QCOMPARE(result.calls(), 0);
    }

    void withoutAUsableProfileNothingIsSent_data()
    {
        QTest::addColumn<QJsonObject>("profile"); // empty: no store at all
        QTest::addColumn<QString>("askError");
        QTest::newRow("no profile") << QJsonObject() << kNoProfile;
        QTest::newRow("blank model") << profileJson("a", "A", legacyPlainKey("k"), " ")
                                     << "AI 配置不完整 (API Key 或 Model 缺失)";
        QTest::newRow("blank key") << profileJson("a", "A", legacyPlainKey("  "))
                                   << "AI 配置不完整 (API Key 或 Model 缺失)";
        // A key that cannot be read back counts as a missing one and gets the same message as a
        // blank key.
        QTest::newRow("key that cannot be unprotected")
            << profileJson("a", "A", sealedElsewhere()) << "AI 配置不完整 (API Key 或 Model 缺失)";
    }

    void withoutAUsableProfileNothingIsSent()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QString, askError);
        // In the "no profile" row nothing is written, and since init() removed the store, the
        // service finds no file at all.
        if (!profile.isEmpty())
            m_files.file(AiProfileService::storePath(), storeJson("a", {profile}));
        AiService service;
        ChatLog log(service);
        AskResult result;
        ask(service, result);
        QCOMPARE(result.errors, QStringList({askError})); // before ask() returned
        QCOMPARE(result.replies, QStringList());
        // This takes the error path as well, and calling an empty std::function would throw, so
        // the service has to test its callbacks first.
        service.ask("q", {}, {}, {}); // no callbacks: nothing to call
        service.chat("q", {}, {});
        // The failure is logged before chat() returns, and no "started" or "finished" goes with it
        // because no request was begun. The text is kNoProfile in every row, even where ask()
        // reports an incomplete configuration.
        QCOMPARE(log.events, QStringList({"failed:" + kNoProfile}));
        QVERIFY(!service.isBusy());
        // Catches a second callback for the same question arriving from the event loop.
        QTest::qWait(50);
        QCOMPARE(result.calls(), 1);
    }

    void askAnswersItsOwnCallbacks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << kAnthropicOk << "ok"
                              << "";
        // The one-shot error is the short text alone; the chat's version of it also quotes the raw
        // answer.
        QTest::newRow("no text") << QByteArray(R"({"content":[]})") << ""
                                 << "AI 响应解析失败";
    }

    void askAnswersItsOwnCallbacks()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        LoopbackHttpServer server;
        server.setJson(kAnthropicPath, body);
        useProfile(AiProvider::Anthropic, origin(server));
        AiService service;
        ChatLog log(service);
        AskResult first;
        AskResult second;
        ask(service, first);
        // Two questions are open at once on one service. Unlike a newer chat, the second does not
        // replace the first, so both must be answered.
        ask(service, second);
        QTRY_VERIFY(first.calls() == 1 && second.calls() == 1);
        QTest::qWait(50);
        for (const AskResult& result : {first, second}) {
            // An empty column stands for "no call", so each row expects exactly one of the two
            // lists to be filled.
            QCOMPARE(result.replies, reply.isEmpty() ? QStringList() : QStringList({reply}));
            QCOMPARE(result.errors, error.isEmpty() ? QStringList() : QStringList({error}));
        }
        // One-shot questions must stay out of the chat signals, or a chat listener would show an
        // answer that is not its own.
        QCOMPARE(log.events, QStringList());
    }

    // A provider that redirects elsewhere must not bring the key to that other origin.
    void aRedirectToAnotherOriginIsNotFollowed_data()
    {
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<int>("status");
        QTest::newRow("302 anthropic") << AiProvider::Anthropic << 302;
        QTest::newRow("307 openai-compatible") << AiProvider::OpenAiCompatible << 307;
        QTest::newRow("308 anthropic") << AiProvider::Anthropic << 308;
    }

    void aRedirectToAnotherOriginIsNotFollowed()
    {
        QFETCH(AiProvider, provider);
        QFETCH(int, status);
        const QByteArray path = pathOf(provider);
        LoopbackHttpServer elsewhere;
        // The other server has a good answer ready, so following the redirect would turn the
        // expected failure into a reply. Its different port is enough to make it another origin.
        elsewhere.setJson(path, provider == AiProvider::Anthropic ? kAnthropicOk : kOpenAiOk);
        LoopbackHttpServer server;
        LoopbackHttpServer::Response redirect;
        redirect.status = status;
        redirect.headers = {{"Location", elsewhere.url(QString::fromLatin1(path)).toEncoded()}};
        server.setResponse(path, redirect);
        useProfile(provider, origin(server));
        expectChatAndAskToFail(QStringLiteral("HTTP %1 错误").arg(status));
        // Leaves time for a late request to reach the other server before its count is read.
        QTest::qWait(50);
        // One request for the chat and one for the one-shot question, with no repeat after the
        // redirect.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(elsewhere.requests().size(), 0);
    }
};

// The test class with its Q_OBJECT is defined in a source file, so the moc output has to be
// included below it for the class to link.
TAMBERLODE_TEST_MAIN(TestAiService)
#include "tst_aiservice.moc"
