// A program whose folder holds no sidecar (and whose path holds a space): the sidecar check
// names the missing program and stops an install, the handshake cannot start it, and the
// client's command line quotes the path.

#include "mcp/clients/ClientConfig.h"
#include "mcp/clients/ClientTable.h"
#include "mcp/clients/ConfigFileSupport.h"
#include "mcp/clients/SidecarSelfTest.h"
#include "support/FileTree.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

using namespace tamberlode;
using namespace tamberlode::mcpsetup;

class TestSidecarMissing : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails. They depend on both
    // conditions: a sidecar in the folder would let the install go ahead, and a path without a
    // space would need no quotes.
    void initTestCase()
    {
        QVERIFY2(!QFileInfo::exists(sidecarPath()), qPrintable(sidecarPath()));
        QVERIFY(sidecarPath().contains(' '));
    }

    void sidecarCheckNamesTheMissingProgram()
    {
        // The expected path is built from the folder of the running test program, in the
        // platform's own separators.
        QCOMPARE(missingSidecarError(),
                 QStringLiteral("未找到 MCP sidecar:%1\n(它应与 tamber-lode 主程序在同一目录)。"
                                "可能是安装包未携带或被杀软删除 —— 请重新安装 TamberLode 后再接入。")
                     .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/tamberlode-mcp")));
    }

    void installStopsBeforeTouchingAnything_data()
    {
        QTest::addColumn<ConfigFormat>("format");
        QTest::newRow("json") << ConfigFormat::JsonMcpServers;
        QTest::newRow("toml") << ConfigFormat::TomlCodex;
    }

    void installStopsBeforeTouchingAnything()
    {
        QFETCH(ConfigFormat, format);
        test::FileTree tree;
        // Names a path without creating it. The folder "client" must still be missing afterwards,
        // so the install may not even prepare the directory before it checks for the sidecar.
        const QString path = tree.path("client/config");
        const InstallResult result = installEntry(path, format);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, missingSidecarError());
        QCOMPARE(result.configPath, path);
        QVERIFY(!QFileInfo::exists(tree.path("client")));
    }

    void selfTestEndsAtTheStart()
    {
        QElapsedTimer clock;
        clock.start();
        const SelfTestResult result = runSelfTest(8000);
        // Far below the 8000 ms allowed, so a program that cannot be started must be reported at
        // once instead of being waited for.
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!result.ok);
        // Compares the beginning only, because the text after the colon depends on the system.
        QVERIFY2(result.error.startsWith("无法启动 MCP sidecar 子进程 (tamberlode-mcp):"), qPrintable(result.error));
        QCOMPARE(result.elapsedMs, 0);
    }

    void cliCommandQuotesAPathWithASpace()
    {
        QCOMPARE(claudeCliCommand(), QStringLiteral("claude mcp add tamberlode-dev -- \"%1\"").arg(sidecarPath()));
    }
};

TAMBERLODE_TEST_MAIN(TestSidecarMissing)
#include "tst_sidecarmissing.moc"
