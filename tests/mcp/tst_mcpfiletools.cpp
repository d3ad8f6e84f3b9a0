// The file tools through the sidecar over its real standard input and output, on a machine
// of fixture folders, with a stand-in GUI answering the real consent socket.

#include "FileToolsFixture.h"
#include "mcp/ConsentProtocol.h"
#include "support/ChildProcess.h"
#include "support/ConsentPeer.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <memory>

using namespace tamberlode;
using test::fieldOf;

namespace {

// 50 * 1024 * 1024. The search test adds one byte to get a file just above this size.
constexpr qint64 kFiftyMegabytes = 52428800;

// The outcome of one tool call. isError starts as true, so an answer that never arrived cannot
// pass for a success.
struct ToolAnswer {
    QString text;
    bool isError = true;
    // The text of a successful call is itself a JSON document and needs a second parse. Plain
    // error text gives an empty object.
    QJsonObject result() const { return QJsonDocument::fromJson(text.toUtf8()).object(); }
};

// Every entry below `root` with its size, links listed as links and never entered.
QMap<QString, qint64> snapshot(const QString& root)
{
    // The map is sorted by path, so two snapshots compare equal whatever order the file system
    // lists its entries in.
    QMap<QString, qint64> entries;
    // Hidden and System bring in dot files, sockets and broken links, which a plain listing would
    // leave out and whose loss would go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.fileName() != QLatin1String(kConsentSocketName))
            entries.insert(entry.filePath(), entry.isSymLink() ? -1 : entry.size());
    }
    return entries;
}

} // namespace

// Each test gets its own fixture folders and its own sidecar process, so files made by one test
// are not seen by the next. Tests talk to the sidecar through call(), one request and one reply at
// a time.
class TestMcpFileTools : public QObject {
    Q_OBJECT

    std::unique_ptr<test::JunkFixture> m_machine;
    std::unique_ptr<test::ChildProcess> m_server;
    // Runs on across the tests although each has a new sidecar, so no id is used twice in a run.
    int m_nextId = 1;

    // Sends a tools/call request and waits for the single line that answers it. The two levels of
    // failure stay apart: no reply gives the default answer with empty text, while a tool that
    // failed gives its message with isError set.
    ToolAnswer call(const QString& tool, const QJsonObject& arguments)
    {
        const int id = m_nextId++;
        const QJsonObject request{{"jsonrpc", "2.0"},
                                  {"id", id},
                                  {"method", "tools/call"},
                                  {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
        // A message ends at the line break, so the JSON must be compact; the indented form would
        // be split into several broken messages.
        m_server->writeLine(QJsonDocument(request).toJson(QJsonDocument::Compact));
        const std::optional<QByteArray> line = m_server->readLine(30000);
        if (!line) {
            qWarning() << "no reply; stderr:" << m_server->standardError();
            return {};
        }
        const QJsonObject response = QJsonDocument::fromJson(*line).object();
        // A reply with the wrong id is only reported. The test goes on with it, and the warning
        // explains the comparison that then fails.
        if (response["id"].toInt() != id)
            qWarning() << "reply to another request:" << *line;
        const QJsonObject result = response["result"].toObject();
        return {result["content"][0]["text"].toString(), result["isError"].toBool()};
    }

    QString path(const QString& relative) const { return m_machine->path(relative); }

private slots:
    // The fixture's variables must be in place before the sidecar starts: it inherits them.
    void init()
    {
        m_machine = std::make_unique<test::JunkFixture>();
        m_server = std::make_unique<test::ChildProcess>();
        QVERIFY2(m_server->start("tamberlode-mcp"), qPrintable(m_server->errorString()));
    }

    void cleanup()
    {
        // The end of its input is what tells the sidecar to leave, so this also checks that it
        // ends by itself. The process is released before the fixture, which keeps its folders in
        // place while it runs.
        m_server->closeInput();
        QVERIFY(m_server->waitForExit());
        m_server.reset();
        m_machine.reset();
    }

    void scanJunkMeasuresTheFixture()
    {
        const ToolAnswer answer = call("scan_junk", {});
        QVERIFY2(!answer.isError, qPrintable(answer.text));
        const QJsonObject scan = answer.result();
        QCOMPARE(fieldOf(scan["categories"], "category_id"),
                 (QStringList{"user_temp", "crash_dumps", "chrome_cache", "jetbrains_cache"}));
        // fieldOf gives the numbers as text, in the order of the categories. They must add up to
        // the totals below: 6000 + 700 + 500 + 4096 = 11296 bytes and 3 + 7 + 1 + 1 = 12 files.
        QCOMPARE(fieldOf(scan["categories"], "size_bytes"), (QStringList{"6000", "700", "500", "4096"}));
        QCOMPARE(fieldOf(scan["categories"], "file_count"), (QStringList{"3", "7", "1", "1"}));
        QCOMPARE(scan["total_size_bytes"].toInteger(), 11296);
        QCOMPARE(scan["total_file_count"].toInteger(), 12);
        const QJsonArray dumpSamples = scan["categories"][1]["sample_paths"].toArray();
        // Seven dumps are counted but only five are given as samples, so the list is capped and
        // the count is not.
        QCOMPARE(dumpSamples.size(), 5);
        for (const QJsonValue& sample : dumpSamples)
            QVERIFY(!sample.toString().contains("escape") && !sample.toString().contains("secret"));
    }

    void findLargeFilesFindsSparseFiles()
    {
        const test::FileTree& tree = m_machine->tree();
        // A sparse file has its full length without taking the disk space: 3 << 30 is 3221225472
        // bytes. old-setup.exe lies in a hidden folder and is just above 50 MB.
        tree.sparseFile("home/Downloads/disk.img", qint64(3) << 30);
        tree.sparseFile("home/.local/old-setup.exe", kFiftyMegabytes + 1);
        tree.file("home/notes.txt", 10);
        // At 4 GiB this would be the largest hit, but it can be reached from home only through the
        // link. Its absence from the results shows that links are not followed.
        tree.sparseFile("outside/elsewhere.img", qint64(4) << 30);
        tree.symlink("home/outside-link", path("outside"));

        // With no root_path the search starts at the home folder. Hits are listed from the largest
        // down.
        const ToolAnswer answer = call("find_large_files", {});
        QVERIFY2(!answer.isError, qPrintable(answer.text));
        const QJsonObject found = answer.result();
        QCOMPARE(found["root_path"].toString(), path("home"));
        QCOMPARE(found["scanned_files"].toInteger(), 3);
        QCOMPARE(found["hit_count"].toInteger(), 2);
        QCOMPARE(fieldOf(found["files"], "path"),
                 (QStringList{path("home/Downloads/disk.img"), path("home/.local/old-setup.exe")}));
        QCOMPARE(fieldOf(found["files"], "size_bytes"),
                 (QStringList{QString::number(qint64(3) << 30), QString::number(kFiftyMegabytes + 1)}));
        // The sizes are given in whole megabytes: 3221225472 / 1048576 = 3072, and the extra byte
        // in 52428801 does not show in the 50.
        QCOMPARE(fieldOf(found["files"], "size_mb"), (QStringList{"3072", "50"}));

        const ToolAnswer missing = call("find_large_files", {{"root_path", path("nowhere")}});
        QCOMPARE(missing.isError, true);
        QCOMPARE(missing.text, "Tool 'find_large_files' failed: 路径不存在: " + path("nowhere"));
    }

    void verifySignaturesOfAPlainFile()
    {
        const QString plain = m_machine->tree().file("home/tool.exe", 64);
        // The same path is given twice and counted once, so duplicates are merged before the files
        // are checked.
        const QJsonObject verified = call("verify_signatures", {{"paths", QJsonArray{plain, plain}}}).result();
        QCOMPARE(verified["total"].toInt(), 1);
        QCOMPARE(verified["unknown"].toInt(), 1);
        QCOMPARE(verified["results"].toArray(), (QJsonArray{QJsonObject{{"path", plain}, {"signature", "未知"}}}));

        // Linux lists no processes, so there is nothing to verify.
        QCOMPARE(call("verify_signatures", {}).result()["note"].toString(),
                 "无可验签路径 (入参 paths 为空且无可读 exe 路径的进程)");
    }

    void cleanJunkAsksThenKeepsEverythingOnLinux()
    {
        // Taken before the call and compared after it, so any file deleted, added or resized by
        // the refused cleaning would show.
        const QMap<QString, qint64> before = snapshot(m_machine->tree().root());
        test::ConsentPeer gui;
        QVERIFY(gui.start(QStringLiteral(CONSENT_PEER_HELPER), "tamber-lode"));

        const ToolAnswer answer =
            call("clean_junk", {{"category_ids", QJsonArray{"crash_dumps", "jetbrains_cache"}}, {"reason", "清理"}});
        QCOMPARE(answer.isError, true);
        // The failure names the platform and not the consent, so the request was put to the GUI
        // first and deletion was refused only afterwards.
        QCOMPARE(answer.text, "Tool 'clean_junk' failed: 当前平台不支持回收站删除");

        QByteArray printed;
        // The helper prints from another process, so its output may arrive in pieces. They are
        // gathered until the line is complete.
        QTRY_VERIFY((printed += gui.output()).endsWith('\n'));
        QVERIFY2(printed.startsWith("request:"), printed.constData());
        // Skips the 8 characters of "request:"; the rest of the line is the JSON that the GUI
        // received.
        const QJsonObject request = QJsonDocument::fromJson(printed.mid(8).trimmed()).object();
        QCOMPARE(request["action"].toString(), "clean_junk");
        // The two categories hold 7 + 1 files and 700 + 4096 = 4796 bytes, about 0.005 MB, which
        // is shown as 0.0.
        QCOMPARE(request["summary"].toString(), "AI 请求清理 2 类垃圾 (共 8 个文件, 约 0.0 MB) 到回收站");
        QCOMPARE(request["reason"].toString(), "清理");
        gui.stop();

        QCOMPARE(snapshot(m_machine->tree().root()), before);
        QVERIFY(QFileInfo::exists(path("outside/secret.txt")));
    }

    // No consent peer is started here, so the cleaning stops with a message that the main program
    // is not running. Unlocking reports the platform instead, so that check comes before the
    // question of consent.
    void writeToolsWithoutTheGui()
    {
        const ToolAnswer clean = call("clean_junk", {{"category_ids", QJsonArray{"crash_dumps"}}});
        QCOMPARE(clean.isError, true);
        QVERIFY2(clean.text.startsWith("Tool 'clean_junk' failed: TamberLode 主程序未运行"), qPrintable(clean.text));

        const ToolAnswer unlock = call("unlock_file", {{"path", path("home")}});
        QCOMPARE(unlock.isError, true);
        QCOMPARE(unlock.text, "Tool 'unlock_file' failed: FileUnlockService 仅支持 Windows 10+");
    }
};

TAMBERLODE_TEST_MAIN(TestMcpFileTools)
#include "tst_mcpfiletools.moc"
