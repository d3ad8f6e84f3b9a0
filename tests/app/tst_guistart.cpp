// The GUI program started as a child in a home where every file it reads at start-up, and every
// AI client's configuration file, is a FIFO. Opening one of them for reading would wait for a writer and the
// window would never come; the program must start, draw the MCP page and quit, and each
// component must say what it refused.

#include "core/AppPaths.h"
#include "mcp/clients/ClientTable.h"
#include "support/ChildProcess.h"
#include "support/FifoWatchdog.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tamberlode;

namespace {

struct StoredPath {
    QString name;
    QString path;
    QString warning; // what the component logs when it refuses the FIFO
};

QList<StoredPath> storedPaths()
{
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/TamberLode/TamberLode.conf");
    const QString keyFile = sharedDataDir() + QStringLiteral("/secret.key");
    const QString profiles = sharedDataDir() + QStringLiteral("/ai-profiles.json");
    QList<StoredPath> paths{
        {"settings", settings, "[SettingsService] 设置文件不是普通文件"},
        {"clipboard", appDataDir() + "/clipboard.json", "[ClipboardService] clipboard.json 无法读取"},
        {"chat sessions", appDataDir() + "/ai_sessions.json",
         "[ChatSessionStore] ai_sessions.json 无法读取: 不是普通文件"},
        {"ai profiles", profiles, "[AiProfileService] 无法读取 " + profiles + ": 不是普通文件"},
        {"key file", keyFile, "无法读取密钥文件 " + keyFile + ": 不是普通文件"},
    };
    // The targets the MCP page checks while it is built (this is a development build, as the
    // program beside it is).
    for (const mcpsetup::AiClient& client : mcpsetup::supportedClients()) {
        for (const mcpsetup::AiClientInstance& target : mcpsetup::clientInstances(client, QString()))
            paths.append(
                {client.id, target.configPath, "[mcpsetup] 无法读取 " + target.configPath + " — 不是普通文件"});
    }
    return paths;
}

// A profile store of an older version, whose protected key makes the program look for the key
// file while the chat page is built.
void writeOlderProfileStore()
{
    const QJsonObject profile{
        {"id", "older"},
        {"name", "older"},
        {"model", "m"},
        {"apiKeyEnc", QString::fromLatin1(QByteArray("TLK\x00\x01", 5).append(40, 'q').toBase64())}};
    const QJsonObject store{{"version", 2}, {"activeId", "older"}, {"profiles", QJsonArray{profile}}};
    test::FileTree().file(appDataDir() + "/ai-profiles.json", QJsonDocument(store).toJson());
}

} // namespace

class TestGuiStart : public QObject {
    Q_OBJECT

    QTemporaryDir m_output;
    QByteArray m_standardError;
    bool m_exited = false;
    int m_exitCode = -1;
    bool m_released = false;

private slots:
    void initTestCase()
    {
        writeOlderProfileStore();
        QStringList fifos;
        test::FileTree tree;
        for (const StoredPath& stored : storedPaths())
            fifos << tree.fifo(stored.path);
        const test::FifoWatchdog watchdog(fifos, 10000);

        test::ChildProcess gui;
        QVERIFY2(gui.start("tamber-lode", {"--shot", m_output.filePath("mcp.png"), "--panel", "mcp"}),
                 qPrintable(gui.errorString()));
        m_exited = gui.waitForExit(30000);
        m_exitCode = gui.exitCode();
        m_standardError = gui.standardError();
        m_released = watchdog.fired();
    }

    void programStartsAndDrawsTheMcpPage()
    {
        QVERIFY2(!m_released, "the program waited in open() for a writer of a FIFO");
        QVERIFY2(m_exited, m_standardError.constData());
        QCOMPARE(m_exitCode, 0);
        QFile picture(m_output.filePath("mcp.png"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QVERIFY(picture.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
    }

    void eachComponentSaysWhatItRefused_data()
    {
        QTest::addColumn<QString>("warning");
        for (const StoredPath& stored : storedPaths())
            QTest::newRow(qPrintable(stored.name)) << stored.warning;
    }

    void eachComponentSaysWhatItRefused()
    {
        QFETCH(QString, warning);
        QVERIFY2(QString::fromUtf8(m_standardError).contains(warning), m_standardError.constData());
    }
};

TAMBERLODE_TEST_MAIN(TestGuiStart)
#include "tst_guistart.moc"
