/*
 * Checks how environment variables are looked up, changed and put back, with a fake platform that
 * answers as told and records the calls it gets. A change goes to the platform first, and a
 * broadcast follows only if it succeeds. Undo data consists of a target such as "user:X" and a
 * JSON text describing the earlier state, and restore() turns that pair back into a write or a
 * delete. The service is a shared instance, so each test that reaches the platform creates its own
 * fake before using it.
 */
#include "services/EnvironmentService.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

using namespace tamberlode;

class TestEnvironmentService : public QObject {
    Q_OBJECT

private slots:
    void findIgnoresLetterCase()
    {
        const QList<EnvironmentVariable> variables{
            {"JAVA_HOME", "C:/jdk", false}, {"Path", "C:/bin", true}, {"PATH", "second", false}};
        // Both "Path" and "PATH" match, and the first in the list wins. The whole name must match,
        // so "PATHEXT" below finds nothing.
        const auto found = EnvironmentService::find(variables, "path");
        QVERIFY(found);
        QCOMPARE(found->value, QStringLiteral("C:/bin"));
        QVERIFY(!EnvironmentService::find(variables, "PATHEXT"));
    }

    void listAsksThePlatformEachTime()
    {
        test::FakePlatform fake;
        QVERIFY(EnvironmentService::instance().list(EnvScope::User).isEmpty());
        fake.environmentVariables[EnvScope::System] = {{"TEMP", "C:/tmp", true}};
        QCOMPARE(EnvironmentService::instance().list(EnvScope::System).size(), 1);
        // The variable was added to the system scope and must not show up among the user's.
        QVERIFY(EnvironmentService::instance().list(EnvScope::User).isEmpty());
    }

    void undoArgDescribesThePreviousState_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new variable") << false << R"({"existed":false})";
        // The text is compared exactly, so the keys must come in alphabetical order with no
        // spaces. The double backslash is JSON's escape for one, and %SystemRoot% is stored
        // without being expanded.
        QTest::newRow("previous value") << true << R"({"existed":true,"expandable":true,"value":"%SystemRoot%\\x"})";
    }

    void undoArgDescribesThePreviousState()
    {
        QFETCH(bool, existed);
        QFETCH(QString, expected);
        std::optional<EnvironmentVariable> previous;
        if (existed)
            previous = EnvironmentVariable{"P", "%SystemRoot%\\x", true};
        QCOMPARE(EnvironmentService::makeUndoArg(previous), expected);
    }

    void undoTargetIdNamesScopeAndWholeName()
    {
        QCOMPARE(EnvironmentService::makeUndoTargetId(EnvScope::System, "PATH"), QStringLiteral("system:PATH"));
        // A name may itself contain colons. Only the first one separates scope from name, which is
        // how restore() reads it back.
        QCOMPARE(EnvironmentService::makeUndoTargetId(EnvScope::User, "a:b"), QStringLiteral("user:a:b"));
    }

    void setAndRemoveReportThePlatformAnswer_data()
    {
        QTest::addColumn<bool>("platformOk");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("calls");
        // A recorded write reads as call, scope, name, value and expandable flag. In "user:X::0"
        // the value is empty and the flag is off, so an empty value is written and not taken as a
        // delete.
        QTest::newRow("set ok, empty value kept")
            << true << false << "X"
            << "已保存 X" << QStringList{"writeEnvironmentVariable:user:X::0", "broadcastEnvironmentChange"};
        // A refused write is still recorded as a call, but no broadcast follows it.
        QTest::newRow("set refused") << false << false << "X"
                                     << "写入注册表失败(可能权限不足)"
                                     << QStringList{"writeEnvironmentVariable:user:X::0"};
        // The platform would agree here, so the refusal must come from the service, before it
        // makes any call.
        QTest::newRow("set without name") << true << false << ""
                                          << "变量名不能为空" << QStringList{};
        QTest::newRow("remove ok") << true << true << "X"
                                   << "已删除 X"
                                   << QStringList{"deleteEnvironmentVariable:user:X", "broadcastEnvironmentChange"};
        QTest::newRow("remove refused") << false << true << "X"
                                        << "删除失败(可能权限不足)" << QStringList{"deleteEnvironmentVariable:user:X"};
        QTest::newRow("remove without name") << true << true << ""
                                             << "变量名不能为空" << QStringList{};
    }

    void setAndRemoveReportThePlatformAnswer()
    {
        QFETCH(bool, platformOk);
        QFETCH(bool, remove);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QStringList, calls);
        test::FakePlatform fake;
        fake.environmentSupported = true; // a platform whose refusals are the system's
        // The platform's own message is left empty, so the texts compared below are those the
        // service supplies.
        fake.changeResult = ToolResult{platformOk, {}};
        auto& store = EnvironmentService::instance();
        const ToolResult result =
            remove ? store.remove(EnvScope::User, name) : store.set(EnvScope::User, name, "", false);
        QCOMPARE(result.ok, platformOk && !name.isEmpty());
        QCOMPARE(result.message, message);
        QCOMPARE(fake.calls(), calls);
    }

    void restoreActsOnWhatTheRecordSays_data()
    {
        // An empty list of calls marks a record that must be refused; the test derives the
        // expected return value from it.
        QTest::addColumn<QString>("targetId");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("rewrite previous value")
            << "system:PATH"
            << R"({"existed":true,"value":"C:/bin","expandable":true})"
            << QStringList{"writeEnvironmentVariable:system:PATH:C:/bin:1", "broadcastEnvironmentChange"};
        // A missing value is restored as empty and a missing expandable flag as false, hence
        // "::0".
        QTest::newRow("defaults when fields absent")
            << "user:X"
            << R"({"existed":true})" << QStringList{"writeEnvironmentVariable:user:X::0", "broadcastEnvironmentChange"};
        QTest::newRow("delete a created one")
            << "user:X"
            << R"({"existed":false})" << QStringList{"deleteEnvironmentVariable:user:X", "broadcastEnvironmentChange"};
        QTest::newRow("name keeps its colons")
            << "user:a:b"
            << R"({"existed":false})"
            << QStringList{"deleteEnvironmentVariable:user:a:b", "broadcastEnvironmentChange"};
        // The scope word is compared with its letter case, so "System" does not select the system
        // scope.
        QTest::newRow("capital System is the user scope")
            << "System:X"
            << R"({"existed":false})" << QStringList{"deleteEnvironmentVariable:user:X", "broadcastEnvironmentChange"};
        // From here on the records are malformed. Each must be refused before the platform is
        // called, since acting on a half-read record could delete or overwrite a variable.
        QTest::newRow("no colon") << "userX"
                                  << R"({"existed":false})" << QStringList{};
        QTest::newRow("no scope") << ":X"
                                  << R"({"existed":false})" << QStringList{};
        QTest::newRow("no name") << "user:"
                                 << R"({"existed":false})" << QStringList{};
        QTest::newRow("not JSON") << "user:X"
                                  << "existed" << QStringList{};
        QTest::newRow("array") << "user:X"
                               << "[true]" << QStringList{};
        QTest::newRow("no existed key") << "user:X"
                                        << R"({"value":"v"})" << QStringList{};
        // The string must not be converted to false, because that would delete the variable.
        QTest::newRow("existed not a boolean") << "user:X"
                                               << R"({"existed":"no"})" << QStringList{};
    }

    void restoreActsOnWhatTheRecordSays()
    {
        QFETCH(QString, targetId);
        QFETCH(QString, arg);
        QFETCH(QStringList, calls);
        test::FakePlatform fake;
        fake.changeResult = ToolResult::success();
        QCOMPARE(EnvironmentService::instance().restore(targetId, arg), !calls.isEmpty());
        QCOMPARE(fake.calls(), calls);
    }

    void linuxRefusesEverythingAndBroadcastsNothing()
    {
        test::FakePlatform fake; // without a change result it answers as Linux does
        auto& store = EnvironmentService::instance();
        QCOMPARE(store.set(EnvScope::System, "X", "v", false).message, QStringLiteral("当前平台不支持写入环境变量"));
        QCOMPARE(store.remove(EnvScope::System, "X").message, QStringLiteral("当前平台不支持删除环境变量"));
        QVERIFY(!store.restore("user:X", R"({"existed":false})"));
        // Nothing changed, so other programs must not be told to reload their environment. The
        // check leaves open whether the platform was asked.
        QVERIFY(!fake.calls().contains("broadcastEnvironmentChange"));
    }
};

TAMBERLODE_TEST_MAIN(TestEnvironmentService)
#include "tst_environmentservice.moc"
