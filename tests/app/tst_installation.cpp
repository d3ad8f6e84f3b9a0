// The programs installed with `cmake --install` into a fresh prefix, then started from there as a
// user starts them: without the test runner's development mark. The installed copy must be a
// production build and find its sidecar beside it.

#include "mcp/clients/ClientTable.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace tamberlode;

namespace {

QByteArray request(int id, const QString& method, const QJsonObject& params = {})
{
    QJsonObject line{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.isEmpty())
        line.insert("params", params);
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

QJsonObject resultOf(const std::optional<QByteArray>& line)
{
    return line ? QJsonDocument::fromJson(*line).object().value("result").toObject() : QJsonObject();
}

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;

    QString installed(const QString& program) const { return m_prefix.filePath("bin/" + program); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TAMBERLODE_CMAKE_COMMAND),
                      {"--install", qEnvironmentVariable("TAMBERLODE_BUILD_DIR"), "--prefix", m_prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void bothProgramsAreInstalledSideBySide()
    {
        for (const QString& program : {QStringLiteral("tamber-lode"), QStringLiteral("tamberlode-mcp")}) {
            const QFileInfo file(installed(program));
            QVERIFY2(file.isFile() && file.isExecutable(), qPrintable(file.filePath()));
        }
    }

    // The rule is applied to the path the installed program reports for itself; it is the
    // mark of the test runner alone that makes a development build of it here.
    void installedCopyIsAProductionBuild()
    {
        const test::ScopedEnvironmentVariable production("TAMBERLODE_DEV", QByteArray());
        test::ChildProcess gui;
        QVERIFY2(gui.start(installed("tamber-lode"), {"--mcp-stdio"}), qPrintable(gui.errorString()));
        gui.writeLine(request(1, "tools/call", {{"name", "get_app_info"}}));
        const QJsonArray content = resultOf(gui.readLine()).value("content").toArray();
        gui.closeInput();
        QVERIFY(gui.waitForExit());
        QVERIFY(!content.isEmpty());
        const QString text = content.first().toObject().value("text").toString();
        const QString executable = QJsonDocument::fromJson(text.toUtf8()).object().value("executable").toString();
        QCOMPARE(QFileInfo(executable).canonicalFilePath(), QFileInfo(installed("tamber-lode")).canonicalFilePath());
        QVERIFY(!mcpsetup::isDevBuild(executable));
    }

    // What the installed GUI registers and its self-test starts: tamberlode-mcp in its own folder.
    void sidecarBesideTheInstalledProgramAnswersTheHandshake()
    {
        const test::ScopedEnvironmentVariable production("TAMBERLODE_DEV", QByteArray());
        test::ChildProcess sidecar;
        const QString sidecarPath = QFileInfo(installed("tamber-lode")).absolutePath() + "/tamberlode-mcp";
        QVERIFY2(sidecar.start(sidecarPath), qPrintable(sidecar.errorString()));
        sidecar.writeLine(request(1, "initialize",
                                  {{"protocolVersion", "2024-11-05"},
                                   {"capabilities", QJsonObject()},
                                   {"clientInfo", QJsonObject{{"name", "install-check"}, {"version", "1.0"}}}}));
        sidecar.writeLine(request(2, "tools/list"));
        QCOMPARE(resultOf(sidecar.readLine()).value("serverInfo").toObject().value("name").toString().isEmpty(), false);
        QCOMPARE(resultOf(sidecar.readLine()).value("tools").toArray().size(), 21);
        sidecar.closeInput();
        QVERIFY(sidecar.waitForExit());
        QCOMPARE(sidecar.exitCode(), 0);
    }
};

TAMBERLODE_TEST_MAIN(TestInstallation)
#include "tst_installation.moc"
