// The AI-client table: the build kind, the entry name, the configuration targets of each client,
// how entry commands are compared and how backups are named. Runs beside the built sidecar, so
// the sidecar path names a real program; the test runner marks it a development build.

#include "mcp/clients/ClientConfig.h"
#include "mcp/clients/ClientTable.h"
#include "mcp/clients/ConfigFileSupport.h"
#include "support/FifoWatchdog.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

namespace {

// No folder in this path is named build or out, so with TAMBERLODE_DEV unset or empty it counts as
// an installed, production program.
const QString kProductionProgram = QStringLiteral("/opt/tamberlode/tamber-lode");
// The folder named build is what turns this path into a development build once the variable is
// unset.
const QString kDevelopmentProgram = QStringLiteral("/home/u/src/build/tamber-lode");

// Looks the id up in a table built anew by supportedClients(), so the row follows the build kind
// in force at the call. The list is kept in a local because the iterator points into it, and the
// row is copied out. An id that is not listed gives a default AiClient instead of reading past the
// end.
AiClient client(const QString& id)
{
    const QList<AiClient> clients = supportedClients();
    const auto found = std::find_if(clients.begin(), clients.end(), [&id](const AiClient& c) { return c.id == id; });
    return found == clients.end() ? AiClient{} : *found;
}

} // namespace

// The tests share one piece of state, the TAMBERLODE_DEV variable of this process. Two of them
// change it, and the others count on the runner's value, so every change has to be undone between
// tests.
class TestMcpClientTable : public QObject {
    Q_OBJECT

    QByteArray m_runnerMark;

private slots:
    // Taken once, before the first test can touch the variable. cleanup() puts it back after each
    // test and each data row, even a failed one, so developmentRule() and instances() may unset it
    // while clientTable() still sees a development build.
    void initTestCase() { m_runnerMark = qgetenv("TAMBERLODE_DEV"); }
    void cleanup() { qputenv("TAMBERLODE_DEV", m_runnerMark); }

    // The rows pin two rules: a variable with any text in it, even 0 or false, means development,
    // while an empty one leaves the decision to the program's path. In the path, folder names are
    // matched without regard to case.
    void developmentRule_data()
    {
        QTest::addColumn<QByteArray>("variable"); // a null value leaves it unset
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("development");
        QTest::newRow("variable 0") << QByteArray("0") << kProductionProgram << true;
        QTest::newRow("variable false") << QByteArray("false") << kProductionProgram << true;
        QTest::newRow("variable empty") << QByteArray("") << kProductionProgram << false;
        QTest::newRow("Build in other case") << QByteArray() << "/home/u/Build/app/tamber-lode" << true;
        QTest::newRow("OUT in other case") << QByteArray() << "/srv/OUT/tamber-lode" << true;
        // A build folder may carry more than the bare name: build-release and cmake-build-debug
        // both count.
        QTest::newRow("build-release") << QByteArray() << "/src/build-release/tamber-lode" << true;
        QTest::newRow("cmake-build-debug") << QByteArray() << "/src/cmake-build-debug/tamber-lode" << true;
        // The match is not a plain search for the letters: output begins with out, and builder in
        // the next row begins with build, yet both stay production.
        QTest::newRow("output is not out") << QByteArray() << "/opt/output/tamber-lode" << false;
        QTest::newRow("build without slash") << QByteArray() << "/opt/builder/tamber-lode" << false;
        QTest::newRow("installed") << QByteArray() << kProductionProgram << false;
    }

    void developmentRule()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, program);
        QFETCH(bool, development);
        // isNull() is needed here, not isEmpty(). QByteArray() and QByteArray("") are both empty,
        // but only the first means unset; with isEmpty() the "variable empty" row would never set
        // the variable.
        if (variable.isNull())
            qunsetenv("TAMBERLODE_DEV");
        else
            qputenv("TAMBERLODE_DEV", variable);
        QCOMPARE(isDevBuild(program), development);
    }

    void thisTestIsADevelopmentBuild()
    {
        // Called without a path, isDevBuild() judges the running process. The entry name then
        // carries the -dev suffix, which keeps the entry of a development build apart from that of
        // an installed one.
        QVERIFY(isDevBuild());
        QCOMPARE(entryName(), QStringLiteral("tamberlode-dev"));
        QCOMPARE(sidecarPath(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/tamberlode-mcp"));
        // The file must exist and be executable, so this fails when the sidecar has not been built
        // into the same folder as this test.
        QVERIFY2(QFileInfo(sidecarPath()).isExecutable(), qPrintable(sidecarPath()));
    }

    // The order of the table is part of what is checked, because everything after the id list
    // addresses the rows by index. A client added in the middle shifts the paths, the formats and
    // the expected place of the command.
    void clientTable()
    {
        const QString home = QDir::homePath();
        const QList<AiClient> clients = supportedClients();
        QStringList ids, names;
        for (const AiClient& c : clients) {
            ids << c.id;
            names << c.displayName;
        }
        // Comparing the ids first also settles the row count: a mismatch leaves the function here,
        // before clients[6] or formats[i] could be read out of range.
        QCOMPARE(ids, (QStringList{"claude-code", "claude-desktop", "codex", "cursor", "cline", "zed", "opencode"}));
        QCOMPARE(names,
                 (QStringList{"Claude Code", "Claude Desktop", "Codex", "Cursor", "Cline", "Zed Editor", "OpenCode"}));

        // Only Claude Code's row follows the development build.
        QCOMPARE(clients[0].configPath, QDir::toNativeSeparators(home + "/.claude-dev/.claude.json"));
        QCOMPARE(clients[1].configPath, home + "/.config/Claude/claude_desktop_config.json");
        QCOMPARE(clients[2].configPath, QDir::toNativeSeparators(home + "/.codex/config.toml"));
        QCOMPARE(clients[3].configPath, QDir::toNativeSeparators(home + "/.cursor/mcp.json"));
        QCOMPARE(clients[4].configPath, QDir::toNativeSeparators(home + "/.cline/mcp.json"));
        QCOMPARE(clients[5].configPath, QDir::toNativeSeparators(home + "/.config/zed/settings.json"));
        QCOMPARE(clients[6].configPath, QDir::toNativeSeparators(home + "/.config/opencode/opencode.json"));

        // Runs parallel to the table, one format for each row in the same order.
        const QList<ConfigFormat> formats{ConfigFormat::JsonMcpServers, ConfigFormat::JsonMcpServers,
                                          ConfigFormat::TomlCodex,      ConfigFormat::JsonMcpServers,
                                          ConfigFormat::JsonMcpServers, ConfigFormat::JsonZed,
                                          ConfigFormat::JsonOpenCode};
        for (qsizetype i = 0; i < clients.size(); ++i) {
            QCOMPARE(clients[i].format, formats[i]);
            // The right side is false only for row 0, so Claude Code must have a command line and
            // every other client must have none.
            QCOMPARE(clients[i].cliCommand.isEmpty(), i != 0);
        }
        // A path with a space is quoted in the command, so the plain concatenation below would not
        // match. The skip stands after the other checks, so only the last two comparisons are
        // lost.
        if (sidecarPath().contains(' '))
            QSKIP("the build folder holds a space; the quoted form is checked by tst_sidecarmissing");
        QCOMPARE(clients[0].cliCommand, "claude mcp add tamberlode-dev -- " + sidecarPath());
        QCOMPARE(claudeCliCommand(), clients[0].cliCommand);
    }

    // Each row gives the folders to create and the targets expected from them. Labels and paths
    // pair up by index, with the default target first and the numbered instances after it.
    void instances_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("paths"); // below the home folder

        // One list serves both build kinds: production has to pick 1, 2 and 10, development only
        // dev-instance-5. The rest are near misses: a letter for the number, no number, a plural,
        // no leading dot, another client's name. The order is mixed on purpose, since sorting by
        // text would put 10 before 2.
        const QStringList claudeFolders{".claude-instance-2",     ".claude-instance-10", ".claude-instance-1",
                                        ".claude-instance-x",     ".claude-instance-",   ".claude-instances-4",
                                        ".claude-dev-instance-5", "claude-instance-6",   ".codex-instance-7"};
        QTest::newRow("claude production")
            << "claude-code" << kProductionProgram << claudeFolders
            << QStringList{"本地生产环境(全局)", "实例 1", "实例 2", "实例 10"}
            << QStringList{".claude.json", ".claude-instance-1/.claude.json", ".claude-instance-2/.claude.json",
                           ".claude-instance-10/.claude.json"};
        QTest::newRow("claude development")
            << "claude-code" << kDevelopmentProgram << claudeFolders << QStringList{"开发环境(默认)", "开发实例 5"}
            << QStringList{".claude-dev/.claude.json", ".claude-dev-instance-5/.claude.json"};
        // 99999999999 is above 2147483647, the largest 32-bit int, so the number reads as 0. The
        // instance is still listed, labelled 0 and sorted before 3, and its path keeps the full
        // folder name.
        QTest::newRow("number beyond an int")
            << "claude-code" << kProductionProgram << QStringList{".claude-instance-3", ".claude-instance-99999999999"}
            << QStringList{"本地生产环境(全局)", "实例 0", "实例 3"}
            << QStringList{".claude.json", ".claude-instance-99999999999/.claude.json",
                           ".claude-instance-3/.claude.json"};
        // Codex follows the same naming rule with its own prefix and config.toml as the file. The
        // Claude folder in the list must not show up among its targets.
        const QStringList codexFolders{".codex-instance-3", ".codex-dev-instance-1", ".codex-instance-",
                                       ".claude-instance-1"};
        QTest::newRow("codex production")
            << "codex" << kProductionProgram << codexFolders << QStringList{"本地生产环境(全局)", "实例 3"}
            << QStringList{".codex/config.toml", ".codex-instance-3/config.toml"};
        QTest::newRow("codex development")
            << "codex" << kDevelopmentProgram << codexFolders << QStringList{"开发环境(默认)", "开发实例 1"}
            << QStringList{".codex-dev/config.toml", ".codex-dev-instance-1/config.toml"};
        // A folder that looks like an instance exists, yet only the default target comes back.
        QTest::newRow("cursor has no instances")
            << "cursor" << kProductionProgram << QStringList{".cursor-instance-1"} << QStringList{"默认（本地全局）"}
            << QStringList{}; // its table path, outside the fixture home
    }

    void instances()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, program);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, paths);
        qunsetenv("TAMBERLODE_DEV"); // the rows name the build kind by the program's path
        test::FileTree home;
        for (const QString& folder : folders)
            home.dir(folder);
        // These two names fit the production pattern exactly, but they are plain files. No row
        // expects an instance 4 for Claude or 5 for Codex, so a scan that looked at names alone
        // would fail.
        home.file(".claude-instance-4", QByteArray("a file, not a folder"));
        home.file(".codex-instance-5", QByteArray("a file, not a folder"));

        const QList<AiClientInstance> targets = clientInstances(client(clientId), home.root(), program);
        QStringList gotLabels, gotPaths;
        for (const AiClientInstance& target : targets) {
            gotLabels << target.label;
            gotPaths << target.configPath;
            // The loop variable is a reference into the list, so comparing addresses tells whether
            // this is the first element. Exactly that one must be marked as the default.
            QCOMPARE(target.isDefault, &target == &targets.first());
        }
        QCOMPARE(gotLabels, labels);
        // An empty list stands for the client's own table path, which lies under the real home
        // folder and not under the fixture.
        if (paths.isEmpty()) {
            QCOMPARE(gotPaths, QStringList{client(clientId).configPath});
            return;
        }
        QStringList expectedPaths;
        for (const QString& path : paths)
            expectedPaths << QDir::toNativeSeparators(home.root() + '/' + path);
        QCOMPARE(gotPaths, expectedPaths);
    }

    // An empty home argument means the user's home folder, so the instance folder has to be
    // created there.
    void instancesOfTheUsersHome()
    {
        test::FileTree scratch;
        const QString home = QDir::homePath();
        QVERIFY(QDir().mkpath(home + "/.claude-dev-instance-3"));
        const QList<AiClientInstance> targets = clientInstances(client("claude-code"), QString());
        QCOMPARE(targets.size(), 2);
        QCOMPARE(targets[0].configPath, QDir::toNativeSeparators(home + "/.claude-dev/.claude.json"));
        QCOMPARE(targets[1].configPath, QDir::toNativeSeparators(home + "/.claude-dev-instance-3/.claude.json"));
        // A home folder that does not exist is no error: the default target is still returned,
        // alone.
        QCOMPARE(claudeInstances(scratch.path("missing")).size(), 1);
        // Takes the folder away again, so later scans of the same home do not find an instance 3.
        QVERIFY(QDir(home + "/.claude-dev-instance-3").removeRecursively());
    }

    // Every installed row is another spelling of the real sidecar path. The path is brought to
    // forward slashes first, because the replacements below search for "/tamberlode-mcp".
    void commandComparison_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<EntryStatus>("status");
        const QString sidecar = QDir::fromNativeSeparators(sidecarPath());
        QTest::newRow("same path") << sidecar << EntryStatus::Installed;
        QTest::newRow("backslashes") << QString(sidecar).replace('/', '\\') << EntryStatus::Installed;
        QTest::newRow("other case") << sidecar.toUpper() << EntryStatus::Installed;
        QTest::newRow("doubled separator")
            << QString(sidecar).replace("/tamberlode-mcp", "//tamberlode-mcp") << EntryStatus::Installed;
        // With the dots resolved, dir/./x/../tamberlode-mcp becomes dir/tamberlode-mcp. The folder
        // x is not created here.
        QTest::newRow("dot segments") << QString(sidecar).replace("/tamberlode-mcp", "/./x/../tamberlode-mcp")
                                      << EntryStatus::Installed;
        QTest::newRow("empty") << QString() << EntryStatus::Stale;
        QTest::newRow("other program") << "/opt/old/tamberlode-mcp" << EntryStatus::Stale;
        // The sidecar path with a 2 appended starts with the right text but names another program,
        // so a comparison by prefix would be wrong.
        QTest::newRow("sibling program") << sidecar + "2" << EntryStatus::Stale;
    }

    void commandComparison()
    {
        QFETCH(QString, command);
        QFETCH(EntryStatus, status);
        const EntryCheck check = commandCheck(command);
        QCOMPARE(check.status, status);
        // The command comes back as it was written, not in the normalised form used for comparing.
        QCOMPARE(check.commandPath, command);
    }

    // A fixed time makes the names predictable, here 20250314_093015. Each step occupies the name
    // just returned, so the next call must move on to the following suffix.
    void backupNames()
    {
        test::FileTree tree;
        const QString config = tree.file("mcp.json", QByteArray("{}"));
        const QDateTime at(QDate(2025, 3, 14), QTime(9, 30, 15));
        const QString base = config + ".bak.20250314_093015";
        QCOMPARE(backupPathFor(config, at), base);
        tree.file(base, QByteArray("first"));
        QCOMPARE(backupPathFor(config, at), base + "_1");
        tree.dir(base + "_1"); // a folder takes the name as well
        QCOMPARE(backupPathFor(config, at), base + "_2");
        // The link points nowhere, and an existence test that follows links would report the name
        // as free. It still counts as taken, so the next suffix is 3.
        tree.symlink(base + "_2", tree.path("nowhere"));
        QCOMPARE(backupPathFor(config, at), base + "_3");

        // Without a time argument the current one is used, so only the shape can be checked: eight
        // digits, an underscore, six digits and no suffix. The path is escaped because its dots
        // would otherwise match any character.
        QVERIFY(QRegularExpression("^" + QRegularExpression::escape(config) + R"(\.bak\.\d{8}_\d{6}$)")
                    .match(backupPathFor(config))
                    .hasMatch());
    }

    // A FIFO in place of a client's file: opening it to read (the page's check, the backup copy)
    // would wait for a writer and hang the window. Each operation fails at once instead, and the
    // FIFO stays as it was.
    void fifoConfigurationIsRefused_data()
    {
        QTest::addColumn<ConfigFormat>("format");
        QTest::addColumn<QString>("removeError"); // %1: the path
        QTest::newRow("json") << ConfigFormat::JsonMcpServers << QStringLiteral("原文件 JSON 解析失败,未改动");
        QTest::newRow("toml") << ConfigFormat::TomlCodex << QStringLiteral("无法读取:%1");
    }

    void fifoConfigurationIsRefused()
    {
        QFETCH(ConfigFormat, format);
        QFETCH(QString, removeError);
        test::FileTree tree;
        const QString path = tree.fifo("config");
        // Set up before the first operation so that it covers all three. The check of fired() near
        // the end turns a wait for a writer into a failure.
        const test::FifoWatchdog watchdog({path});
        // Each expected warning is registered just before the call that prints it, and one
        // registration covers one message. A warning that never comes fails the test as well. This
        // first pattern also pins the reason, that the path is not a regular file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[mcpsetup\\] 无法读取 .*不是普通文件$"));
        QCOMPARE(checkEntry(path, format).status, EntryStatus::ConfigError);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[mcpsetup\\] 无法读取 "));
        // Installing makes the backup before it changes the file, so the failure is reported for
        // the backup name. The result's backupPath stays empty because no copy was made.
        const InstallResult install = installEntry(path, format);
        QVERIFY(!install.ok);
        QVERIFY2(install.error.startsWith("备份失败:" + path + ".bak."), qPrintable(install.error));
        QCOMPARE(install.backupPath, QString());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[mcpsetup\\] 无法读取 "));
        const RemoveResult remove = removeEntry(path, format);
        QVERIFY(!remove.ok);
        QCOMPARE(remove.error, removeError.arg(path));

        QVERIFY2(!watchdog.fired(), "an operation waited for a writer");
        // QDir::System is needed because a FIFO is left out of the listing otherwise. With config
        // as the only entry, no half-made backup or temporary file was left behind.
        QCOMPARE(QDir(tree.root()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"config"}));
        // A regular file here would mean that an operation had replaced the FIFO.
        QVERIFY(!QFileInfo(path).isFile());
    }
};

TAMBERLODE_TEST_MAIN(TestMcpClientTable)
#include "tst_mcpclienttable.moc"
