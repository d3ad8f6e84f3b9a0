/*
 * Checks how a service's command line becomes the path of a file, in two stages. The expansion
 * tests set SystemRoot and windir and compare the text that expandServicePath returns, without
 * needing real files. The resolution tests pass a whole ServiceItem to resolveBinaryPath, which
 * also has to cut off arguments and, where no extension marks the end of the path, look at the
 * disk. Both use data rows, and each row sets the environment anew through scoped objects that
 * must outlive the call under test.
 */
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestMain.h"
#include "ui/panels/services/ServiceBinaryPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tamberlode;
using tamberlode::test::ScopedEnvironmentVariable;

// The environment values stand for Windows folders; on this system they name real temporary
// folders, so the existence checks of the resolution can be driven with real files.
class TestServiceBinaryPath : public QObject {
    Q_OBJECT

private slots:
    // SystemRoot is R:\Win for every row here; the first column gives windir, with a null array
    // where it is to be missing.
    void expandsSystemFolders_data()
    {
        QTest::addColumn<QByteArray>("windir");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expanded");
        const QByteArray unset;
        QTest::newRow("leading \\SystemRoot") << unset << "\\SystemRoot\\System32\\drivers\\x.sys"
                                              << "R:\\Win\\System32\\drivers\\x.sys";
        // The marker is matched without regard to case.
        QTest::newRow("\\systemroot in other case") << unset << "\\systemroot\\x.exe"
                                                    << "R:\\Win\\x.exe";
        QTest::newRow("\\SystemRoot alone") << unset << "\\SystemRoot"
                                            << "R:\\Win";
        // This row and the next two fix the limits of the marker: it counts only at the very start
        // and only as a whole folder name. \SystemRootKit starts with the same 11 characters, but
        // a K follows instead of a separator or the end.
        QTest::newRow("SystemRoot inside a folder name stays") << unset << "D:\\Tools\\SystemRootKit\\x.exe"
                                                               << "D:\\Tools\\SystemRootKit\\x.exe";
        QTest::newRow("\\SystemRoot in the middle stays") << unset << "D:\\Tools\\SystemRoot\\x.exe"
                                                          << "D:\\Tools\\SystemRoot\\x.exe";
        QTest::newRow("\\SystemRootKit at the start stays") << unset << "\\SystemRootKit\\x.exe"
                                                            << "\\SystemRootKit\\x.exe";
        // The percent form is replaced wherever it occurs, here twice in one string, and the
        // quotes are left alone.
        QTest::newRow("%SystemRoot% anywhere, any case") << unset << "\"a\" %systemroot%\\b %SYSTEMROOT%\\c"
                                                         << "\"a\" R:\\Win\\b R:\\Win\\c";
        QTest::newRow("%windir% falls back to SystemRoot") << unset << "%WinDir%\\x.exe"
                                                           << "R:\\Win\\x.exe";
        // A windir that is set wins over the fallback and has no effect on %SystemRoot%.
        QTest::newRow("%windir% from windir") << QByteArray("W:\\Other") << "%windir%\\x.exe %SystemRoot%"
                                              << "W:\\Other\\x.exe R:\\Win";
        QTest::newRow("native prefix") << unset << "\\??\\C:\\Drivers\\x.sys"
                                       << "C:\\Drivers\\x.sys";
        // The leading space keeps the prefix from matching and is itself trimmed away, so the
        // prefix has to be tested before the trimming. With the order reversed the result would be
        // C:\x.sys.
        QTest::newRow("native prefix only exactly at the start") << unset << " \\??\\C:\\x.sys"
                                                                 << "\\??\\C:\\x.sys";
        QTest::newRow("trimmed") << unset << "  C:\\x.exe \t"
                                 << "C:\\x.exe";
    }

    void expandsSystemFolders()
    {
        QFETCH(QByteArray, windir);
        QFETCH(QString, path);
        QFETCH(QString, expanded);
        const ScopedEnvironmentVariable root("SystemRoot", "R:\\Win");
        const ScopedEnvironmentVariable win("windir", windir);
        // fromNativeSeparators changes backslashes to slashes on Windows only; elsewhere the
        // expected text is compared as the row gives it.
        QCOMPARE(servicebinary::expandServicePath(path), QDir::fromNativeSeparators(expanded));
    }

    // Markers without a value must stay as text. Replacing them with nothing would turn this input
    // into two bare backslashes.
    void withoutSystemRootNothingIsReplaced()
    {
        const ScopedEnvironmentVariable root("SystemRoot", QByteArray());
        const ScopedEnvironmentVariable win("windir", QByteArray());
        QCOMPARE(servicebinary::expandServicePath(QStringLiteral("\\SystemRoot\\%SystemRoot%\\%windir%")),
                 QStringLiteral("\\SystemRoot\\%SystemRoot%\\%windir%"));
    }

    void resolvesTheFileACommandLineRuns_data()
    {
        QTest::addColumn<QString>("command"); // "<root>" is the temporary folder, SystemRoot points there
        QTest::addColumn<QString>("resolved");
        QTest::newRow("empty") << "  "
                               << "";
        // A quoted path is taken as it stands: the arguments after it are dropped and the file
        // need not exist.
        QTest::newRow("quoted, missing file, not checked") << "\"<root>/missing app/a.exe\" -k"
                                                           << "<root>/missing app/a.exe";
        QTest::newRow("quoted with a marker") << "\"%SystemRoot%/bin/x.exe\""
                                              << "<root>/bin/x.exe";
        // Empty quotes name no file, so the text is handled as unquoted and cut after the
        // extension; the quotes remain in the result.
        QTest::newRow("empty quotes go through the pattern") << "\"\" C:/x.exe -k"
                                                             << "\"\" C:/x.exe";
        QTest::newRow("one quote alone goes through the pattern") << "\"C:/x.exe -k"
                                                                  << "\"C:/x.exe";
        QTest::newRow("shortest prefix with arguments") << "C:/svc/host.exe -k netsvcs"
                                                        << "C:/svc/host.exe";
        // A space does not end an unquoted path, the extension does, in either case of letters.
        // The result keeps the spelling of the input.
        QTest::newRow("space in a folder before the extension") << "C:/Program Files/Vendor/svc.EXE /service"
                                                                << "C:/Program Files/Vendor/svc.EXE";
        QTest::newRow("dll at the end") << "C:/lib/x.Dll"
                                        << "C:/lib/x.Dll";
        // The .exe inside .exec is followed by a c, so the search goes on to .sys.
        QTest::newRow("extension must end the word") << "C:/a.exec.sys"
                                                     << "C:/a.exec.sys";
        QTest::newRow("leading \\SystemRoot driver") << "\\SystemRoot\\drv\\x.sys"
                                                     << "<root>\\drv\\x.sys";
        QTest::newRow("native prefix") << "\\??\\C:/x.sys"
                                       << "C:/x.sys";
        // With no extension to cut at, the whole text is accepted because the test has created
        // this file.
        QTest::newRow("existing file without extension") << "<root>/bin/daemon"
                                                         << "<root>/bin/daemon";
        // A folder also passes the existence check.
        QTest::newRow("existing folder") << "%SystemRoot%/bin"
                                         << "<root>/bin";
        // The whole text, flag included, names nothing on disk, so the result is empty.
        QTest::newRow("missing file without extension") << "<root>/bin/nothing --flag"
                                                        << "";
    }

    // Each row gets its own temporary folder holding bin/daemon, and the placeholder is replaced
    // by that folder in both the command and the expected path.
    void resolvesTheFileACommandLineRuns()
    {
        QFETCH(QString, command);
        QFETCH(QString, resolved);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        QFile daemon(dir.filePath(QStringLiteral("bin/daemon")));
        // Opening for writing creates the file; it stays empty, since only its existence matters.
        QVERIFY(daemon.open(QIODevice::WriteOnly));
        daemon.close();
        // Points the markers at the same folder as the placeholder, so a row may use either form.
        const ScopedEnvironmentVariable root("SystemRoot", dir.path().toLocal8Bit());
        const ScopedEnvironmentVariable win("windir", QByteArray());
        const QString placeholder = QStringLiteral("<root>");
        ServiceItem service;
        service.binaryPath = QString(command).replace(placeholder, dir.path());
        QCOMPARE(servicebinary::resolveBinaryPath(service),
                 QDir::fromNativeSeparators(QString(resolved).replace(placeholder, dir.path())));
    }
};

TAMBERLODE_TEST_MAIN(TestServiceBinaryPath)
#include "tst_servicebinarypath.moc"
