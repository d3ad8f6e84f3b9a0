// The MCP integration page over real client configuration files in the sandbox home, driven by
// its buttons, with the handshake run against the built sidecar. The program lies beside the
// sidecar in the build folder (a development build: the entry is "tamberlode-dev").

#include "gui/Theme.h"
#include "mcp/clients/ClientConfig.h"
#include "mcp/clients/ClientTable.h"
#include "support/FifoWatchdog.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/mcp/McpServerPanel.h"
#include "ui/widgets/PanelHeader.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <sys/stat.h>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

namespace {

QString home()
{
    return QDir::homePath();
}

// Returns a copy. An unknown id ends the whole test program through qFatal(), which does not
// return, so no value is needed after it.
AiClient clientById(const QString& id)
{
    for (const AiClient& client : supportedClients()) {
        if (client.id == id)
            return client;
    }
    qFatal("no client %s", qPrintable(id));
}

// The configuration file of a client's target, as the page lists it (0 is the default target).
QString targetPath(const QString& clientId, int target = 0)
{
    // value() gives an empty path for a number past the end. An instance is listed only if its
    // folder exists, so callers asking for target 1 create that folder first.
    return clientInstances(clientById(clientId), QString()).value(target).configPath;
}

// Development and release builds use different folder names. The number is filled in before the
// home path is put in front, so a percent sign in the home path cannot be taken for a placeholder.
QString codexInstanceFolder(int number)
{
    return home()
        + (isDevBuild() ? QStringLiteral("/.codex-dev-instance-%1") : QStringLiteral("/.codex-instance-%1"))
              .arg(number);
}

// Creates the missing folders and replaces the old content. A failed check leaves only this
// helper, so the calling test would go on with the file in whatever state it then has.
void writeFile(const QString& path, const QByteArray& content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A missing file, one that cannot be opened and an empty one all give an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Broken or missing JSON gives an empty object, so a lookup in it yields empty values and the
// caller's comparison fails in the normal way.
QJsonObject jsonObjectIn(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

QByteArray jsonText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// The sidecar's path as it is stored in a configuration, with forward slashes. The page itself
// displays sidecarPath() unchanged.
QString writtenSidecar()
{
    return QDir::fromNativeSeparators(sidecarPath());
}

// Entries as a client would hold them: this sidecar's, or one left by an older installation.
QByteArray claudeDesktopInstalled()
{
    // Entry name and command both match this build, which is what makes the row count as
    // connected.
    return jsonText({{"mcpServers", QJsonObject{{entryName(), QJsonObject{{"command", writtenSidecar()}}}}}});
}

QByteArray zedStale()
{
    // The entry has the right name but another program's path, so it counts as stale. This format
    // keeps the path one level deeper, inside "command". The theme is a foreign setting that must
    // survive a rewrite.
    return jsonText(
        {{"theme", "One Dark"},
         {"context_servers",
          QJsonObject{{entryName(), QJsonObject{{"command", QJsonObject{{"path", "/opt/old/tamberlode-mcp"}}}}}}}});
}

// Cut off in the middle of a value, so it cannot be parsed, although the name of the entry is
// there.
const QByteArray kBrokenJson = "{\"mcp\": {\"tamberlode-dev\": ";
// The table header is never closed, which makes the whole file invalid even though its second line
// is fine.
const QByteArray kBrokenToml = "[mcp_servers\nmodel = \"o4\"\n";

// Removes every client file and instance folder, so each test starts from an empty home.
void clearClientFiles()
{
    const QDir dir(home());
    // The names begin with a dot, so they are listed only with the Hidden flag. ".codex*" also
    // covers the instance folders of both build kinds.
    for (const QString& name : dir.entryList({".claude*", ".codex*", ".cursor", ".cline"},
                                             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFileInfo info(dir.filePath(name));
        // Some tests put a plain file where a client's folder belongs, so both kinds have to be
        // removed.
        if (info.isDir())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
    // Only the clients' own folders go; the rest of .config stays.
    for (const char* folder : {"/.config/Claude", "/.config/zed", "/.config/opencode"})
        QDir(home() + QLatin1String(folder)).removeRecursively();
}

QList<QFrame*> clientCards(const McpServerPanel& panel)
{
    return panel.findChildren<QFrame*>(QStringLiteral("mcp-client-card"));
}

// Returns null for an id without a card, as the other lookups below do for a missing row or
// button.
QFrame* clientCard(const McpServerPanel& panel, const QString& id)
{
    for (QFrame* card : clientCards(panel)) {
        if (card->property("clientId").toString() == id)
            return card;
    }
    return nullptr;
}

// Rows are told apart by configuration path, because one client can have several targets and thus
// several rows under the same id.
QFrame* rowFor(const McpServerPanel& panel, const QString& path)
{
    for (QFrame* row : panel.findChildren<QFrame*>(QStringLiteral("mcp-row"))) {
        if (row->property("configPath").toString() == path)
            return row;
    }
    return nullptr;
}

// Returns the first button with exactly this text. Several cards carry the same button texts, so
// the search has to start from the right card unless the text is unique on the page.
QPushButton* buttonWithText(const QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QStringList labelTexts(const QWidget* parent)
{
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

QColor textColor(QLabel* label)
{
    // A style sheet colour reaches the palette when the widget is polished, which normally happens
    // on showing. Many tests never show the page, and would read the default colour without this.
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

QColor token(const char* color)
{
    return QColor(QString::fromLatin1(color));
}

// The rows repeat the same object names, so these lookups start from one row and not from the
// page.
QLabel* statusOf(QFrame* row)
{
    return row->findChild<QLabel*>(QStringLiteral("mcp-row-status"));
}
QPushButton* connectOf(QFrame* row)
{
    return row->findChild<QPushButton*>(QStringLiteral("mcp-row-connect"));
}
QPushButton* removeOf(QFrame* row)
{
    return row->findChild<QPushButton*>(QStringLiteral("mcp-row-remove"));
}
QLabel* messageOf(const McpServerPanel& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("mcp-message"));
}

void click(QPushButton* button)
{
    QVERIFY(button);
    // A disabled button would swallow the mouse click without a sign, and the test would fail
    // later at an unrelated check.
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// The texts that the rows of every other target show.
QSet<QString> statusesExcept(const McpServerPanel& panel, const QStringList& paths)
{
    // Equal texts collapse into one element, so comparing the result with a set of one text proves
    // that all the other rows show that text.
    QSet<QString> texts;
    for (QFrame* row : panel.findChildren<QFrame*>(QStringLiteral("mcp-row"))) {
        if (!paths.contains(row->property("configPath").toString()))
            texts.insert(statusOf(row)->text());
    }
    return texts;
}

QStringList backupsOf(const QString& path)
{
    const QFileInfo info(path);
    // A backup lies beside its file, as the file's name plus ".bak." and a suffix. The Hidden flag
    // is needed for files whose own name begins with a dot.
    return info.dir().entryList({info.fileName() + QStringLiteral(".bak.*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// The page reads the client files when it is built and again at each show. Tests therefore write
// the files first and build the page afterwards, except where they mean to change a file behind
// its back.
class TestMcpServerPanel : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so the files one row writes cannot change the
    // state that the next one expects.
    void init() { clearClientFiles(); }

    void cardsFollowTheClientTable()
    {
        // The second folder is created before the first, so the row order checked at the end has
        // to come from the numbers and not from the time of creation.
        QDir().mkpath(codexInstanceFolder(2));
        QDir().mkpath(codexInstanceFolder(1));
        McpServerPanel panel;

        QCOMPARE(panel.sizeHint(), QSize(900, 560));
        // No minimum size of its own: the page can be made smaller than its preferred size.
        QCOMPARE(panel.minimumSizeHint(), QSize(0, 0));
        QVERIFY(labelTexts(&panel).contains(QStringLiteral("MCP接入")));
        QVERIFY(panel.findChild<PanelHeader*>());
        QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("mcp-sidecar-path"))->text(), sidecarPath());
        QLabel* badge = panel.findChild<QLabel*>(QStringLiteral("mcp-build-badge"));
        QCOMPARE(badge->text(), QStringLiteral("● 开发构建"));
        QCOMPARE(badge->toolTip(),
                 QStringLiteral("本地编译版, entry name = \"tamberlode-dev\" (与生产版隔离, 可同时挂)。"));

        QStringList ids;
        for (const QFrame* card : clientCards(panel))
            ids << card->property("clientId").toString();
        // The order is compared too: the cards must stand in this sequence.
        QCOMPARE(ids, (QStringList{"claude-code", "claude-desktop", "codex", "cursor", "cline", "zed", "opencode"}));

        for (QFrame* card : clientCards(panel)) {
            const QString id = card->property("clientId").toString();
            const bool codex = id == QLatin1String("codex");
            // The default target plus the two folders created above make three rows; each other
            // client has its default target alone.
            QCOMPARE(card->findChildren<QFrame*>(QStringLiteral("mcp-row")).size(), codex ? 3 : 1);
            const QStringList texts = labelTexts(card);
            QCOMPARE(texts.contains(QStringLiteral("共 3 个实例")), codex);
            // Covers any number: a card with a single target must have no instance count at all,
            // not merely a different one.
            QVERIFY(!texts.filter(QRegularExpression(QStringLiteral("^共 \\d+ 个实例$"))).isEmpty() == codex);
            QVERIFY(texts.contains(codex ? QStringLiteral("TOML") : QStringLiteral("JSON")));
            QVERIFY(buttonWithText(card, codex ? QStringLiteral("复制 TOML 片段") : QStringLiteral("复制 JSON 片段")));
            QPushButton* cli = buttonWithText(card, QStringLiteral("复制 CLI 命令"));
            // One client alone offers a command line to copy; on the other cards the lookup has to
            // come back null.
            QCOMPARE(cli != nullptr, id == QLatin1String("claude-code"));
            if (cli)
                QCOMPARE(cli->toolTip(), claudeCliCommand());
        }
        // The instances follow the default target, by number.
        QFrame* codex = clientCard(panel, QStringLiteral("codex"));
        const QList<QFrame*> rows = codex->findChildren<QFrame*>(QStringLiteral("mcp-row"));
        QCOMPARE(rows.at(1)->property("configPath").toString(),
                 QDir::toNativeSeparators(codexInstanceFolder(1) + QStringLiteral("/config.toml")));
        QCOMPARE(rows.at(2)->property("configPath").toString(),
                 QDir::toNativeSeparators(codexInstanceFolder(2) + QStringLiteral("/config.toml")));
    }

    void rowShowsTheStateOfItsFile_data()
    {
        // Plain string literals streamed into a row are stored as QString, so they fit these
        // columns without a conversion.
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("connectText");
        QTest::addColumn<bool>("connectEnabled");
        QTest::addColumn<bool>("removeEnabled");

        const QString connect = QStringLiteral("一键接入");
        const QString reconnect = QStringLiteral("重新接入");
        // Without a file there is something to connect and nothing to remove, so just the first
        // button is enabled.
        QTest::newRow("missing") << "cursor" << QByteArray() << "○ 未接入" << themeColorTextTertiary() << connect
                                 << true << false;
        QTest::newRow("installed") << "claude-desktop" << claudeDesktopInstalled() << "● 已接入" << themeColorSuccess()
                                   << reconnect << true << true;
        QTest::newRow("stale") << "zed" << zedStale() << "▲ 指向旧程序, 请重新接入" << themeColorWarning() << reconnect
                               << true << true;
        // Both buttons are disabled for a file that cannot be read properly, so neither action can
        // overwrite what the user has in it.
        QTest::newRow("unparsable json") << "opencode" << kBrokenJson << "⚠ 配置文件异常" << themeColorDanger()
                                         << connect << false << false;
        // Valid JSON, but its root is a list and not an object, so an entry has no place in it. It
        // is treated like a file that does not parse.
        QTest::newRow("json array") << "cline" << QByteArray("[]") << "⚠ 配置文件异常" << themeColorDanger() << connect
                                    << false << false;
        QTest::newRow("unparsable toml") << "codex" << kBrokenToml << "⚠ 配置文件异常" << themeColorDanger() << connect
                                         << false << false;
    }

    void rowShowsTheStateOfItsFile()
    {
        QFETCH(QString, clientId);
        QFETCH(QByteArray, content);
        QFETCH(QString, colour);
        const QString path = targetPath(clientId);
        // Written before the page is built, since the row takes its first state from the file at
        // that point.
        if (!content.isEmpty())
            writeFile(path, content);

        McpServerPanel panel;
        QFrame* row = rowFor(panel, path);
        QVERIFY(row);
        QTEST(statusOf(row)->text(), "status");
        QCOMPARE(textColor(statusOf(row)), QColor(colour));
        QTEST(connectOf(row)->text(), "connectText");
        QTEST(connectOf(row)->isEnabled(), "connectEnabled");
        QTEST(removeOf(row)->isEnabled(), "removeEnabled");
        // Reading the files, even a broken one, is not an action, so the message line stays
        // hidden.
        QVERIFY(messageOf(panel)->isHidden());
    }

    // A FIFO in place of a client's file would hang the page in open() while it is built (at the
    // program's start) and at every show; the row shows the failure and the bulk actions pass it.
    void fifoConfigurationShowsTheFailure_data()
    {
        // One client for each file format, so that the reading of both is covered.
        QTest::addColumn<QString>("clientId");
        QTest::newRow("json") << "cursor";
        QTest::newRow("toml") << "codex";
    }

    void fifoConfigurationShowsTheFailure()
    {
        QFETCH(QString, clientId);
        const QString path = targetPath(clientId);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Opening a FIFO for reading blocks until somebody opens it for writing. The watchdog has
        // to stand before the page is built, because that is when the file is first read.
        const test::FifoWatchdog watchdog({path});

        McpServerPanel panel;
        // Makes the page read the files a second time, which must not block either.
        panel.show();
        QFrame* row = rowFor(panel, path);
        QCOMPARE(statusOf(row)->text(), QStringLiteral("⚠ 配置文件异常"));
        QCOMPARE(textColor(statusOf(row)), token(themeColorDanger()));
        QVERIFY(!connectOf(row)->isEnabled());
        QVERIFY(!removeOf(row)->isEnabled());
        click(buttonWithText(&panel, QStringLiteral("接入全部")));
        // Seven targets in all: the FIFO is skipped and the other six have no file yet, so they
        // are written.
        QCOMPARE(messageOf(panel)->text(), QStringLiteral("批量接入完成 · 成功 6 · 跳过 1 · 失败 0 · 重启客户端生效"));
        QVERIFY2(!watchdog.fired(), "the page waited for a writer");
        // The FIFO must still be one; a regular file in its place would mean that the bulk action
        // had replaced it.
        QVERIFY(!QFileInfo(path).isFile());
    }

    void connectWritesTheEntryAndRemoveTakesItOut_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("clientName");
        QTest::newRow("json") << "cursor"
                              << "Cursor";
        QTest::newRow("toml") << "codex"
                              << "Codex";
    }

    void connectWritesTheEntryAndRemoveTakesItOut()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, clientName);
        const QString path = targetPath(clientId);
        McpServerPanel panel;
        QFrame* row = rowFor(panel, path);
        QLabel* message = messageOf(panel);

        click(connectOf(row));
        QCOMPARE(message->text(), QStringLiteral("已接入 %1 · 新建配置文件 · 重启客户端生效").arg(clientName));
        QCOMPARE(textColor(message), token(themeColorSuccess()));
        // Asked relative to the panel, which this test never shows.
        QVERIFY(message->isVisibleTo(&panel));
        QCOMPARE(statusOf(row)->text(), QStringLiteral("● 已接入"));
        QCOMPARE(connectOf(row)->text(), QStringLiteral("重新接入"));
        QVERIFY(removeOf(row)->isEnabled());
        if (clientId == QLatin1String("codex")) {
            // The file is new, so the table header of the entry is the very first thing in it.
            QVERIFY(readFile(path).startsWith("[mcp_servers." + entryName().toUtf8() + "]\n"));
        } else {
            const QJsonObject entry = jsonObjectIn(path).value("mcpServers").toObject().value(entryName()).toObject();
            QCOMPARE(entry.value("command").toString(), writtenSidecar());
        }
        // There was no earlier file, so there is nothing to back up.
        QVERIFY(backupsOf(path).isEmpty());

        // Connecting again is allowed for an entry that is already current. It rewrites an
        // existing file, and this time a backup is made first.
        click(connectOf(row));
        QCOMPARE(message->text(), QStringLiteral("已接入 %1 · 原配置已备份 · 重启客户端生效").arg(clientName));
        QCOMPARE(backupsOf(path).size(), 1);

        click(removeOf(row));
        QCOMPARE(message->text(), QStringLiteral("已从 %1 取消接入").arg(clientName));
        QCOMPARE(textColor(message), token(themeColorSuccess()));
        QCOMPARE(statusOf(row)->text(), QStringLiteral("○ 未接入"));
        QVERIFY(!removeOf(row)->isEnabled());
        // Reads the file itself, so the result does not rest on what the row claims.
        QCOMPARE(checkEntry(path, clientById(clientId).format).status, EntryStatus::NotInstalled);
    }

    // The page shows what it read last; the user may have changed the file since.
    void removeAfterTheFileChangedByHand()
    {
        const QString path = targetPath(QStringLiteral("cursor"));
        writeFile(path,
                  jsonText({{"mcpServers", QJsonObject{{entryName(), QJsonObject{{"command", writtenSidecar()}}}}}}));
        McpServerPanel panel;
        QFrame* row = rowFor(panel, path);
        QLabel* message = messageOf(panel);

        // The page still believes in the entry, so its remove button stays enabled and can be
        // pressed.
        writeFile(path, jsonText({{"mcpServers", QJsonObject{}}}));
        click(removeOf(row));
        QCOMPARE(message->text(), QStringLiteral("Cursor 中本就没有 TamberLode entry"));
        // Neither a success nor a failure: the wanted state was there already, hence the neutral
        // colour.
        QCOMPARE(textColor(message), token(themeColorTextSecondary()));
        QCOMPARE(statusOf(row)->text(), QStringLiteral("○ 未接入"));

        // A file broken after the last look: the failure is shown and the row keeps its old state.
        writeFile(path,
                  jsonText({{"mcpServers", QJsonObject{{entryName(), QJsonObject{{"command", writtenSidecar()}}}}}}));
        panel.show(); // every show reads the files again
        QCOMPARE(statusOf(row)->text(), QStringLiteral("● 已接入"));
        // Broken after the show has read it, so the page learns of the damage only when it tries
        // to remove the entry.
        writeFile(path, kBrokenJson);
        click(removeOf(row));
        QCOMPARE(message->text(), QStringLiteral("移除失败: 原文件 JSON 解析失败,未改动"));
        QCOMPARE(textColor(message), token(themeColorDanger()));
        QCOMPARE(statusOf(row)->text(), QStringLiteral("● 已接入"));
        // The failed removal must leave the file as it was, byte for byte.
        QCOMPARE(readFile(path), kBrokenJson);
    }

    void connectFailureNamesTheCause()
    {
        const QString path = targetPath(QStringLiteral("cursor"));
        // A plain file under the folder's name makes creating the folder fail for any user,
        // without relying on permissions.
        writeFile(home() + QStringLiteral("/.cursor"), "a file where the folder belongs");
        McpServerPanel panel;
        QFrame* row = rowFor(panel, path);

        click(connectOf(row));
        QLabel* message = messageOf(panel);
        QCOMPARE(message->text(), QStringLiteral("接入失败: 无法创建目录:%1").arg(QFileInfo(path).absolutePath()));
        QCOMPARE(textColor(message), token(themeColorDanger()));
        // Nothing was written, so the row still says not connected and the user can try again.
        QCOMPARE(statusOf(row)->text(), QStringLiteral("○ 未接入"));
    }

    void bulkActionsCountAndLeaveBrokenFilesAlone()
    {
        // The instance folders must exist before targetPath() is asked for instance 1, because
        // only existing ones are listed.
        QDir().mkpath(codexInstanceFolder(1));
        QDir().mkpath(codexInstanceFolder(2));
        const QString brokenToml = targetPath(QStringLiteral("codex"), 1);
        const QString brokenJson = targetPath(QStringLiteral("opencode"));
        const QString stale = targetPath(QStringLiteral("zed"));
        writeFile(targetPath(QStringLiteral("claude-desktop")), claudeDesktopInstalled());
        writeFile(stale, zedStale());
        writeFile(brokenToml, kBrokenToml);
        writeFile(brokenJson, kBrokenJson);
        McpServerPanel panel;
        QLabel* message = messageOf(panel);
        QPushButton* connectAll = buttonWithText(&panel, QStringLiteral("接入全部"));
        QPushButton* removeAll = buttonWithText(&panel, QStringLiteral("全部取消"));

        // Nine targets: one installed and two broken ones are skipped, the stale one is rewritten.
        click(connectAll);
        // The six successes are the five targets without a file and the stale one: 6 + 3 = 9.
        // Skipped targets do not spoil the success colour.
        QCOMPARE(message->text(), QStringLiteral("批量接入完成 · 成功 6 · 跳过 3 · 失败 0 · 重启客户端生效"));
        QCOMPARE(textColor(message), token(themeColorSuccess()));
        QCOMPARE(statusOf(rowFor(panel, stale))->text(), QStringLiteral("● 已接入"));
        // A setting that has nothing to do with the entry must still be there after the rewrite.
        QCOMPARE(jsonObjectIn(stale).value("theme").toString(), QStringLiteral("One Dark"));
        QCOMPARE(statusesExcept(panel, {brokenToml, brokenJson}), QSet<QString>{QStringLiteral("● 已接入")});
        QCOMPARE(statusOf(rowFor(panel, brokenToml))->text(), QStringLiteral("⚠ 配置文件异常"));
        QCOMPARE(statusOf(rowFor(panel, brokenJson))->text(), QStringLiteral("⚠ 配置文件异常"));

        click(connectAll);
        // Now the seven connected targets are skipped as well as the two broken ones, so nothing
        // is written at all.
        QCOMPARE(message->text(), QStringLiteral("批量接入完成 · 成功 0 · 跳过 9 · 失败 0 · 重启客户端生效"));
        QCOMPARE(textColor(message), token(themeColorSuccess()));

        click(removeAll);
        // The seven connected targets lose their entry. The broken files are passed over without
        // being counted, so the two numbers add up to 7 and not to 9.
        QCOMPARE(message->text(), QStringLiteral("批量取消完成 · 成功 7 · 失败 0"));
        QCOMPARE(textColor(message), token(themeColorSuccess()));
        QCOMPARE(statusesExcept(panel, {brokenToml, brokenJson}), QSet<QString>{QStringLiteral("○ 未接入")});
        QCOMPARE(statusOf(rowFor(panel, brokenToml))->text(), QStringLiteral("⚠ 配置文件异常"));

        click(removeAll);
        // With no connected target left, the page says so instead of reporting a count of zero.
        QCOMPARE(message->text(), QStringLiteral("没有已接入的目标需要取消"));
        QCOMPARE(textColor(message), token(themeColorTextSecondary()));
        // Two bulk connects and two bulk removals have passed over these files. Unchanged content
        // and no backups show that none of them wrote there.
        QCOMPARE(readFile(brokenToml), kBrokenToml);
        QCOMPARE(readFile(brokenJson), kBrokenJson);
        QVERIFY(backupsOf(brokenToml).isEmpty());
        QVERIFY(backupsOf(brokenJson).isEmpty());
    }

    void bulkConnectShowsOnlyTheFirstError()
    {
        // Two of the seven targets cannot get their folder, which leaves five successes. Both
        // failures give the same kind of error, and the folder named in the message shows which
        // one was kept.
        writeFile(home() + QStringLiteral("/.cursor"), "not a folder");
        writeFile(home() + QStringLiteral("/.cline"), "not a folder either");
        McpServerPanel panel;

        click(buttonWithText(&panel, QStringLiteral("接入全部")));
        QLabel* message = messageOf(panel);
        QCOMPARE(message->text(),
                 QStringLiteral("批量接入完成 · 成功 5 · 跳过 0 · 失败 2 (无法创建目录:%1) · 重启客户端生效")
                     .arg(QFileInfo(targetPath(QStringLiteral("cursor"))).absolutePath()));
        // A partly failed run gets the warning colour, unlike a run that merely skipped targets.
        QCOMPARE(textColor(message), token(themeColorWarning()));
    }

    void copyButtonsFillTheClipboard_data()
    {
        QTest::addColumn<QString>("clientId"); // empty: the endpoint card
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("sidecar path") << QString() << "复制路径" << sidecarPath()
                                      << QStringLiteral("已复制程序路径: %1").arg(sidecarPath());
        QTest::newRow("json") << "cursor"
                              << "复制 JSON 片段" << configSnippet(ConfigFormat::JsonMcpServers)
                              << "JSON 配置片段已复制到剪贴板";
        // The button has the same text as on the other JSON cards, but this client needs its own
        // layout, so the copied text has to differ.
        QTest::newRow("zed json") << "zed"
                                  << "复制 JSON 片段" << configSnippet(ConfigFormat::JsonZed)
                                  << "JSON 配置片段已复制到剪贴板";
        QTest::newRow("toml") << "codex"
                              << "复制 TOML 片段" << configSnippet(ConfigFormat::TomlCodex)
                              << "TOML 配置片段已复制到剪贴板";
        QTest::newRow("cli") << "claude-code"
                             << "复制 CLI 命令" << claudeCliCommand()
                             << QStringLiteral("CLI 命令已复制: %1").arg(claudeCliCommand());
    }

    void copyButtonsFillTheClipboard()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, button);
        // Every row starts with an empty clipboard, so a text left by the row before cannot pass
        // for a copy.
        QGuiApplication::clipboard()->clear();
        McpServerPanel panel;
        // An empty id means the whole page. The cast gives both branches a common type, since
        // panel and card are related only through QWidget.
        QWidget* scope = clientId.isEmpty() ? static_cast<QWidget*>(&panel) : clientCard(panel, clientId);

        click(buttonWithText(scope, button));
        QTEST(QGuiApplication::clipboard()->text(), "copied");
        QTEST(messageOf(panel)->text(), "confirmation");
        QCOMPARE(textColor(messageOf(panel)), token(themeColorSuccess()));
    }

    void selfTestRunsTheHandshakeWithTheSidecar()
    {
        McpServerPanel panel;
        QPushButton* selfTest = buttonWithText(&panel, QStringLiteral("自检链路"));
        QLabel* message = messageOf(panel);

        // Runs in the one pass of the event loop the page allows before the blocking handshake.
        bool seenDuringRun = false;
        // Queued before the click and not called at once: a direct call would find the button
        // still enabled. A failed check inside returns from the lambda alone, but still marks the
        // test as failed.
        QMetaObject::invokeMethod(
            &panel,
            [&] {
                seenDuringRun = true;
                QVERIFY(!selfTest->isEnabled());
                QCOMPARE(message->text(), QStringLiteral("正在 spawn MCP 子进程握手…"));
                QCOMPARE(textColor(message), token(themeColorTextSecondary()));
            },
            Qt::QueuedConnection);
        // Returns after the handshake is over, so the final message can be read without waiting.
        click(selfTest);
        // Without this the test would also pass if the page never processed events before
        // blocking, because the checks in the lambda would simply not run.
        QVERIFY(seenDuringRun);
        // The tool count and the protocol are fixed parts of the expected answer; the duration
        // alone may vary.
        QVERIFY2(QRegularExpression(QStringLiteral("^✓ 链路正常 — 21 个工具, 协议 2024-11-05, 耗时 \\d+ms$"))
                     .match(message->text())
                     .hasMatch(),
                 qPrintable(message->text()));
        QCOMPARE(textColor(message), token(themeColorSuccess()));
        QVERIFY(selfTest->isEnabled());
    }

    // Run under Xvfb: the page as a person sees it, in both themes.
    // The HTTP command in the note is one unit: at no width of the card does a line end inside
    // it, neither at its space nor at one of its hyphens.
    // The HTTP command in the note is one unit: at no width of the card does a line end inside
    // it, neither at its space nor at one of its hyphens.
    void httpCommandIsNeverCutAtALineEnd()
    {
        // Line breaks depend on the width of the letters, so the text is measured in the program's
        // own font.
        const test::WidgetShot::ProgramFont font;
        McpServerPanel panel;
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        // The note is found by a phrase in its text.
        const auto found = std::find_if(labels.cbegin(), labels.cend(),
                                        [](const QLabel* label) { return label->text().contains("Streamable HTTP"); });
        QVERIFY(found != labels.cend());
        // Laid out by a label of its own, as the card's label does, at every width in turn.
        QLabel note((*found)->text());
        // Format and style are copied from the card's label, because either could move the line
        // breaks.
        note.setTextFormat((*found)->textFormat());
        note.setWordWrap(true);
        note.setStyleSheet((*found)->styleSheet());
        note.show();
        QVERIFY(QTest::qWaitForWindowExposed(&note));
        // Collects every failing width instead of stopping at the first, so the failure message
        // shows the whole range.
        QStringList cuts;
        for (int width = 240; width <= 1000; ++width) {
            // The height follows from the width, so the text is laid out without being squeezed at
            // any step.
            note.setFixedSize(width, note.heightForWidth(width));
            note.repaint(); // lays the text out at this width
            // The label's own document is examined, since it holds the line breaks that are really
            // drawn.
            const auto* document = note.findChild<QTextDocument*>();
            QVERIFY(document);
            const QTextBlock block = document->begin();
            const qsizetype start = block.text().indexOf(QStringLiteral("tamber"));
            // Searches from the start of the command, so an earlier "http" in the note is not
            // taken. The 4 is the length of "http", which puts `end` just behind the last letter.
            const qsizetype end = block.text().indexOf(QStringLiteral("http"), start) + 4;
            QVERIFY(start >= 0 && end > start);
            const QTextLayout* layout = block.layout();
            // Compares the lines of the first and the last character. A break at any place between
            // them puts the two on different lines, so no break point has to be tested by itself.
            if (layout->lineForTextPosition(int(start)).lineNumber()
                != layout->lineForTextPosition(int(end) - 1).lineNumber())
                cuts.append(QString::number(width));
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(QStringLiteral("cut at widths ") + cuts.join(QLatin1Char(' '))));
    }

    void picturesInBothThemes()
    {
        // The home is set up with one connected, one stale and one broken target, so the pictures
        // show the different row states together.
        QDir().mkpath(codexInstanceFolder(1));
        writeFile(targetPath(QStringLiteral("claude-desktop")), claudeDesktopInstalled());
        writeFile(targetPath(QStringLiteral("zed")), zedStale());
        writeFile(targetPath(QStringLiteral("codex"), 1), kBrokenToml);
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            McpServerPanel panel; // the window builds its pages again after a theme switch
            panel.resize(1100, 720);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            // The handshake puts a message on the page, so the pictures include the message line.
            click(buttonWithText(&panel, QStringLiteral("自检链路")));
            // Lets pending layout and paint events run, so the picture shows the page after the
            // message.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&panel, QStringLiteral("mcpserverpanel-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
            const QImage picture = panel.grab().toImage();
            // Four pixels from the left at half height lies in the page's margin, so this checks
            // the page's own background. The colours are compared as text, hence the upper case.
            QCOMPARE(test::WidgetShot::colorAt(picture, QPoint(4, picture.height() / 2)),
                     QString::fromLatin1(themeColorBackground()).toUpper());

            // Further down: the stale Zed entry and the broken Codex instance.
            auto* list = panel.findChild<QScrollArea*>();
            // Scrolls the list until the card is in view. The events have to be processed before
            // the picture is taken, or it could show the old position.
            list->ensureWidgetVisible(clientCard(panel, QStringLiteral("zed")));
            QCoreApplication::processEvents();
            QVERIFY(!test::WidgetShot::save(&panel, QStringLiteral("mcpserverpanel-lower-%1").arg(mode)).isEmpty());
            list->ensureWidgetVisible(rowFor(panel, targetPath(QStringLiteral("codex"), 1)));
            QCoreApplication::processEvents();
            QVERIFY(!test::WidgetShot::save(&panel, QStringLiteral("mcpserverpanel-middle-%1").arg(mode)).isEmpty());
        }
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestMcpServerPanel)
#include "tst_mcpserverpanel.moc"
