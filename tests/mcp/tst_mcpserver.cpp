// The dispatcher called directly, the way the HTTP transport calls it.

#include "mcp/McpServer.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

using namespace tamberlode;

namespace {

// Takes any JSON value as params, so a test can pass whatever shape it needs. The id is fixed at
// 1.
QJsonObject callRequest(const QJsonValue& params)
{
    return QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", params}};
}

// A response without a result gives an empty object, so a protocol error shows up as a failed
// comparison in the caller, not as a crash.
QJsonObject resultOf(const QJsonObject& response)
{
    return response.value("result").toObject();
}

// Reads the first content item. If a level is missing, Qt's conversions give an empty string.
QString textOf(const QJsonObject& response)
{
    return resultOf(response).value("content").toArray().at(0).toObject().value("text").toString();
}

} // namespace

// Each test builds its own McpServer, so tools registered in one are unknown to the others and the
// order of the tests doesn't matter.
class TestMcpServer : public QObject {
    Q_OBJECT

private slots:
    void argumentsReachTheHandlerAsAnObject_data()
    {
        QTest::addColumn<QJsonValue>("arguments");
        QTest::addColumn<QJsonObject>("seen");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"pid", 5}}) << QJsonObject{{"pid", 5}};
        // Anything but an object reaches the handler as an empty object; the array's elements are
        // not passed on.
        QTest::newRow("array") << QJsonValue(QJsonArray{1, 2}) << QJsonObject();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonObject();
    }

    void argumentsReachTheHandlerAsAnObject()
    {
        QFETCH(QJsonValue, arguments);
        QFETCH(QJsonObject, seen);
        McpServer server;
        // The marker tells a handler that was never called from one called with empty arguments:
        // without it, the array and missing rows would pass either way.
        QJsonObject received{{"untouched", true}};
        server.registerTool("echo", "d", {}, [&received](const QJsonObject& args, const McpProgressCallback&) {
            received = args;
            return QJsonObject{{"ok", true}};
        });
        QJsonObject params{{"name", "echo"}};
        // An undefined value stands for the row where the arguments key is absent altogether.
        if (!arguments.isUndefined())
            params.insert("arguments", arguments);
        const QJsonObject response = server.handleRequest(callRequest(params));
        QCOMPARE(received, seen);
        // Compared as a QJsonValue, because toBool would also give false for a missing key;
        // isError has to be present.
        QCOMPARE(resultOf(response).value("isError"), QJsonValue(false));
        QCOMPARE(textOf(response),
                 QString::fromUtf8(QJsonDocument(QJsonObject{{"ok", true}}).toJson(QJsonDocument::Indented)));
    }

    // A constant result is written once and then repeated: every answer, in either placement,
    // is still Qt's own encoding of the object.
    void aConstantResultKeepsItsText()
    {
        // The quote, the backslash and the non-ASCII character are there because they go through
        // escaping twice once the indented text is placed inside a string.
        const QJsonObject object{{"name", "中\"x\\"}, {"list", QJsonArray{1, 2.5, QJsonValue::Null}}};
        const McpToolResult constant = McpToolResult::constant(object);
        const QByteArray indented = QJsonDocument(object).toJson(QJsonDocument::Indented);
        // A JSON document needs an array or object at the top, so the string is wrapped in an
        // array to get Qt's escaping. For a text ab this gives ["ab"], 6 bytes, and mid(2, 2)
        // leaves ab.
        QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(indented)}).toJson(QJsonDocument::Compact);
        quoted = quoted.mid(2, quoted.size() - 4); // the string's inside, without [" and "]
        // Both rounds copy the same constant, so the second one shows that earlier use has not
        // altered the text.
        for (int i = 0; i < 2; ++i) {
            const McpToolResult copy = constant;
            QCOMPARE(copy.indentedText(), indented);
            JsonTextWriter insideString;
            copy.appendIndented(insideString, JsonTextWriter::Placement::InsideString);
            QCOMPARE(insideString.take(), quoted);
        }
        McpServer server;
        server.registerTool("constant", "d", {},
                            [constant](const QJsonObject&, const McpProgressCallback&) { return constant; });
        // The same handler answers twice, which checks the repeated text through the whole
        // dispatcher as well.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(textOf(server.handleRequest(callRequest(QJsonObject{{"name", "constant"}}))),
                     QString::fromUtf8(indented));
    }

    void failuresBecomeToolResults_data()
    {
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QString>("text");
        QTest::newRow("no params") << QJsonObject() << "Unknown tool: ";
        // Tool names are case-sensitive: throws is registered, Throws is not.
        QTest::newRow("unknown") << QJsonObject{{"name", "Throws"}} << "Unknown tool: Throws";
        // The %1 must come through literally, so the message can't be used as a pattern that is
        // filled in later.
        QTest::newRow("throws") << QJsonObject{{"name", "throws"}} << "Tool 'throws' failed: 拒绝 %1";
        QTest::newRow("empty handler") << QJsonObject{{"name", "empty"}} << "Tool 'empty' failed: bad_function_call";
    }

    void failuresBecomeToolResults()
    {
        QFETCH(QJsonObject, params);
        QFETCH(QString, text);
        McpServer server;
        server.registerTool("throws", "d", {}, [](const QJsonObject&, const McpProgressCallback&) -> QJsonObject {
            throw std::runtime_error(QStringLiteral("拒绝 %1").toStdString());
        });
        // An empty handler can be registered; it is only when the tool is called that the failure
        // shows, in the same form as a thrown one.
        server.registerTool("empty", "d", {}, McpToolHandler());
        // The row with empty params sends a request with no params key at all, and the tool name
        // then counts as empty.
        const QJsonObject response = server.handleRequest(
            params.isEmpty() ? QJsonObject{{"id", 1}, {"method", "tools/call"}} : callRequest(params));
        // Failures of a tool call belong in the result with isError set, so the JSON-RPC error
        // member must stay absent.
        QVERIFY(!response.contains("error"));
        QCOMPARE(resultOf(response).value("isError"), QJsonValue(true));
        QCOMPARE(textOf(response), text);
    }

    void progressReachesTheHandler()
    {
        McpServer server;
        server.registerTool("steps", "d", {}, [](const QJsonObject&, const McpProgressCallback& progress) {
            if (progress)
                progress(QJsonObject{{"step", 1}});
            return QJsonObject();
        });
        QList<QJsonObject> reported;
        // Progress is delivered during the call, so the list can be checked as soon as
        // handleRequest returns.
        server.handleRequest(callRequest(QJsonObject{{"name", "steps"}}),
                             [&reported](const QJsonObject& p) { reported.append(p); });
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first(), (QJsonObject{{"step", 1}}));
        server.handleRequest(callRequest(QJsonObject{{"name", "steps"}})); // an empty callback is not called
        QCOMPARE(reported.size(), 1);
    }

    void idIsEchoedUnchanged_data()
    {
        QTest::addColumn<QJsonValue>("id");
        // The fraction would be lost if the id passed through an integer.
        QTest::newRow("number") << QJsonValue(7.5);
        QTest::newRow("string") << QJsonValue("abc");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"k", 1}});
        // For ping a null id still gets a full answer, unlike the unknown method with a null id in
        // notificationsOfUnknownMethodsGetNothing.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }

    void idIsEchoedUnchanged()
    {
        QFETCH(QJsonValue, id);
        McpServer server;
        const QJsonObject response = server.handleRequest(QJsonObject{{"id", id}, {"method", "ping"}});
        // Comparing the whole object also catches extra keys. The added parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(response, (QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", QJsonObject()}}));
    }

    void notificationsOfUnknownMethodsGetNothing()
    {
        McpServer server;
        QCOMPARE(server.handleRequest(QJsonObject{{"method", "notifications/cancelled"}}), QJsonObject());
        QCOMPARE(server.handleRequest(QJsonObject{{"id", QJsonValue::Null}, {"method", "x"}}), QJsonObject());
        // The method name decides here: even with an id, notifications/initialized gets no answer.
        QCOMPARE(server.handleRequest(QJsonObject{{"id", 3}, {"method", "notifications/initialized"}}), QJsonObject());
        // A method that is not a string is read as an empty name, so the message ends after the
        // colon. With an id present, the caller gets the JSON-RPC code for an unknown method.
        QCOMPARE(server.handleRequest(QJsonObject{{"id", 3}, {"method", 5}}),
                 (QJsonObject{{"jsonrpc", "2.0"},
                              {"id", 3},
                              {"error", QJsonObject{{"code", -32601}, {"message", "Method not found: "}}}}));
    }

    // Three registrations under two names leave two entries, and the later description of a wins
    // while it stays at the front. The handlers can be empty because listing doesn't call them.
    void registeringAgainReplacesTheEntry()
    {
        McpServer server;
        server.registerTool("a", "first", {}, {});
        server.registerTool("b", "other", {}, {});
        server.registerTool("a", "second", {}, {});
        const QJsonArray tools =
            resultOf(server.handleRequest(QJsonObject{{"id", 1}, {"method", "tools/list"}})).value("tools").toArray();
        QCOMPARE(tools.size(), 2);
        QCOMPARE(tools.at(0)["description"].toString(), "second");
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included below,
// after the full definition.
TAMBERLODE_TEST_MAIN(TestMcpServer)
#include "tst_mcpserver.moc"
