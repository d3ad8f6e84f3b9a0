/*
 * Covers what the system information services have in common: a list operation that returns items
 * and leaves an error text behind. Without a fake, each list must be empty with its own Linux
 * message; with one, the fixtures must come through and the error stay empty. The services take no
 * platform argument, so a fake only has to exist while they are used. The last tests cover
 * starting an uninstaller, which needs a usable command before the platform is involved.
 */
#include "services/NetMonitorService.h"
#include "services/ProcessService.h"
#include "services/ServiceManagerService.h"
#include "services/StartupService.h"
#include "services/UninstallService.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

#include <functional>

using namespace tamberlode;

namespace {

// Runs one list operation of a fresh service; returns the list's size and its last error.
using ListCall = std::function<QPair<int, QString>()>;

// Turns a pointer to a list method into a callable without arguments, so services of different
// types fit in one table column.
template <typename Service, typename List>
ListCall listOf(List (Service::*list)())
{
    return [list] {
        // Created when the call runs, not when the row is built, so the error read afterwards can
        // only stem from this listing.
        Service service;
        const int size = int((service.*list)().size());
        return qMakePair(size, service.lastError());
    };
}

} // namespace

// QtTest keeps column values as QVariant, so the alias must be known to the meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ListCall)

class TestSystemInfoServices : public QObject {
    Q_OBJECT

private slots:
    void linuxListsAreEmptyWithTheirText_data()
    {
        QTest::addColumn<ListCall>("call");
        QTest::addColumn<QString>("error");
        QTest::newRow("processes") << listOf(&ProcessService::listProcesses) << "当前平台不支持进程枚举";
        QTest::newRow("run keys") << listOf(&StartupService::listRunKeyItems) << "当前平台不支持启动项管理";
        QTest::newRow("connections") << listOf(&NetMonitorService::listConnections) << "当前平台不支持网络监视";
        QTest::newRow("software") << listOf(&UninstallService::listEntries) << "当前平台不支持已安装软件枚举";
        QTest::newRow("services") << listOf(&ServiceManagerService::listServices) << "当前平台不支持服务管理";
    }

    void linuxListsAreEmptyWithTheirText()
    {
        QFETCH(ListCall, call);
        QFETCH(QString, error);
        // Comparing the pair checks size and error together; an empty list with the wrong text
        // fails as well.
        QCOMPARE(call(), qMakePair(0, error));
    }

    void fixturesPassThroughWithoutError()
    {
        test::FakePlatform fake;
        ProcessSnapshot process;
        process.pid = 42;
        process.name = "app.exe";
        fake.processes = QList<ProcessSnapshot>{process};
        NetConnection connection;
        connection.pid = 42;
        connection.signatureStatus = 0;
        // The same connection twice must still count as 2, so equal entries are not merged.
        fake.connections = QList<NetConnection>{connection, connection};
        fake.uninstallEntries = QList<UninstallEntry>{UninstallEntry{}, UninstallEntry{}, UninstallEntry{}};

        ProcessService processes;
        const QList<ProcessSnapshot> listed = processes.listProcesses();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].name, QStringLiteral("app.exe"));
        QCOMPARE(processes.lastError(), QString());
        // A single listing is not enough to give the service a CPU baseline.
        QVERIFY(!processes.hasCpuBaseline());

        QCOMPARE(listOf(&NetMonitorService::listConnections)(), qMakePair(2, QString()));
        QCOMPARE(listOf(&UninstallService::listEntries)(), qMakePair(3, QString()));
    }

    void uninstallerNeedsAnUninstallString_data()
    {
        QTest::addColumn<QString>("uninstallString");
        QTest::newRow("empty") << "";
        // Blanks and tabs alone count as no uninstall string. That differs from startup item
        // names, where a blank is accepted.
        QTest::newRow("blanks only") << " \t  ";
    }

    void uninstallerNeedsAnUninstallString()
    {
        QFETCH(QString, uninstallString);
        test::FakePlatform fake;
        UninstallEntry entry;
        entry.keyName = "{GUID}";
        entry.uninstallString = uninstallString;
        const ToolResult result = UninstallService().launchUninstaller(entry);
        QVERIFY(!result.ok);
        QCOMPARE(result.message,
                 QStringLiteral("该软件未在注册表提供 UninstallString,无法启动卸载程序 "
                                "(可能是系统应用或 MSIX/Store 应用)。"));
        // The refusal comes from the service itself, so nothing reaches the platform.
        QVERIFY(fake.calls().isEmpty());
    }

    void uninstallerIsStartedByThePlatform()
    {
        test::FakePlatform fake;
        UninstallEntry entry;
        entry.keyName = "{GUID}";
        entry.uninstallString = "\"C:\\Program Files\\App\\uninst.exe\"";
        UninstallService uninstall;
        // The fake has no result to give yet and refuses, but the request is logged all the same.
        QCOMPARE(uninstall.launchUninstaller(entry).message, QStringLiteral("当前平台不支持执行卸载"));
        fake.changeResult = ToolResult::success();
        QVERIFY(uninstall.launchUninstaller(entry).ok);
        // Two entries for two launches, the refused one included. The log identifies the software
        // by its key name, not by the command.
        QCOMPARE(fake.calls(), (QStringList{"launchUninstaller:{GUID}", "launchUninstaller:{GUID}"}));
    }
};

TAMBERLODE_TEST_MAIN(TestSystemInfoServices)
#include "tst_systeminfoservices.moc"
