/*
 * Carries out maintenance actions by calling the platform layer, WinTweakService or the console
 * tools netsh and ipconfig, and turns each outcome into a ToolResult. Actions check isSupported
 * first, so other platforms get a refusal before any work starts. Saving the hosts file runs as a
 * chain: back up, verify the backup, replace, then flush the DNS cache. DNS switching loops over
 * the active IPv4 interfaces and counts those that accepted the change. The one piece of state is
 * the keep-awake flag, which follows successful calls.
 */
#include "services/SystemToolsService.h"

#include "core/AtomicFileWriter.h"
#include "platform/Platform.h"
#include "platform/StoredFile.h"
#include "services/WinTweakService.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>

#include <algorithm>

namespace tamberlode {

namespace {

// Runs a tool with its arguments as a list (no shell) and waits for it: its exit code,
// -2 when it could not be started, -1 when it crashed.
int runTool(const QString& program, const QStringList& arguments)
{
    // Blocks the calling thread until the tool ends, so a slow netsh or ipconfig holds up whoever
    // called the action.
    return QProcess::execute(program, arguments);
}

// "netsh interface ipv4 <verb> dnsservers name=<interface> <rest...>"; true when it exited with 0.
bool runNetshDns(const QString& verb, const QString& interfaceName, const QStringList& rest)
{
    // The name is one list element, so an interface called "Ethernet 2" reaches netsh as a single
    // argument without quoting by hand.
    const QStringList arguments{QStringLiteral("interface"), QStringLiteral("ipv4"), verb, QStringLiteral("dnsservers"),
                                QStringLiteral("name=%1").arg(interfaceName)};
    return runTool(QStringLiteral("netsh"), arguments + rest) == 0;
}

// Through the stored-file reader: a FIFO in the hosts file's place must hang neither the page
// nor the save.
bool readWhole(const QString& path, QByteArray* content, QString* error)
{
    // The caller's content is assigned only on success and its error only on failure; both
    // pointers must be valid.
    platform::StoredFileContent stored = platform::readStoredFile(path);
    if (!stored.ok) {
        *error = stored.error;
        return false;
    }
    *content = std::move(stored.bytes);
    return true;
}

} // namespace

// Decided when the program is built, not by asking the running system.
bool SystemToolsService::isSupported()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

ToolResult SystemToolsService::setKeepAwake(bool on)
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("防睡眠仅在 Windows 平台可用"));
    if (!platform::setKeepAwake(on))
        return ToolResult::failure(QStringLiteral("设置防睡眠失败"));
    // Flag and signal come after the platform call succeeded, so keepAwake() and its listeners
    // keep the old state when the request is refused. The signal is sent even if the state was
    // already the same.
    m_keepAwake = on;
    emit keepAwakeChanged(on);
    return ToolResult::success(on ? QStringLiteral("已开启防睡眠:屏幕与系统将保持唤醒")
                                  : QStringLiteral("已关闭防睡眠:恢复正常电源策略"));
}

ToolResult SystemToolsService::createRestorePoint(const QString& description)
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("系统还原点仅在 Windows 平台可用"));
    const RestorePointResult result = platform::createRestorePoint(description);
    // Code 0 alone means success; the platform's message is passed on in both cases.
    return {result.code == 0, result.message};
}

ToolResult SystemToolsService::emptyRecycleBin()
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("清空回收站仅在 Windows 平台可用"));
    if (!platform::emptyRecycleBin())
        return ToolResult::failure(QStringLiteral("清空回收站失败"));
    return ToolResult::success(QStringLiteral("已清空回收站"));
}

ToolResult SystemToolsService::restartExplorer()
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("重启资源管理器仅在 Windows 平台可用"));
    if (!WinTweakService::instance().restartExplorer())
        return ToolResult::failure(QStringLiteral("重启资源管理器失败"));
    return ToolResult::success(QStringLiteral("已重启资源管理器"));
}

ToolResult SystemToolsService::toggleTopmost()
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("置顶窗口仅在 Windows 平台可用"));
    // Three outcomes share one number: negative when no window could be switched, 1 when the
    // window is now on top, otherwise it has been released.
    const int state = platform::toggleForegroundTopmost();
    if (state < 0)
        return ToolResult::failure(QStringLiteral("置顶失败:未找到前台窗口"));
    return ToolResult::success(state == 1 ? QStringLiteral("已置顶当前窗口") : QStringLiteral("已取消置顶"));
}

ToolResult SystemToolsService::unblockFile(const QString& path)
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("解除阻止标记仅在 Windows 平台可用"));
    if (path.isEmpty() || !QFileInfo::exists(path))
        return ToolResult::failure(QStringLiteral("文件不存在"));
    if (!platform::unblockFile(path))
        return ToolResult::failure(QStringLiteral("解除阻止标记失败"));
    return ToolResult::success(QStringLiteral("已解除「%1」的阻止标记").arg(QFileInfo(path).fileName()));
}

QString SystemToolsService::hostsFilePath()
{
    // The Windows folder need not be on C:, so the environment decides: SystemRoot=D:\Win gives
    // D:\Win/System32/drivers/etc/hosts. Qt's file classes accept the mixed separators.
    QString root = QString::fromLocal8Bit(qgetenv("SystemRoot"));
    if (root.isEmpty())
        root = QStringLiteral("C:/Windows");
    return root + QStringLiteral("/System32/drivers/etc/hosts");
}

QString SystemToolsService::readHosts() const
{
    QString text;
    QString error;
    // Gives an empty text both for an empty file and for one that cannot be read; callers that
    // must tell these apart use readHostsFile.
    return readHostsFile(hostsFilePath(), &text, &error) ? text : QString();
}

bool SystemToolsService::readHostsFile(const QString& path, QString* text, QString* error)
{
    QByteArray bytes;
    if (!readWhole(path, &bytes, error))
        return false;
    // Drops each CR, not just those before LF: "a\r\nb" becomes "a\nb". replaceHostsFile relies on
    // this form when it puts the CRs back.
    bytes.removeIf([](char c) { return c == '\r'; }); // read as text: line ends become "\n"
    *text = QString::fromUtf8(bytes);
    return true;
}

ToolResult SystemToolsService::replaceHostsFile(const QString& path, const QString& content)
{
    // The user's own file: without a verified copy of what is there now, nothing is replaced.
    if (QFile::exists(path)) {
        // A missing hosts file has nothing to back up and is simply created. Otherwise the backup
        // is written afresh on each call, so it holds the content from just before the latest
        // save, not the very first original.
        const QString backup = path + QStringLiteral(".bak");
        QByteArray original;
        QByteArray copy;
        QString error;
        // The order matters: read the original, write the backup, read it back and compare byte
        // for byte. Any step that fails ends the call before the hosts file is touched.
        if (!readWhole(path, &original, &error) || !AtomicFileWriter::write(backup, original, &error)
            || !readWhole(backup, &copy, &error) || copy != original)
            return ToolResult::failure(QStringLiteral("备份 hosts 失败,未修改原文件:%1").arg(error));
    }
    QByteArray bytes = content.toUtf8();
#ifdef Q_OS_WIN
    // Expects plain LF in the content: "a\nb" grows from 3 to 4 bytes, while a CR already present
    // would end up doubled.
    bytes.replace("\n", "\r\n"); // the hosts file is a text file with CR LF line ends there
#endif
    QString error;
    bool notOpened = false;
    if (!AtomicFileWriter::write(path, bytes, &error, false, &notOpened))
        // Only a file that cannot be opened for writing asks for other rights; content that
        // did not reach the disk has its own cause, which the system names.
        return ToolResult::failure(notOpened ? QStringLiteral("写入 hosts 失败(需管理员权限):%1").arg(error)
                                             : QStringLiteral("写入 hosts 失败:%1").arg(error));
    return ToolResult::success();
}

ToolResult SystemToolsService::saveHosts(const QString& content)
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("hosts 编辑仅在 Windows 平台可用"));
    const ToolResult written = replaceHostsFile(hostsFilePath(), content);
    // Returned unchanged so that the user sees the precise backup or write error; the DNS cache is
    // flushed only once the new file is in place.
    if (!written.ok)
        return written;
    flushDns();
    return ToolResult::success(QStringLiteral("已保存 hosts 并刷新 DNS(原文件已备份为 hosts.bak)"));
}

ToolResult SystemToolsService::flushDns()
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("刷新 DNS 仅在 Windows 平台可用"));
    // The code shown on failure can be negative: -2 or -1 from runTool, not from ipconfig itself.
    const int code = runTool(QStringLiteral("ipconfig"), {QStringLiteral("/flushdns")});
    if (code != 0)
        return ToolResult::failure(QStringLiteral("刷新 DNS 失败(退出码 %1)").arg(code));
    return ToolResult::success(QStringLiteral("已刷新 DNS 解析缓存"));
}

QStringList SystemToolsService::activeInterfaceNames()
{
    QStringList names;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        // Adapters that are down, unplugged or loopback are passed over, so a later DNS change
        // does not touch them.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        // The netsh commands used here configure ipv4, so an interface with only IPv6 addresses is
        // left out.
        const bool hasIpv4 = std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& entry) {
            return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
        });
        // The readable name, such as "Ethernet", is what netsh matches in name=; the internal
        // device name would not be found.
        if (hasIpv4)
            names.append(interface.humanReadableName());
    }
    return names;
}

ToolResult SystemToolsService::setDnsServers(const QString& primary, const QString& secondary)
{
    if (!isSupported())
        return ToolResult::failure(QStringLiteral("DNS 切换仅在 Windows 平台可用"));
    const QStringList interfaces = activeInterfaceNames();
    if (interfaces.isEmpty())
        return ToolResult::failure(QStringLiteral("未找到活动网络接口"));
    // Counts interfaces, not commands: with three interfaces of which one refuses the primary
    // server, the result is 2 and the action still succeeds.
    int changed = 0;
    for (const QString& name : interfaces) {
        // An empty primary means going back to DHCP; the secondary is then ignored.
        if (primary.isEmpty()) {
            changed += runNetshDns(QStringLiteral("set"), name, {QStringLiteral("source=dhcp")}) ? 1 : 0;
            continue;
        }
        // Setting the static primary replaces the interface's server list, so it must run before
        // the secondary is added at index 2, and an interface that refused it gets no secondary.
        if (!runNetshDns(QStringLiteral("set"), name, {QStringLiteral("static"), primary, QStringLiteral("primary")}))
            continue;
        ++changed;
        if (!secondary.isEmpty())
            runNetshDns(QStringLiteral("add"), name, {secondary, QStringLiteral("index=2")});
    }
    flushDns();
    if (changed == 0)
        return ToolResult::failure(QStringLiteral("DNS 设置失败(需管理员权限)"));
    const QString how =
        primary.isEmpty() ? QStringLiteral("恢复 DHCP 自动获取") : QStringLiteral("设为 %1").arg(primary);
    // Both values go into one arg call, so a percent sign inside the server text is not taken for
    // another placeholder.
    return ToolResult::success(QStringLiteral("已对 %1 个接口%2并刷新 DNS").arg(QString::number(changed), how));
}

} // namespace tamberlode
