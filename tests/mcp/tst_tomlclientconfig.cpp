// The sidecar's entry in Codex's config.toml: installed, checked and removed in real files, each
// written file judged byte for byte and by a second TOML parser (Python's tomllib) against the
// original. Runs beside the built sidecar (a development build, so the entry is "tamberlode-dev").

#include "mcp/clients/ClientConfig.h"
#include "mcp/clients/ClientTable.h"
#include "mcp/clients/TomlReferee.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <initializer_list>
#include <optional>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

namespace {

// Compared with entryName() before the other tests run. The TOML texts below write the name out in
// their headers, so a change of name has to be made there too.
const QString kEntry = QStringLiteral("tamberlode-dev");
constexpr ConfigFormat kCodex = ConfigFormat::TomlCodex;

// The lines, each ended by the newline.
QByteArray toml(std::initializer_list<const char*> lines, const char* newline = "\n")
{
    QByteArray text;
    // An empty string in the list becomes a blank line: {"a = 1", ""} gives "a = 1\n\n".
    for (const char* line : lines)
        text += QByteArray(line) + newline;
    return text;
}

// Forward slashes are the form in which installEntry() is expected to write the command.
QString sidecar()
{
    return QDir::fromNativeSeparators(sidecarPath());
}

// "@P@" stands for the sidecar's path as a TOML basic string holds it.
QByteArray withSidecar(QByteArray text)
{
    QString escaped = sidecar();
    // Backslashes are doubled before the quotes are escaped. The other way round, the backslash
    // put before a quote would be doubled itself, and the quote would end the string.
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    return text.replace("@P@", escaped.toUtf8());
}

// The placeholder stays in this constant, which is initialised before main() runs. The path is
// filled in only once withSidecar() is called from a test or its data function.
const QByteArray kSection = toml({"[mcp_servers.tamberlode-dev]", "command = \"@P@\"", "args = []"});

// The document as Python's tomllib reads it, or nothing when it does not parse.
std::optional<QJsonObject> tablesOf(const QByteArray& text)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(TAMBERLODE_MCP_TEST_DATA "/toml_tables.py")});
    if (!python.waitForStarted(10000))
        return std::nullopt;
    python.write(text);
    // Ends the script's standard input. A script that reads up to the end of its input would
    // otherwise wait until the time limit below.
    python.closeWriteChannel();
    // A crash, a timeout and a non-zero exit all count as "does not parse". An empty document is
    // different: it yields a value holding an empty object.
    if (!python.waitForFinished(10000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return std::nullopt;
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Reduces a document to what belongs to the user, so that the states before and after an edit can
// be compared. An mcp_servers table left empty is dropped as well, because installing into a file
// without servers creates that table. Whether a bare [mcp_servers] line survives is therefore seen
// only by the byte comparison.
QJsonObject withoutOurEntry(QJsonObject tables)
{
    QJsonObject servers = tables.value("mcp_servers").toObject();
    servers.remove(kEntry);
    if (servers.isEmpty())
        tables.remove("mcp_servers");
    else
        tables.insert("mcp_servers", servers);
    return tables;
}

QStringList backupsIn(const QString& folder)
{
    // Looks at the files directly in the folder and does not descend, so backups in a subfolder
    // have to be asked for separately.
    return QDir(folder).entryList({QStringLiteral("*.bak.*")}, QDir::Files);
}

} // namespace

// Each data row gets a file tree of its own, so rows do not depend on each other. Three of the
// tests drive installEntry(), checkEntry() and removeEntry() on real files. status() only reads,
// and editReferee() passes texts straight to tomlEditError() without a file.
class TestTomlClientConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(entryName(), kEntry);
        // tablesOf() also returns nothing when Python cannot be started. Probing it here with a
        // trivial document keeps a missing interpreter from looking like broken TOML in later
        // tests.
        QVERIFY2(tablesOf("a = 1").has_value(), "python3 with tomllib is needed");
    }

    // "installed" may hold the @P@ placeholder; the other two texts are used as they stand.
    // "removed" often differs from "original": an entry that was there before is gone for good,
    // and the spacing at the end of the file is normalised.
    void installThenRemove_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("removed");
        QTest::addColumn<bool>("replaced");

        const QByteArray plain = toml({"model = \"o3\"", "approval_policy = \"never\""});
        QTest::newRow("plain") << plain << plain + "\n" + kSection << plain << false;

        // The file mixes line ends. The added lines take CRLF, while the lone LF after "b = 2" has
        // to stay as it is. kSection is copied first because replace() changes the array it is
        // called on.
        const QByteArray crlf = "a = 1\r\nb = 2\nc = 3\r\n";
        QTest::newRow("crlf with a lone lf")
            << crlf << crlf + "\r\n" + QByteArray(kSection).replace("\n", "\r\n") << crlf << false;

        // The env sub-table goes together with its parent, and the new section is written at the
        // end, not in the old place. Of the blank lines before and after the old entry only one
        // remains.
        QTest::newRow("entry in the middle with a sub-table")
            << toml({"model = \"o3\"", "", "[mcp_servers.tamberlode-dev]", "command = \"/old/tamberlode-mcp\"",
                     "args = [\"--old\"]", "", "[mcp_servers.tamberlode-dev.env]", "KEY = \"v\"", "", "[profiles.fast]",
                     "model = \"o4-mini\""})
            << toml({"model = \"o3\"", "", "[profiles.fast]", "model = \"o4-mini\"", ""}) + kSection
            << toml({"model = \"o3\"", "", "[profiles.fast]", "model = \"o4-mini\""}) << true;

        // Quoted and bare keys name the same table in TOML, so this entry must be found and
        // replaced, not joined by a second one.
        QTest::newRow("quoted header") << toml(
            {"[mcp_servers.\"tamberlode-dev\"]", "command = \"/old\"", "", "[tui]", "notifications = true"})
                                       << toml({"[tui]", "notifications = true", ""}) + kSection
                                       << toml({"[tui]", "notifications = true"}) << true;

        // The entry is the whole file here, so the new section gets no blank line before it and
        // removing it leaves zero bytes.
        QTest::newRow("header with a comment")
            << toml({"[mcp_servers.tamberlode-dev] # note", "command = \"/old\"", "args = []"}) << kSection
            << QByteArray() << true;

        const QByteArray others = toml({"[mcp_servers.github]", "command = \"npx\"",
                                        "args = [\"-y\", \"@modelcontextprotocol/server-github\"]", "",
                                        "[mcp_servers.github.env]", "TOKEN = \"令牌\""});
        QTest::newRow("other servers") << others << others + "\n" + kSection << others << false;

        // Lines such as "[1, 2]," begin with a bracket but are array elements. Taking them for
        // headers would end a section too early, both in the user's table and in the old entry's
        // args.
        const QByteArray tools =
            toml({"[tools]", "paths = [", "  \"a\",", "  [1, 2],", "  [\"x\"],", "]", "", "[after]", "x = 1"});
        QTest::newRow("multi-line arrays") << toml(
            {"[tools]", "paths = [", "  \"a\",", "  [1, 2],", "  [\"x\"],", "]", "", "[mcp_servers.tamberlode-dev]",
             "command = \"/old\"", "args = [", "  \"--flag\",", "  [\"nested\"],", "]", "", "[after]", "x = 1"})
                                           << tools + "\n" + kSection << tools << true;

        // "[not a header]" is text inside the string, which closes on its third line after a pair
        // of quotes and an escaped quote. "[mcp_servers.other]" is therefore a real header and
        // must survive, whereas "[inside]" belongs to the old entry's note and must go with it.
        const QByteArray description =
            toml({"description = \"\"\"", "[not a header]", "text \"\" \\\"\"\"\"\"", "[mcp_servers.other]", "x = 1"});
        QTest::newRow("multi-line strings") << description
                + toml({"[mcp_servers.tamberlode-dev]", "command = \"/old\"", "note = '''", "[inside]", "'''"})
                                            << description + "\n" + kSection << description << true;

        // Only a comment on one of the entry's own lines goes with it. "# ours" above the header
        // and "# about next" after the section both stay, even though the first then describes
        // nothing.
        QTest::newRow("comments around the section")
            << toml({"# top", "model = \"o3\"", "", "# ours", "[mcp_servers.tamberlode-dev]",
                     "command = \"/old\"  # old path", "args = []", "", "# about next", "", "[next]", "# inside",
                     "y = 2"})
            << toml(
                   {"# top", "model = \"o3\"", "", "# ours", "", "# about next", "", "[next]", "# inside", "y = 2", ""})
                + kSection
            << toml({"# top", "model = \"o3\"", "", "# ours", "", "# about next", "", "[next]", "# inside", "y = 2"})
            << true;

        // Three trailing blank lines shrink to the single one that separates the new section, and
        // removal takes that one too. The file ends as "a = 1\n", not as it began.
        QTest::newRow("trailing blank lines")
            << toml({"a = 1", "", "", ""}) << toml({"a = 1", ""}) + kSection << toml({"a = 1"}) << false;
        QTest::newRow("no final newline")
            << QByteArray("a = 1") << toml({"a = 1", ""}) + kSection << toml({"a = 1"}) << false;
        // The user's bare [mcp_servers] header stays in both results, although nothing is left
        // under it after the removal.
        QTest::newRow("empty mcp_servers table")
            << toml({"[mcp_servers]", "", "[mcp_servers.tamberlode-dev]", "command = \"/old\""})
            << toml({"[mcp_servers]", ""}) + kSection << toml({"[mcp_servers]"}) << true;
    }

    void installThenRemove()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, removed);
        QFETCH(bool, replaced);
        installed = withSidecar(installed);
        test::FileTree tree;
        const QString path = tree.file("config.toml", original);
        // Checks the row itself: an original that tomllib rejects would make the later table
        // comparisons meaningless.
        const std::optional<QJsonObject> originalTables = tablesOf(original);
        QVERIFY(originalTables);

        // The message has to be announced before the call that logs it, and the test fails if it
        // never comes. The pattern is open at its end because the rest of the backup's name is not
        // known beforehand.
        QTest::ignoreMessage(
            QtInfoMsg,
            QRegularExpression('^'
                               + QRegularExpression::escape(QStringLiteral("[mcpsetup] install OK (toml) · "
                                                                           "entry=%1 · path=%2 · replaced=%3 "
                                                                           "· backup=%2.bak.")
                                                                .arg(kEntry, path, replaced ? "yes" : "no"))));
        const InstallResult install = installEntry(path, kCodex);
        QVERIFY2(install.ok, qPrintable(install.error));
        QCOMPARE(install.replaced, replaced);
        QCOMPARE(tree.read(install.backupPath), original);
        QCOMPARE(tree.read(path), installed);
        QCOMPARE(tomlSyntaxError(installed), QString());
        const std::optional<QJsonObject> installedTables = tablesOf(installed);
        QVERIFY(installedTables);
        // The whole table is compared, so keys of the old entry, such as "--old" in its args or
        // its env sub-table, must not be carried over.
        QCOMPARE(installedTables->value("mcp_servers").toObject().value(kEntry).toObject(),
                 QJsonObject({{"command", sidecar()}, {"args", QJsonArray()}}));
        QCOMPARE(withoutOurEntry(*installedTables), withoutOurEntry(*originalTables));
        QCOMPARE(checkEntry(path, kCodex).status, EntryStatus::Installed);

        QTest::ignoreMessage(
            QtInfoMsg,
            QRegularExpression("^" + QRegularExpression::escape("[mcpsetup] remove OK (toml) · entry=" + kEntry)));
        const RemoveResult remove = removeEntry(path, kCodex);
        QVERIFY2(remove.ok, qPrintable(remove.error));
        QVERIFY(remove.removed);
        // Removal makes a backup of its own, holding the file as the installation left it, not the
        // user's original.
        QCOMPARE(tree.read(remove.backupPath), installed);
        QCOMPARE(tree.read(path), removed);
        QCOMPARE(tomlSyntaxError(removed), QString());
        const std::optional<QJsonObject> removedTables = tablesOf(removed);
        QVERIFY(removedTables);
        QCOMPARE(withoutOurEntry(*removedTables), withoutOurEntry(*originalTables));
        QCOMPARE(checkEntry(path, kCodex).status, EntryStatus::NotInstalled);
    }

    void newFileAndNothingToRemove_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing file") << false;
        QTest::newRow("empty file") << true;
    }

    void newFileAndNothingToRemove()
    {
        QFETCH(bool, exists);
        test::FileTree tree;
        const QString path = exists ? tree.file("codex/config.toml", QByteArray()) : tree.path("codex/config.toml");
        QCOMPARE(checkEntry(path, kCodex).status, EntryStatus::NotInstalled);
        // Having nothing to remove, even for want of a file, is reported through "removed",
        // without any backup.
        QCOMPARE(removeEntry(path, kCodex).removed, false);

        // An existing but empty file is treated like a missing one: there is nothing to back up,
        // so both rows expect "(new file)" and an empty backup path.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(R"(replaced=no · backup=\(new file\)$)"));
        const InstallResult install = installEntry(path, kCodex);
        QVERIFY2(install.ok, qPrintable(install.error));
        QCOMPARE(install.backupPath, QString());
        QCOMPARE(tree.read(path), withSidecar(kSection));
        QCOMPARE(configSnippet(kCodex), QString::fromUtf8(withSidecar(kSection)));

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("remove OK"));
        QVERIFY(removeEntry(path, kCodex).removed);
        QCOMPARE(QFileInfo(path).size(), 0);
        // QFileInfo::size() is also 0 for a missing file, so this line is what shows that removal
        // empties the file but does not delete it.
        QVERIFY(QFileInfo::exists(path));

        // The production entry's name is the beginning of ours. A match by prefix would remove it
        // here.
        const QByteArray foreign = toml({"[mcp_servers.tamberlode]", "command = \"/opt/tamberlode/tamberlode-mcp\""});
        const QString other = tree.file("other.toml", foreign);
        const RemoveResult nothing = removeEntry(other, kCodex);
        QVERIFY(nothing.ok);
        QVERIFY(!nothing.removed);
        QCOMPARE(nothing.backupPath, QString());
        QCOMPARE(tree.read(other), foreign);
        // The one backup comes from the removal, since the installation had nothing to save.
        QCOMPARE(backupsIn(tree.path("codex")).size(), 1);
        QVERIFY(backupsIn(tree.root()).isEmpty());
    }

    // Rows with "unparsable" false are valid TOML that defines the entry in a form the line edit
    // does not handle. The others are not valid TOML at all, which includes a table defined twice
    // and a byte that cannot occur in UTF-8.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("unparsable");
        QTest::newRow("inline table") << toml({"[mcp_servers]", "tamberlode-dev = { command = \"/x\", args = [] }"})
                                      << false;
        QTest::newRow("dotted keys") << toml({"[mcp_servers]", "tamberlode-dev.command = \"/x\""}) << false;
        QTest::newRow("dotted keys at the top") << toml({"mcp_servers.tamberlode-dev.command = \"/x\""}) << false;
        QTest::newRow("array table") << toml({"[[mcp_servers.tamberlode-dev]]", "command = \"/x\""}) << false;
        QTest::newRow("array table besides the table") << toml(
            {"[mcp_servers.tamberlode-dev]", "command = \"/x\"", "[[mcp_servers.tamberlode-dev.hooks]]", "run = \"y\""})
                                                       << false;
        QTest::newRow("no value") << toml({"model ="}) << true;
        QTest::newRow("two definitions") << toml(
            {"[mcp_servers.tamberlode-dev]", "command = \"/x\"", "[mcp_servers.tamberlode-dev]"})
                                         << true;
        QTest::newRow("not utf-8") << QByteArray("model = \"o\xff\"\n") << true;
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, unparsable);
        test::FileTree tree;
        const QString path = tree.file("config.toml", content);
        const QString otherForm =
            QStringLiteral("原文件以其他写法定义了 mcp_servers.%1(内联表、点号键或数组表),未修改原文件").arg(kEntry);

        QCOMPARE(checkEntry(path, kCodex).status, EntryStatus::ConfigError);

        // Removal is tried first because it must leave no backup when it refuses. A refused
        // installation does leave one, so after it the check for an empty list would fail.
        const RemoveResult remove = removeEntry(path, kCodex);
        QVERIFY(!remove.ok);
        QCOMPARE(remove.error, unparsable ? QStringLiteral("原文件 TOML 解析失败,未改动") : otherForm);
        QVERIFY(backupsIn(tree.root()).isEmpty());

        const InstallResult install = installEntry(path, kCodex);
        QVERIFY(!install.ok);
        QCOMPARE(tree.read(install.backupPath), content);
        // Installing names the parse error and the backup in its message, while removal above
        // gives only a fixed sentence.
        if (unparsable) {
            QVERIFY2(install.error.startsWith("原文件 TOML 解析失败:"), qPrintable(install.error));
            QVERIFY2(install.error.endsWith(QStringLiteral("(已备份到 %1,未修改原文件)").arg(install.backupPath)),
                     qPrintable(install.error));
        } else {
            QCOMPARE(install.error, otherForm);
        }
        QCOMPARE(tree.read(path), content);
    }

    // "commandPath" is the command after TOML decoding. An entry whose command is missing, is no
    // string or points elsewhere is Stale; NotInstalled means that the entry's own table is
    // absent.
    void status_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<EntryStatus>("status");
        QTest::addColumn<QString>("commandPath");
        const QByteArray header = "[mcp_servers.tamberlode-dev]\n";
        QTest::newRow("literal string") << header + "command = 'C:/Apps/tamberlode-mcp'\n"
                                        << EntryStatus::Stale << "C:/Apps/tamberlode-mcp";
        // With the C++ escapes taken away, the file holds "C:\\Apps\\tamberlode-mcp" in a basic
        // string, which decodes to single backslashes.
        QTest::newRow("doubled backslashes") << header + "command = \"C:\\\\Apps\\\\tamberlode-mcp\"\n"
                                             << EntryStatus::Stale << "C:\\Apps\\tamberlode-mcp";
        QTest::newRow("escapes") << header + "command = \"a\\tb\\\"c\"\n" << EntryStatus::Stale << "a\tb\"c";
        QTest::newRow("quoted key") << header + "\"command\" = \"/opt/x\"\n" << EntryStatus::Stale << "/opt/x";
        QTest::newRow("bare value") << header + "command = 42\n" << EntryStatus::Stale << "";
        QTest::newRow("no command line") << header + "args = []\n# command = \"/x\"\n" << EntryStatus::Stale << "";
        QTest::newRow("bare header") << header << EntryStatus::Stale << "";
        QTest::newRow("sidecar") << withSidecar(header + "command = \"@P@\"\n") << EntryStatus::Installed << sidecar();
        // The direction of the slashes does not matter when the command is compared with the
        // sidecar's path, but the path is reported as the file spells it. Single quotes make a
        // TOML literal string, in which a backslash is not an escape.
        QTest::newRow("sidecar with backslashes")
            << header + "command = '" + QString(sidecar()).replace('/', '\\').toUtf8() + "'\n"
            << EntryStatus::Installed << QString(sidecar()).replace('/', '\\');
        // This header creates the parent table only implicitly, and that does not count as an
        // entry.
        QTest::newRow("sub-table alone") << QByteArray("[mcp_servers.tamberlode-dev.env]\nK = \"v\"\n")
                                         << EntryStatus::NotInstalled << "";
        QTest::newRow("production entry")
            << QByteArray("[mcp_servers.tamberlode]\ncommand = \"/x\"\n") << EntryStatus::NotInstalled << "";
    }

    void status()
    {
        QFETCH(QByteArray, content);
        QFETCH(EntryStatus, status);
        QFETCH(QString, commandPath);
        test::FileTree tree;
        const EntryCheck check = checkEntry(tree.file("config.toml", content), kCodex);
        QCOMPARE(check.status, status);
        QCOMPARE(check.commandPath, commandPath);
    }

    // The referee that stands between the line edit and the disk.
    void editReferee_data()
    {
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("error");
        const QByteArray kept = toml({"a = 1", "[keep]", "b = true"});
        const QByteArray ours = withSidecar(kSection);
        const QString notOurs = QStringLiteral("mcp_servers.tamberlode-dev 不是预期的 command 与 args");
        QTest::newRow("install as meant") << kept + "\n" + ours << true << QString();
        QTest::newRow("remove as meant") << kept << false << QString();
        // The added line follows our section directly, so it becomes a third key of our table and
        // not a key of the document.
        QTest::newRow("a key too many") << kept + "\n" + ours + "env = {}\n" << true << notOurs;
        QTest::newRow("other command") << kept + toml({"[mcp_servers.tamberlode-dev]", "command = \"/x\"", "args = []"})
                                       << true << notOurs;
        QTest::newRow("entry left behind") << kept + "\n" + ours << false << "仍含有 mcp_servers.tamberlode-dev";
        QTest::newRow("user's value changed")
            << QByteArray(kept).replace("a = 1", "a = 2") + ours << true << "其余内容与原文件不一致";
        QTest::newRow("user's table lost") << QByteArray("a = 1\n") << false << "其余内容与原文件不一致";
    }

    void editReferee()
    {
        QFETCH(QByteArray, edited);
        QFETCH(bool, install);
        QFETCH(QString, error);
        const QByteArray original =
            toml({"a = 1", "[mcp_servers.tamberlode-dev]", "command = \"/old\"", "[keep]", "b = true"});
        // A command means that exactly this entry must be present afterwards; no command means
        // that the entry must be gone.
        const std::optional<QString> command = install ? std::optional<QString>(sidecar()) : std::nullopt;
        QCOMPARE(tomlEditError(original, edited, kEntry, command), error);
        QVERIFY(tomlEditError(original, "a = [", kEntry, command).contains("第 1 行"));
    }
};

TAMBERLODE_TEST_MAIN(TestTomlClientConfig)
#include "tst_tomlclientconfig.moc"
