// The sidecar's entry in the JSON client configurations: installed, checked and removed in real
// files in a temporary folder, with the user's other content, backups and failures looked at.
// Runs beside the built sidecar (a development build, so the entry is "tamberlode-dev").

#include "mcp/clients/ClientConfig.h"
#include "mcp/clients/ClientTable.h"
#include "mcp/clients/JsonClientConfig.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

namespace {

// The JSON texts below spell this name out, so initTestCase compares it with entryName() before
// the other tests run.
const QString kEntry = QStringLiteral("tamberlode-dev");

// The form in which an install is expected to write the path: forward slashes, whatever
// sidecarPath() returns.
QString writtenCommand()
{
    return QDir::fromNativeSeparators(sidecarPath());
}

// Bad JSON or a top-level array gives a warning and an empty object, so the caller's comparison
// fails with the text in the log.
QJsonObject objectOf(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning() << "not a JSON object:" << error.errorString() << json;
    return document.object();
}

// A JSON text written with the sidecar's command for every "@P@".
QByteArray withSidecar(QByteArray json, const QString& command = writtenCommand())
{
    // QJsonDocument takes an array or object at the top, so the string is encoded inside an array
    // and the two brackets are cut off: ["/a/b"] becomes "/a/b" with its quotes. Backslashes in
    // the command come out escaped.
    const QByteArray quoted = QJsonDocument(QJsonArray{command}).toJson(QJsonDocument::Compact);
    return json.replace("\"@P@\"", quoted.mid(1, quoted.size() - 2));
}

// Gives the exact bytes expected on disk: Qt's indented layout, with keys sorted because
// QJsonObject keeps them that way.
QByteArray indented(const QJsonObject& root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Works on a copy and puts the server map back even when it ends up empty, which is also what
// removeEntry leaves behind.
QJsonObject withoutEntry(QJsonObject root, const QString& key)
{
    QJsonObject servers = root.value(key).toObject();
    servers.remove(kEntry);
    root.insert(key, servers);
    return root;
}

// Folders are listed too, so a folder copied as a backup would be counted.
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.bak.*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

// Expects the log line `start` followed by the name of a backup of `path`.
void expectLogEndingInBackupOf(const QString& start, const QString& path)
{
    // Must be called before the action that logs, and the test fails if the message does not come.
    // The text is escaped because it holds brackets and dots; the pattern after it allows a backup
    // name with or without a trailing number.
    QTest::ignoreMessage(
        QtInfoMsg,
        QRegularExpression('^' + QRegularExpression::escape(start + path) + R"(\.bak\.\d{8}_\d{6}(_\d+)?$)"));
}

// One row per format: the top-level key that holds the servers, and the entry an install must
// write there. The command is a plain string, an object with a path, or an array that starts with
// the path.
void addFormatRows()
{
    QTest::addColumn<ConfigFormat>("format");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("mcpServers") << ConfigFormat::JsonMcpServers << "mcpServers"
                                << QByteArray(R"({"args":[],"command":"@P@"})");
    QTest::newRow("zed") << ConfigFormat::JsonZed << "context_servers"
                         << QByteArray(R"({"command":{"args":[],"path":"@P@"}})");
    QTest::newRow("opencode") << ConfigFormat::JsonOpenCode << "mcp"
                              << QByteArray(R"({"command":["@P@"],"enabled":true,"type":"local"})");
}

} // namespace

// Runs installEntry, checkEntry and removeEntry against real paths and compares the returned
// structs with the bytes on disk. Apart from initTestCase, the tests build their own FileTree, so
// files and backup counts do not carry over from one to the next. Log expectations are registered
// just before the call that should produce them.
class TestJsonClientConfig : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so a build with another entry
    // name shows up here once.
    void initTestCase() { QCOMPARE(entryName(), kEntry); }

    void installReplaceRemove_data() { addFormatRows(); }

    void installReplaceRemove()
    {
        QFETCH(ConfigFormat, format);
        QFETCH(QString, key);
        QFETCH(QByteArray, entry);
        test::FileTree tree;
        // Neither level exists yet, so the install has to create both folders.
        const QString folder = tree.path("missing/folder");
        const QString path = folder + "/config.json";
        // The whole expected file, with the entry as the sole server under the format's key.
        const QByteArray fresh = indented(QJsonObject{{key, QJsonObject{{kEntry, objectOf(withSidecar(entry))}}}});

        // A plain string has to match the message in full, so this also fixes the order of the log
        // fields.
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("[mcpsetup] install OK · key=%1 · entry=%2 · path=%3 · "
                                                       "replaced=no · backup=(new file)")
                                            .arg(key, kEntry, path)));
        const InstallResult created = installEntry(path, format);
        QVERIFY2(created.ok, qPrintable(created.error));
        QCOMPARE(created.configPath, path);
        QCOMPARE(created.backupPath, QString());
        QCOMPARE(created.replaced, false);
        QCOMPARE(tree.read(path), fresh);
        // The snippet offered for pasting by hand must equal what an install writes into a new
        // file.
        QCOMPARE(configSnippet(format), QString::fromUtf8(fresh));
        const EntryCheck installed = checkEntry(path, format);
        QCOMPARE(installed.status, EntryStatus::Installed);
        QCOMPARE(installed.commandPath, writtenCommand());

        // The first argument puts a literal %1 back, so the action can be filled in later:
        // logStart.arg("install") and logStart.arg("remove") share the rest of the line.
        const QString logStart =
            QStringLiteral("[mcpsetup] %1 OK · key=%2 · entry=%3 · path=%4 · ").arg("%1", key, kEntry, path);
        // Installing over an identical entry still counts as a replacement and still makes a
        // backup.
        expectLogEndingInBackupOf(logStart.arg("install") + "replaced=yes · backup=", path);
        const InstallResult again = installEntry(path, format);
        QVERIFY2(again.ok, qPrintable(again.error));
        QVERIFY(again.replaced);
        QCOMPARE(tree.read(again.backupPath), fresh);
        QCOMPARE(tree.read(path), fresh);

        expectLogEndingInBackupOf(logStart.arg("remove") + "backup=", path);
        const RemoveResult removed = removeEntry(path, format);
        QVERIFY2(removed.ok, qPrintable(removed.error));
        QVERIFY(removed.removed);
        QCOMPARE(removed.configPath, path);
        // The backup holds the file as it was just before the removal, with the entry in it.
        QCOMPARE(tree.read(removed.backupPath), fresh);
        // The server map stays as an empty object; its key is not dropped.
        QCOMPARE(tree.read(path), indented(QJsonObject{{key, QJsonObject()}}));
        QCOMPARE(checkEntry(path, format).status, EntryStatus::NotInstalled);

        // With the entry gone, a removal succeeds without changing anything and without a backup.
        const RemoveResult nothing = removeEntry(path, format);
        QVERIFY(nothing.ok);
        QVERIFY(!nothing.removed);
        QCOMPARE(nothing.backupPath, QString());
        // One backup from the second install and one from the first removal. The first install had
        // nothing to save.
        QCOMPARE(backupsIn(folder).size(), 2);
    }

    void emptyFileIsANewFile()
    {
        test::FileTree tree;
        // Zero bytes are not valid JSON, yet such a file is handled like a missing one: no parse
        // error, no backup, and the log says "(new file)".
        const QString path = tree.file("mcp.json", QByteArray());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(R"(backup=\(new file\)$)"));
        const InstallResult result = installEntry(path, ConfigFormat::JsonMcpServers);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.backupPath, QString());
        QVERIFY(backupsIn(tree.root()).isEmpty());
        QCOMPARE(checkEntry(path, ConfigFormat::JsonMcpServers).status, EntryStatus::Installed);
        QCOMPARE(removeEntry(tree.file("empty.json", QByteArray()), ConfigFormat::JsonMcpServers).removed, false);
    }

    void userContentSurvives_data() { addFormatRows(); }

    void userContentSurvives()
    {
        QFETCH(ConfigFormat, format);
        QFETCH(QString, key);
        QFETCH(QByteArray, entry);
        // The "SERVERS" key in the test data is swapped for the row's key, so one settings file
        // serves all three formats.
        test::FileTree tree;
        // Hand-written layout, keys out of order, an older entry of ours and the production one.
        const QByteArray original = tree.read(TAMBERLODE_MCP_TEST_DATA "/rich_client_settings.json")
                                        .replace("\"SERVERS\"", '"' + key.toUtf8() + '"');
        const QString path = tree.file("settings.json", original);
        const QJsonObject before = objectOf(original);

        QCOMPARE(checkEntry(path, format).status, EntryStatus::Stale);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("install OK"));
        const InstallResult installed = installEntry(path, format);
        QVERIFY2(installed.ok, qPrintable(installed.error));
        QVERIFY(installed.replaced);
        // The backup is compared byte for byte, while the rewritten file is compared as JSON,
        // because its layout and key order change.
        QCOMPARE(tree.read(installed.backupPath), original);
        const QJsonObject written = objectOf(tree.read(path));
        QCOMPARE(written.value(key).toObject().value(kEntry).toObject(), objectOf(withSidecar(entry)));
        // Our entry is taken out of both sides, so whatever else the user had, the production
        // entry included, must be equal.
        QCOMPARE(withoutEntry(written, key), withoutEntry(before, key));
        QCOMPARE(checkEntry(path, format).status, EntryStatus::Installed);

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("remove OK"));
        QVERIFY(removeEntry(path, format).removed);
        const QByteArray afterRemove = tree.read(path);
        // Removal does not bring the hand-written layout back: the result is the original's data
        // in Qt's indented form.
        QCOMPARE(afterRemove, indented(withoutEntry(before, key)));
        QVERIFY(afterRemove.contains("深色 · 主题"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("installError"); // %1 the backup; a parse failure names only its start
        QTest::addColumn<bool>("unparsable");
        const QString parse = QStringLiteral("原文件 JSON 解析失败:");
        // Qt's JSON parser accepts neither comments nor trailing commas, though people do write
        // them in such files. The first three rows must therefore be refused, not rewritten with
        // the comments lost.
        QTest::newRow("line comment") << QByteArray("{\n  // mine\n  \"mcpServers\": {}\n}\n") << parse << true;
        QTest::newRow("block comment") << QByteArray("/* mine */ {\"mcpServers\": {}}") << parse << true;
        QTest::newRow("trailing comma") << QByteArray(R"({"mcpServers": {"a": {"command": "x"},}})") << parse << true;
        // From here on the text parses but has the wrong shape, so the whole error message is
        // known in advance.
        QTest::newRow("top-level array") << QByteArray(R"([{"mcpServers": {}}])")
                                         << QStringLiteral("原文件 JSON 顶层不是对象(已备份到 %1,未修改原文件)")
                                         << false;
        QTest::newRow("server map string")
            << QByteArray(R"({"mcpServers": "none", "other": 1})")
            << QStringLiteral("原文件中 mcpServers 不是 JSON 对象(已备份到 %1,未修改原文件)") << false;
        // The entry's name does occur in the file, but inside an array, and must not be taken for
        // an installed entry.
        QTest::newRow("server map array")
            << QByteArray(R"({"mcpServers": [{"tamberlode-dev": {}}]})")
            << QStringLiteral("原文件中 mcpServers 不是 JSON 对象(已备份到 %1,未修改原文件)") << false;
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, installError);
        QFETCH(bool, unparsable);
        test::FileTree tree;
        const QString path = tree.file("mcp.json", content);

        QCOMPARE(checkEntry(path, ConfigFormat::JsonMcpServers).status, EntryStatus::ConfigError);
        QCOMPARE(checkEntry(path, ConfigFormat::JsonMcpServers).commandPath, QString());

        const RemoveResult removed = removeEntry(path, ConfigFormat::JsonMcpServers);
        // Removal fails just for text that cannot be parsed. A wrong shape cannot hold the entry,
        // so there it succeeds with nothing removed.
        QCOMPARE(removed.ok, !unparsable);
        QCOMPARE(removed.removed, false);
        QCOMPARE(removed.error, unparsable ? QStringLiteral("原文件 JSON 解析失败,未改动") : QString());
        // Has to be checked before the install below, which leaves a backup even though it refuses
        // the file.
        QVERIFY(backupsIn(tree.root()).isEmpty());
        QCOMPARE(tree.read(path), content);

        const InstallResult installed = installEntry(path, ConfigFormat::JsonMcpServers);
        QVERIFY(!installed.ok);
        // A refused install still reports its backup, and the error message quotes the same path.
        QVERIFY(!installed.backupPath.isEmpty());
        QCOMPARE(tree.read(installed.backupPath), content);
        QCOMPARE(tree.read(path), content);
        if (unparsable) {
            QVERIFY2(installed.error.startsWith(installError), qPrintable(installed.error));
            QVERIFY(installed.error.size() > installError.size() + 1); // the parser's reason
            // The parser's own reason sits between the known start and this ending, so the two
            // ends are checked separately.
            QVERIFY2(installed.error.endsWith(QStringLiteral("(已备份到 %1,未修改原文件)").arg(installed.backupPath)),
                     qPrintable(installed.error));
        } else {
            QCOMPARE(installed.error, installError.arg(installed.backupPath));
        }
    }

    void status_data()
    {
        QTest::addColumn<ConfigFormat>("format");
        QTest::addColumn<QByteArray>("content"); // "@P@" stands for the command
        // "command" is what goes into the file and "commandPath" is what checkEntry must report.
        // They differ where the command sits in a shape the format does not use.
        QTest::addColumn<QString>("command");
        QTest::addColumn<EntryStatus>("status");
        QTest::addColumn<QString>("commandPath");
        const QString sidecar = writtenCommand();
        const QString backslashed = QString(sidecar).replace('/', '\\');
        // Turns ".../tamberlode-mcp" into "...//tamberlode-mcp", the same file under a different
        // spelling.
        const QString doubled = QString(sidecar).replace("/tamberlode-mcp", "//tamberlode-mcp");
        const QByteArray plain = R"({"mcpServers": {"tamberlode-dev": {"command": "@P@"}}})";
        // An entry that points elsewhere is Stale, but its path is still reported.
        QTest::newRow("foreign path") << ConfigFormat::JsonMcpServers << plain << "/opt/old/tamberlode-mcp"
                                      << EntryStatus::Stale << "/opt/old/tamberlode-mcp";
        QTest::newRow("empty command") << ConfigFormat::JsonMcpServers << plain << "" << EntryStatus::Stale << "";
        // A command that is not a string counts as an entry without a path: Stale, not
        // ConfigError.
        QTest::newRow("number command") << ConfigFormat::JsonMcpServers
                                        << QByteArray(R"({"mcpServers": {"tamberlode-dev": {"command": 7}}})") << ""
                                        << EntryStatus::Stale << "";
        QTest::newRow("entry not an object")
            << ConfigFormat::JsonMcpServers << QByteArray(R"({"mcpServers": {"tamberlode-dev": "@P@"}})") << sidecar
            << EntryStatus::Stale << "";
        // The right command in another format's shape does not count. Zed's needs an object with a
        // path, and the opencode row below needs an array.
        QTest::newRow("zed string command")
            << ConfigFormat::JsonZed << QByteArray(R"({"context_servers": {"tamberlode-dev": {"command": "@P@"}}})")
            << sidecar << EntryStatus::Stale << "";
        QTest::newRow("opencode empty array")
            << ConfigFormat::JsonOpenCode << QByteArray(R"({"mcp": {"tamberlode-dev": {"command": []}}})") << ""
            << EntryStatus::Stale << "";
        QTest::newRow("opencode string command")
            << ConfigFormat::JsonOpenCode << QByteArray(R"({"mcp": {"tamberlode-dev": {"command": "@P@"}}})") << sidecar
            << EntryStatus::Stale << "";
        // Slash direction, letter case and doubled separators are ignored when paths are compared,
        // yet the path is reported as the file has it. These three rows and "zed path" depend on
        // both.
        QTest::newRow("backslashes") << ConfigFormat::JsonMcpServers << plain << backslashed << EntryStatus::Installed
                                     << backslashed;
        QTest::newRow("other case") << ConfigFormat::JsonMcpServers << plain << sidecar.toUpper()
                                    << EntryStatus::Installed << sidecar.toUpper();
        QTest::newRow("doubled separator")
            << ConfigFormat::JsonMcpServers << plain << doubled << EntryStatus::Installed << doubled;
        QTest::newRow("zed path") << ConfigFormat::JsonZed
                                  << QByteArray(
                                         R"({"context_servers": {"tamberlode-dev": {"command": {"path": "@P@"}}}})")
                                  << backslashed << EntryStatus::Installed << backslashed;
        // The first element is the command; the extra "-v" neither makes the entry Stale nor shows
        // up in the path.
        QTest::newRow("opencode array") << ConfigFormat::JsonOpenCode
                                        << QByteArray(R"({"mcp": {"tamberlode-dev": {"command": ["@P@", "-v"]}}})")
                                        << sidecar << EntryStatus::Installed << sidecar;
        // A development build must not take the production entry for its own, even with the same
        // command.
        QTest::newRow("production entry only")
            << ConfigFormat::JsonMcpServers << QByteArray(R"({"mcpServers": {"tamberlode": {"command": "@P@"}}})")
            << sidecar << EntryStatus::NotInstalled << "";
        // The entry sits under "mcpServers", where a check for Zed does not look.
        QTest::newRow("another format's key")
            << ConfigFormat::JsonZed << plain << sidecar << EntryStatus::NotInstalled << "";
        QTest::newRow("empty object") << ConfigFormat::JsonMcpServers << QByteArray("{}") << ""
                                      << EntryStatus::NotInstalled << "";
        QTest::newRow("empty file") << ConfigFormat::JsonMcpServers << QByteArray() << "" << EntryStatus::NotInstalled
                                    << "";
    }

    void status()
    {
        QFETCH(ConfigFormat, format);
        QFETCH(QByteArray, content);
        QFETCH(QString, command);
        QFETCH(EntryStatus, status);
        QFETCH(QString, commandPath);
        test::FileTree tree;
        // The command is JSON-encoded on the way in, so the backslashed rows remain valid JSON.
        const QString path = tree.file("config.json", withSidecar(content, command));
        const EntryCheck check = checkEntry(path, format);
        QCOMPARE(check.status, status);
        QCOMPARE(check.commandPath, commandPath);
        // Repeated for every row, so a missing file is tried with all three formats.
        QCOMPARE(checkEntry(tree.path("missing.json"), format).status, EntryStatus::NotInstalled);
    }

    void symbolicLinkStaysALink()
    {
        test::FileTree tree;
        // There is no server map here, so the install has to add one beside the user's key.
        const QByteArray original = R"({"other": {"kept": true}})";
        const QString target = tree.file("real/settings.json", original);
        // Mode 0640, which the rewritten target must still have at the end.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString link = tree.symlink("config/settings.json", target);

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("install OK"));
        const InstallResult result = installEntry(link, ConfigFormat::JsonMcpServers);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Replacing the file at the link's own path would leave a plain file there and the real
        // settings unchanged. The write has to go through to the target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(tree.read(result.backupPath), original);
        QCOMPARE(QFile::permissions(result.backupPath), QFile::permissions(target)); // no wider than the file
        const QJsonObject written = objectOf(tree.read(target));
        QCOMPARE(written.value("other").toObject(), QJsonObject({{"kept", true}}));
        QVERIFY(written.value("mcpServers").toObject().contains(kEntry));
        // Qt also reports what the current user may do, on top of the owner, group and other bits.
        // Those flags are masked off so that the stored mode alone is compared.
        const QFile::Permissions bits =
            QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(bits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    void fileSystemFailures()
    {
        test::FileTree tree;
        // Permission bits stop nothing for root, so the unreadable file is a folder.
        const QString folderAtPath = tree.dir("folder.json");
        // A folder exists but cannot be read as a file, so it is a ConfigError and not
        // NotInstalled.
        QCOMPARE(checkEntry(folderAtPath, ConfigFormat::JsonMcpServers).status, EntryStatus::ConfigError);
        // The backup comes before any change, so its failure ends the install, and the error names
        // the backup that could not be made.
        const InstallResult unreadable = installEntry(folderAtPath, ConfigFormat::JsonMcpServers);
        QVERIFY(!unreadable.ok);
        QVERIFY2(
            QRegularExpression('^' + QRegularExpression::escape("备份失败:" + folderAtPath) + R"(\.bak\.\d{8}_\d{6}$)")
                .match(unreadable.error)
                .hasMatch(),
            qPrintable(unreadable.error));
        // No backup exists, so no path may be reported, unlike the refused files above.
        QCOMPARE(unreadable.backupPath, QString());
        QVERIFY(!removeEntry(folderAtPath, ConfigFormat::JsonMcpServers).ok);

        tree.file("plain", QByteArray("a file where a folder should be"));
        // "plain" is a regular file, so no folder can be created below it. The error names the
        // folder, not the config file.
        const InstallResult noFolder = installEntry(tree.path("plain/sub/mcp.json"), ConfigFormat::JsonZed);
        QCOMPARE(noFolder.error, "无法创建目录:" + tree.path("plain/sub"));
        QVERIFY(!noFolder.ok);

        // The folder exists, but the kernel lets nobody create files in it, root included. The
        // install therefore gets past the folder step and fails at the write.
        const QString procFile = QStringLiteral("/proc/self/tamberlode-mcp.json");
        const InstallResult unwritable = installEntry(procFile, ConfigFormat::JsonOpenCode);
        QCOMPARE(unwritable.error, "无法写入:" + procFile);
        QVERIFY(!unwritable.ok);
    }

    // A full disk, played by a file-size limit: the new text does not fit, the original stays.
    void fullDiskKeepsTheOriginal()
    {
        test::FileTree tree;
        // 38 bytes before the filler, 400 of filler and 4 after it make 442 bytes.
        const QByteArray original = "{\"mcpServers\": {\"other\": {\"command\": \"" + QByteArray(400, 'x') + "\"}}}";
        const QString path = tree.file("mcp.json", original);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        rlimit limited = saved;
        // 442 + 40 gives 482 bytes: the backup, as long as the original, fits, but the indented
        // text with our entry added does not.
        limited.rlim_cur = rlim_t(original.size() + 40);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const InstallResult result = installEntry(path, ConfigFormat::JsonMcpServers);
        // Limit and handler go back before the result is checked, because a failing QVERIFY or
        // QCOMPARE returns at once and would leave the limit on for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!result.ok);
        QCOMPARE(result.error, "无法写入:" + path);
        QCOMPARE(tree.read(path), original);
        // The backup was finished before the failed write, and the result still says where it is.
        QCOMPARE(tree.read(result.backupPath), original);
    }
};

TAMBERLODE_TEST_MAIN(TestJsonClientConfig)
#include "tst_jsonclientconfig.moc"
